/*
 * Runs both ends of an exchange for the time source's tests. The source's requests reach
 * ScriptedServer's thread, whose script builds replies, often through SharedTime; RecordingEngine
 * then notes the shifts that the source makes from them. These objects can be called from threads
 * other than the test's, so their lists are guarded by a mutex and handed out as copies.
 */
#include "tests/nQVTimeSync/SntpPeer.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "tests/support/Environment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace test {
namespace {

constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kNtpSecondsTo1904 = 126'144'000;
constexpr int kPollMilliseconds = 20;

void PutBig32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Highest byte first: 0xECFB2E00 is written as EC FB 2E 00.
    for (int byte = 0; byte < 4; ++byte)
        bytes[offset + size_t(byte)] = uint8_t(value >> (24 - 8 * byte));
}

} // namespace

void WriteSntpSettings(const std::string& lines)
{
    WriteRootFile("disk/c/qv-rt.ini", "[TimeSync]\n" + lines);
}

LoadedSntpSource::LoadedSntpSource(MODULE_HANDLE module, boost::shared_ptr<nQVTimeSync::iTimeSource> source)
    : m_module(module), m_source(std::move(source))
{}

LoadedSntpSource::~LoadedSntpSource()
{
    // Letting go of the source may run code that lives in the module, so it has to happen while
    // the module is still loaded.
    m_source.reset();
    VxFreeLibrary(m_module, 0);
}

LoadedSntpSource LoadSntpSource()
{
    const MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/sntpsource.out", 0);
    if (module == 0)
        throw std::runtime_error(os::LoadError());
    char* address = nullptr;
    if (symFindByName(sysSymTbl, nQVTimeSync::kSntpTimeSourceExport, &address, nullptr) != OK) {
        // No LoadedSntpSource exists yet to unload the module, so it is done here before throwing.
        VxFreeLibrary(module, 0);
        throw std::runtime_error("no export");
    }
    // Built directly in the return statement, because the class can be neither copied nor moved.
    return LoadedSntpSource(module, reinterpret_cast<nQVTimeSync::tGetTimeSourceFunction>(address)());
}

void CountingObserver::timeSourceChanged(nQVTimeSync::iTimeSource& source)
{
    const std::lock_guard guard(m_lock);
    // `requests` is called with the lock held, so it must not call Changes() on the same observer.
    m_changes.push_back({source.isOnline(), requests()});
}

std::vector<CountingObserver::Change> CountingObserver::Changes()
{
    const std::lock_guard guard(m_lock);
    return m_changes;
}

RecordingEngine::RecordingEngine(nQVTimeSync::iTimeBase& timeBase, uint64_t globalTime)
    : m_engine(timeBase, {.globalTime = globalTime})
{}

void RecordingEngine::getLocalTime(uint64_t& local)
{
    ++m_calls;
    m_engine.getLocalTime(local);
}

void RecordingEngine::getGlobalTime(tWBusGlobalTime& global)
{
    ++m_calls;
    m_engine.getGlobalTime(global);
    const std::lock_guard guard(m_lock);
    // Keeps the last two readings, older first. When the source reads the time before sending and
    // again after receiving, they are the two ends of its exchange; a further reading before the
    // shift would push the first one out.
    m_lastGlobal[0] = m_lastGlobal[1];
    m_lastGlobal[1] = global.nanoseconds;
}

double RecordingEngine::getFrequency()
{
    ++m_calls;
    return m_engine.getFrequency();
}

void RecordingEngine::setFrequency(double frequency)
{
    ++m_calls;
    m_engine.setFrequency(frequency);
}

void RecordingEngine::shiftGlobalTime(const int64_t* nanoseconds)
{
    ++m_calls;
    Shift shift;
    {
        // The readings are copied before the engine moves, and the lock is released before the
        // engine is called.
        const std::lock_guard guard(m_lock);
        shift = {*nanoseconds, m_lastGlobal[0], m_lastGlobal[1]};
    }
    m_engine.shiftGlobalTime(nanoseconds);
    // Listed once it has taken effect, so that a test that sees the shift also sees the engine's time moved.
    const std::lock_guard guard(m_lock);
    m_shifts.push_back(shift);
}

