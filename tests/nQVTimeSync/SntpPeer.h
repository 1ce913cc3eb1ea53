// What the time source's tests stand on: the loaded module's source, an observer that counts, an engine that records,
// and a UDP server that answers as its script says.
#pragma once

#include "hosts/timesync/SoftwareTimingEngine.h"
#include "hosts/timesync/TimeSync.h"
#include "platform/os/Loader.h"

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

/// The module's one source, with the module held loaded for as long as this lives. The module keeps its source, and
/// the settings the source read when it was made, until it is unloaded: so this lets go of the source first and then
/// of the module, and the next test that loads it meets a new source.
class LoadedSntpSource
{
public:
    LoadedSntpSource(MODULE_HANDLE module, boost::shared_ptr<nQVTimeSync::iTimeSource> source);
    ~LoadedSntpSource();
    LoadedSntpSource(const LoadedSntpSource&) = delete;
    LoadedSntpSource& operator=(const LoadedSntpSource&) = delete;

    nQVTimeSync::iTimeSource* get() const { return m_source.get(); }
    nQVTimeSync::iTimeSource* operator->() const { return m_source.get(); }

private:
    MODULE_HANDLE m_module;
    boost::shared_ptr<nQVTimeSync::iTimeSource> m_source;
};

/// Loads the module and asks it for its source.
LoadedSntpSource LoadSntpSource();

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

/// The software engine over a given time base, with a record of what the source asks of it.
class RecordingEngine final : public iWBusTimingEngine
{
public:
    /// `timeBase` must outlive the engine; `globalTime` is the global time now.
    RecordingEngine(nQVTimeSync::iTimeBase& timeBase, uint64_t globalTime);

    void getLocalTime(uint64_t& local) override;
    void getGlobalTime(tWBusGlobalTime& global) override;
    double getFrequency() override;
    void setFrequency(double frequency) override;
    void shiftGlobalTime(const int64_t* nanoseconds) override;

    /// A shift and the two global times the source read last before it: those around the exchange that caused it.
    struct Shift
    {
        int64_t nanoseconds;
        uint64_t globalSend;
        uint64_t globalReceive;
    };

    uint64_t GlobalTime();
    std::vector<Shift> Shifts();
    size_t Calls() const { return m_calls; }

private:
    nQVTimeSync::tSoftwareTimingEngine m_engine;
    std::atomic<size_t> m_calls = 0;
    std::mutex m_lock;
    uint64_t m_lastGlobal[2] = {};
    std::vector<Shift> m_shifts;
};

/// An NTP reply: its bytes and how long to wait before sending it.
struct Reply
{
    std::vector<uint8_t> bytes;
    std::chrono::milliseconds delay{0};
};

/// A 48-byte server reply whose Receive and Transmit timestamps are `nanoseconds` since 1904.
std::vector<uint8_t> ServerReply(uint64_t nanoseconds, uint8_t header = 0x24);

/// The one true time of a test, in simulated seconds: an engine counts over it and a scripted server stamps its
/// replies from it, so that every offset the source measures is exact whatever the load of the machine.
class SharedTime
{
public:
    /// Where the clock starts: 2025-12-29, in nanoseconds since 1904.
    static constexpr uint64_t kEpoch = 3'849'811'200ull * 1'000'000'000;

    nQVTimeSync::iTimeBase& Base() { return m_base; }
    /// Nanoseconds since 1904 of a clock that started at `kEpoch`.
    uint64_t Now() { return kEpoch + m_base.nanoseconds(); }
    /// The reply of a server `ahead` of that clock: each way of the exchange takes one simulated second, and the
    /// server stamps it in between.
    std::vector<uint8_t> Answer(int64_t ahead, uint8_t header = 0x24);

private:
    nQVTimeSync::tSimulatedTimeBase m_base;
};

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
