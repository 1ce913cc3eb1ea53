// The SNTP time source: a polling thread that keeps the server's online state and, while started, steers the
// framework's timing engine by the samples of its exchanges.
#pragma once

#include "hosts/timesync/TimeSync.h"
#include "nQVTimeSync/nSntp/SntpSample.h"
#include "nQVTimeSync/nSntp/SyncAlgorithm.h"
#include "qv/bxl/osdep/Event.h"
#include "qv/bxl/osdep/RecursiveMutex.h"
#include "qv/bxl/osdep/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nQVTimeSync::nSntp {

class tSntpSource : public tTimeSourceImpl, qv::bxl::osdep::Thread
{
public:
    /// Consecutive failed exchanges after which the server counts as offline: the fifth makes it so.
    static constexpr int32_t kFailuresBeforeOffline = 4;
    /// One turn of the polling loop once it paces itself.
    static constexpr uint32_t kCycleMilliseconds = 1000;
    static constexpr uint32_t kStackSize = 16384;
    static constexpr int32_t kReceiveTimeoutSeconds = 1;
    /// A receive time-out that waits without limit.
    static constexpr int32_t kWaitForever = -1;

    /// Reads the settings, sets every interface's broadcast address and starts polling; returns once the polling
    /// thread runs. Throws socket_error when the socket cannot be bound.
    tSntpSource();
    ~tSntpSource() override;

    void start(iWBusTimingEngine* engine) override;
    void stop() override;
    bool isRunning() override;
    bool isOnline() override;

protected:
    int proc() override;

private:
    /// One exchange with the server; false when it gave no usable sample.
    bool getTimestamp(tSntpSample& sample);
    void getCurrentLocalTime(uint64_t& local, uint64_t& global);
    /// Drops datagrams that came after the time-out of an earlier request.
    void DiscardQueuedReplies();
    void SetBroadcastAddresses();

    iWBusTimingEngine* m_engine = nullptr;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_online = false;
    std::atomic<bool> m_stopping = false;
    qv::bxl::osdep::CriticalSection m_lock;
    qv::bxl::osdep::Event m_wakeup{false, false};
    // Set once the body runs. A thread that has not yet begun could not begin while the module is being unloaded,
    // so the destructor could not join it then.
    qv::bxl::osdep::Event m_threadRunning{true, false};
    dgram_sock<ip_address> m_socket;
    ip_address m_serverAddress;
    int32_t m_interval = 0;
    int32_t m_receiveTimeout = kReceiveTimeoutSeconds;
    // Some servers drop the request with its empty authenticator but answer its header alone, others may want the
    // whole: the length last answered is kept, and an unanswered request makes the next one the other length.
    size_t m_requestLength;
    tSyncAlgorithm m_syncAlgorithm;
};

} // namespace nQVTimeSync::nSntp