// Asks the inner engine directly, so a test's own reading neither raises the call count nor
// displaces the recorded pair.
uint64_t RecordingEngine::GlobalTime()
{
    tWBusGlobalTime global;
    m_engine.getGlobalTime(global);
    return global.nanoseconds;
}

std::vector<RecordingEngine::Shift> RecordingEngine::Shifts()
{
    const std::lock_guard guard(m_lock);
    return m_shifts;
}

std::vector<uint8_t> ServerReply(uint64_t nanoseconds, uint8_t header)
{
    std::vector<uint8_t> reply(48, 0);
    reply[0] = header;
    reply[1] = 1; // stratum
    const auto seconds = uint32_t(nanoseconds / kSecond + kNtpSecondsTo1904);
    // The remainder is below 2^30, so shifting it by 32 bits still fits in 64. 250,000,000 ns
    // becomes 0x40000000; the division rounds down.
    const auto fraction = uint32_t(((nanoseconds % kSecond) << 32) / kSecond);
    // Receive and transmit carry the same time, as if the server answered in no time at all.
    for (size_t offset : {size_t(32), size_t(40)}) {
        PutBig32(reply, offset, seconds);
        PutBig32(reply, offset + 4, fraction);
    }
    return reply;
}

std::vector<uint8_t> SharedTime::Answer(int64_t ahead, uint8_t header)
{
    // With the clock at t, the server stamps t + 1 s + `ahead` and the reply arrives at t + 2 s.
    // The midpoint of the exchange is t + 1 s, so the measured offset is exactly `ahead`. A
    // negative `ahead` works too, since the unsigned sum wraps.
    m_base.advance(kSecond);
    const auto reply = ServerReply(Now() + uint64_t(ahead), header);
    m_base.advance(kSecond);
    return reply;
}

ScriptedServer::ScriptedServer(Script script) : m_script(std::move(script)), m_port(FreePort())
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("no server socket");
    // Started last, since Serve() uses the bound socket and the script at once.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    // The thread must have ended before the socket is closed. It sees the flag after at most one
    // poll interval, or once a reply's delay has passed.
    m_stopping = true;
    m_thread.join();
    ::close(m_socket);
}

std::vector<std::vector<uint8_t>> ScriptedServer::Requests()
{
    const std::lock_guard guard(m_lock);
    return m_requests;
}

size_t ScriptedServer::RequestCount()
{
    const std::lock_guard guard(m_lock);
    return m_requests.size();
}

void ScriptedServer::Serve()
{
    while (!m_stopping) {
        pollfd entry{m_socket, POLLIN, 0};
        // A timeout comes here too, so the stop flag is looked at about every 20 ms even when no
        // request arrives.
        if (::poll(&entry, 1, kPollMilliseconds) <= 0)
            continue;
        std::vector<uint8_t> request(1024);
        sockaddr_in client{};
        socklen_t length = sizeof client;
        const ssize_t received =
            ::recvfrom(m_socket, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&client), &length);
        if (received < 0)
            continue;
        request.resize(size_t(received));
        size_t number = 0;
        {
            const std::lock_guard guard(m_lock);
            // The number is the count before this request, so the first is 0. The request is
            // listed before the script runs, so by the time request 3 is answered RequestCount()
            // is at least 4.
            number = m_requests.size();
            m_requests.push_back(request);
        }
        const std::optional<Reply> reply = m_script(request, number);
        if (!reply)
            continue;
        // The script's delay is the behaviour under test: a reply that comes too late.
        std::this_thread::sleep_for(reply->delay);
        ::sendto(m_socket, reply->bytes.data(), reply->bytes.size(), 0, reinterpret_cast<sockaddr*>(&client), length);
    }
}

} // namespace test
