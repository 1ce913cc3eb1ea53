// What the time source's tests stand on: the loaded module's source, an observer that counts, an engine that records,
// and a UDP server that answers as its script says.
#pragma once

#include "hosts/timesync/SoftwareTimingEngine.h"
#include "hosts/timesync/TimeSync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace test {

/// Writes the source's settings into "/c/qv-rt.ini".
void WriteSntpSettings(const std::string& lines);

/// Loads the module and asks it for its source.
boost::shared_ptr<nQVTimeSync::iTimeSource> LoadSntpSource();

class CountingObserver final : public nQVTimeSync::iTimeSourceObserver
{
public:
    void timeSourceChanged(nQVTimeSync::iTimeSource& source) override;

    struct Change
    {
        bool online;
        size_t requestsSeen; ///< by the server, when the change came
        friend bool operator==(const Change&, const Change&) = default;
    };
    std::vector<Change> Changes();
    std::function<size_t()> requests = [] { return size_t(0); };

private:
    std::mutex m_lock;
    std::vector<Change> m_changes;
};

/// The software engine over the timestamp counter, with a record of what the source asks of it.
class RecordingEngine final : public iWBusTimingEngine
{
public:
    explicit RecordingEngine(uint64_t globalTime);

    void getLocalTime(uint64_t& local) override;
    void getGlobalTime(tWBusGlobalTime& global) override;
    double getFrequency() override;
    void setFrequency(double frequency) override;
    void shiftGlobalTime(const int64_t* nanoseconds) override;

    uint64_t GlobalTime();
    std::vector<int64_t> Shifts();
    size_t Calls() const { return m_calls; }

private:
    nQVTimeSync::tCounterTimeBase m_timeBase;
    nQVTimeSync::tSoftwareTimingEngine m_engine;
    std::atomic<size_t> m_calls = 0;
    std::mutex m_lock;
    std::vector<int64_t> m_shifts;
};

/// An NTP reply: its bytes and how long to wait before sending it.
struct Reply
{
    std::vector<uint8_t> bytes;
    std::chrono::milliseconds delay{0};
};

/// A 48-byte server reply whose Receive and Transmit timestamps are `nanoseconds` since 1904.
std::vector<uint8_t> ServerReply(uint64_t nanoseconds, uint8_t header = 0x24);

/// A UDP server on a loopback port of its own. The script sees each request and its number (from 0) and answers
/// with a reply or with nothing.
class ScriptedServer
{
public:
    using Script = std::function<std::optional<Reply>(const std::vector<uint8_t>& request, size_t number)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();

    uint16_t Port() const { return m_port; }
    std::vector<std::vector<uint8_t>> Requests();
    size_t RequestCount();

private:
    void Serve();

    Script m_script;
    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_requests;
    std::thread m_thread;
};

} // namespace test
