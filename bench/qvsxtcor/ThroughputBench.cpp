// One-way throughput over loopback: the core's service sockets between two connection managers of one process, and
// ZeroMQ's PUSH and PULL sockets, with the same message sizes in the same run. Each iteration is one batch of
// messages, counted when the last of them has been received.
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "tests/support/Environment.h"

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zmq.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv::sarvoXT;
using namespace qv::sarvoXT::XTCore;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

// Builds a connected sender and receiver, pushes a batch through them and waits until the
// receiving side's atomic count reaches a running total, so the time of a batch covers delivery
// and not just queueing. In CorePair the messages leave the client manager's socket and are
// counted by the owner that CountingDirectory puts on the server's inbound socket; in ZmqPair a
// reader thread does the counting. The control-event run drives a server manager from a plain TCP
// socket instead, and takes the answer to its last message as the end mark. Options are loaded
// through static calls, so a core run loads its own before it initialises a manager.
constexpr size_t k_Small = 64;
constexpr size_t k_Large = 64 * 1024;
constexpr uint64_t k_SmallBatch = 20000;
// A batch of small messages carries 20000 * 64 = 1,280,000 payload bytes, a batch of large ones
// 400 * 65536 = 26,214,400.
constexpr uint64_t k_LargeBatch = 400;
constexpr uint8_t k_MessageType = 101;
constexpr uint32_t k_Loopback = 0x7F000001; // 127.0.0.1

template <typename Condition>
void SpinUntil(Condition condition)
{
    // There is no deadline here, so the condition must be one that another thread will make true.
    // Yielding gives that thread a chance to run when processors are scarce.
    while (!condition())
        std::this_thread::yield();
}

// ---- the core ---------------------------------------------------------------------------------------------------

class CountingOwner : public qv::bxl::RefCountedImplementation<ISocketOwner, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    void receive(uint8_t, uint8_t, const qv::bxl::BufferWrapper&, StatusChain&) override
    {
        // The release pairs with the acquire load in CoreOneWay's wait. The count is not reset
        // between batches; waiters compare it with a total that grows in step.
        received.fetch_add(1, std::memory_order_release);
    }
    void status(uint32_t state, const StatusChain&, StatusChain&) override
    {
        // Other states are ignored and the flag is not cleared again, so it means "has been
        // connected once", which is what CorePair's constructor waits for.
        if (state == k_CONNECTED)
            connected.store(true);
    }
    void onAccessTokenChange(const SmartPtr<qv::security::IAccessToken>&, StatusChain&) override {}

    std::atomic<uint64_t> received{0};
    std::atomic<bool> connected{false};
};

/// Grants every service; holds each inbound socket, which lives only while its host holds it.
class CountingDirectory : public ServiceDirectory
{
public:
    bool connectToService(const qv::bxl::WideString&, const SocketMaker& makeSocket, uint8_t requested,
                          uint8_t& granted, StatusChain& status) override
    {
        SarvoXTSocket* socket = makeSocket(status);
        // Without a socket the request is turned down, and the status stays as makeSocket left it.
        if (!socket)
            return false;
        granted = requested;
        status.setCode(status::k_Success);
        std::lock_guard guard(lock_);
        sockets_.emplace_back(static_cast<ISocket*>(socket));
        // The counter is attached before the grant is returned, so the socket has its owner by the
        // time the caller learns of success.
        socket->owner(SmartPtr<ISocketOwner>(owner.get()));
        return true;
    }
    void release()
    {
        std::lock_guard guard(lock_);
        sockets_.clear();
    }

    // The receiving side's counter, shared by every socket granted here; CorePair's `sender` is a
    // separate owner on the client's end.
    SmartPtr<CountingOwner> owner{new CountingOwner};

private:
    std::mutex lock_;
    std::vector<SmartPtr<ISocket>> sockets_;
};

void LoadOptions(uint16_t port, bool raisedBuffers)
{
    // The client dials exactly this port, so the server is given a single port to try and cannot
    // settle on a neighbouring one.
    std::map<std::string, std::string> values = {{"SarvoXT_PortBase", std::to_string(port)},
                                                 {"SarvoXT_NumPortsToCheck", "1"}};
    if (raisedBuffers) {
        // Measured against the 65536-byte message, these buffers are four times its payload, and
        // the cache limit below is sixteen times.
        values["XmitBufferFactory_BufferSize"] = "262144";
        values["Receiver_PrimaryBufferSize"] = "262144";
        values["Receiver_MaxBigBufferToCache"] = "1048576";
    }
    Options::instance();
    // The map is captured by value, so the lookup does not depend on this function's locals. A key
    // that was not set above yields nullopt, which leaves the buffer options unnamed in the
    // default runs.
    Options::load([values](const char* key) -> std::optional<std::string> {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
}

/// A server and a client manager in one process, with one granted socket from the client to the server.
struct CorePair
{
    explicit CorePair(bool raisedBuffers)
    {
        const uint16_t port = test::FreePort();
        // Both managers already exist, made by the member initialisers, but neither has been
        // initialised, so the options are in place before init and startListening.
        LoadOptions(port, raisedBuffers);
        // The directory goes in before the server listens, so no connection can come in while
        // there is nobody to grant it.
        server->setServices(&directory, nullptr, nullptr);
        server->init();
        int listening = 0;
        if (server->startListening(listening) != 0)
            throw std::runtime_error("the server does not listen");
        client->init();
        ServiceInfo service;
        service.name = qv::bxl::AnsiToWide("bench");
        service.type = qv::bxl::AnsiToWide("sink");
        service.address = k_Loopback;
        service.port = port;
        StatusChain status;
        client->connectToRemoteService(service, 1, {}, SmartPtr<ISocketOwner>(sender.get()), socket, status);
        if (status.failed())
            throw std::runtime_error("the client could not connect");
        // A call that did not fail is not yet a connection: that is reported later, through the
        // owner's status.
        SpinUntil([&] { return sender->connected.load(); });
    }
    // The sockets' references on both ends are dropped while their managers still exist; only then
    // do the client and the server go.
    ~CorePair()
    {
        socket.reset();
        directory.release();
        client.reset();
        server.reset();
    }

    /// Sends `count` messages without blocking, waiting where the queue is full, then flushes.
    void send(const std::vector<char>& message, uint64_t count)
    {
        const qv::bxl::BufferWrapper data(message.data(), message.data() + message.size());
        StatusChain status;
        for (uint64_t i = 0; i < count; ++i) {
            while (true) {
                socket->send(k_MessageType, 0, data, false, 0, status);
                // A full queue is back-pressure and not an error: the same message is offered
                // again until it is taken, so none is skipped and the receiver's total can be
                // matched exactly.
                if (status.code() != status::k_SendQueueFull)
                    break;
                std::this_thread::yield();
            }
            if (status.failed())
                throw std::runtime_error("a send failed");
        }
        // The end of a batch may not fill a transmit buffer. Without the flush it would wait for
        // the core's timer, and that delay would be counted as throughput.
        socket->flush(0, status);
    }

    // Declared first and so destroyed last, because the server is handed a plain pointer to it.
    CountingDirectory directory;
    std::unique_ptr<ConnectionManager> server = std::make_unique<ConnectionManager>();
    std::unique_ptr<ConnectionManager> client = std::make_unique<ConnectionManager>();
    SmartPtr<CountingOwner> sender{new CountingOwner};
    SmartPtr<ISocket> socket;
};

void CoreOneWay(benchmark::State& state, size_t size, uint64_t batch, bool raisedBuffers)
{
    CorePair pair(raisedBuffers);
    const std::vector<char> message(size, 'x');
    std::atomic<uint64_t>& received = pair.directory.owner->received;
    uint64_t expected = 0;
    for (auto _ : state) {
        pair.send(message, batch);
        expected += batch;
        // The wait leaves nothing in flight between iterations. With small messages the first
        // batch ends at a count of 20000 and the second at 40000.
        SpinUntil([&] { return received.load(std::memory_order_acquire) >= expected; });
    }
    state.SetItemsProcessed(int64_t(state.iterations() * batch));
    // Payload alone is counted; the protocol's headers are left out of the byte rate.
    state.SetBytesProcessed(int64_t(state.iterations() * batch * size));
}

/// Bytes of one message with a header alone, as a raw peer writes it: big-endian fields, fixed byte 1.
std::vector<char> HeaderOnly(uint8_t type, uint16_t source, uint16_t destination)
{
    // Fourteen bytes: the type is at 8, the source at 10 and 11, the destination at 12 and 13.
    // Destination 1001 is 0x03E9 and goes out as 0x03, 0xE9. Byte 5 is zero as there is no
    // payload; a caller that appends one writes its size there.
    return {0x43,
            0x37,
            0,
            0,
            0,
            0,
            0,
            0,
            char(type),
            1,
            char(source >> 8),
            char(source),
            char(destination >> 8),
            char(destination)};
}

/// A raw peer authenticates, then writes a burst of AUTH messages, each an event for its connection's queue, and a
/// SERVICE_CONNECT for an unknown service, queued behind them, whose refusal comes back when all have been processed.
void BM_Core_ControlEventBurst(benchmark::State& state)
{
    constexpr uint8_t k_Auth = 0xE0;
    constexpr uint8_t k_ServiceConnect = 0xE3;
    // A header and nine bytes of body. The count must be exact: bytes left unread would be taken
    // for the start of the next iteration's answer.
    constexpr size_t k_Answer = 14 + 9;
    const uint16_t port = test::FreePort();
    LoadOptions(port, false);
    // This server gets no directory through setServices, since the run wants its one service
    // request refused.
    auto server = std::make_unique<ConnectionManager>();
    server->init();
    int listening = 0;
    if (server->startListening(listening) != 0)
        throw std::runtime_error("the server does not listen");

    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("the peer could not connect");
    auto write = [&](const std::vector<char>& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            // A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL makes a
            // closed connection an error return here and not a signal that ends the process.
            const ssize_t count = ::send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                throw std::runtime_error("the peer could not send");
            sent += size_t(count);
        }
    };
    auto read = [&](size_t length) {
        std::vector<char> bytes(length);
        for (size_t got = 0; got < length;) {
            // A return of zero means that the server closed the stream, and it ends the run just
            // as an error does. The bytes themselves are not examined.
            const ssize_t count = ::recv(peer, bytes.data() + got, length - got, 0);
            if (count <= 0)
                throw std::runtime_error("the peer lost its stream");
            got += size_t(count);
        }
    };
    write(HeaderOnly(k_Auth, 7, 0));
    // The answer to the first AUTH, a bare header, is taken before timing starts so that it cannot
    // be mistaken for part of a refusal.
    read(14);

    const uint64_t events = uint64_t(state.range(0));
    const std::vector<char> auth = HeaderOnly(k_Auth, 7, 0);
    std::vector<char> end = HeaderOnly(k_ServiceConnect, 7, 1001);
    const std::vector<char> unknownService = {3, 0, 0, 0, 'x', '/', 'y', 5, 0, 1};
    // The body is ten bytes, so byte 5 becomes 10 and the closing message is 24 bytes long. Only
    // this low byte is written, so the body has to stay short.
    end[5] = char(unknownService.size());
    end.insert(end.end(), unknownService.begin(), unknownService.end());
    std::vector<char> burst;
    burst.reserve((events + 1) * auth.size());
    for (uint64_t i = 0; i < events; ++i)
        burst.insert(burst.end(), auth.begin(), auth.end());
    // For 850000 events the burst is 850000 * 14 + 24 = 11,900,024 bytes, built once so that the
    // loop does nothing but write and read.
    burst.insert(burst.end(), end.begin(), end.end());
    for (auto _ : state) {
        write(burst);
        read(k_Answer);
    }
    // The closing request is not counted as an event.
    state.SetItemsProcessed(int64_t(state.iterations() * events));
    ::close(peer);
    server.reset();
}

// ---- ZeroMQ -----------------------------------------------------------------------------------------------------

/// A PUSH socket connected to a PULL socket whose thread counts what arrives.
struct ZmqPair
{
    ZmqPair()
    {
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(test::FreePort());
        if (zmq_bind(pull, endpoint.c_str()) != 0 || zmq_connect(push, endpoint.c_str()) != 0)
            throw std::runtime_error("zmq could not connect");
        // Started last, when bind and connect have succeeded, so a throw above leaves no running
        // thread behind.
        reader = std::thread([this] {
            std::vector<char> buffer(k_Large + 1);
            while (true) {
                const int got = zmq_recv(pull, buffer.data(), buffer.size(), 0);
                // Since length zero is the end mark, a measured message needs at least one byte.
                if (got == 0)
                    break; // the empty message ends the reader
                if (got > 0)
                    received.fetch_add(1, std::memory_order_release);
            }
        });
    }
    ~ZmqPair()
    {
        // The end mark travels behind any earlier message on the same connection. The reader must
        // be joined before `pull` is closed, as a ZeroMQ socket may not be used by two threads at
        // once, and zmq_ctx_term blocks until both sockets are closed.
        zmq_send(push, "", 0, 0);
        reader.join();
        zmq_close(push);
        zmq_close(pull);
        zmq_ctx_term(context);
    }

    // The order of these members matters: the context has to exist before the sockets are made
    // from it.
    void* context = zmq_ctx_new();
    void* push = zmq_socket(context, ZMQ_PUSH);
    void* pull = zmq_socket(context, ZMQ_PULL);
    std::atomic<uint64_t> received{0};
    std::thread reader;
};

void ZmqOneWay(benchmark::State& state, size_t size, uint64_t batch)
{
    ZmqPair pair;
    const std::vector<char> message(size, 'x');
    uint64_t expected = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < batch; ++i)
            if (zmq_send(pair.push, message.data(), message.size(), 0) != int(message.size()))
                throw std::runtime_error("zmq_send failed");
        expected += batch;
        SpinUntil([&] { return pair.received.load(std::memory_order_acquire) >= expected; });
    }
    state.SetItemsProcessed(int64_t(state.iterations() * batch));
    state.SetBytesProcessed(int64_t(state.iterations() * batch * size));
}

// ---- the runs ---------------------------------------------------------------------------------------------------

void BM_Core_64B_DefaultOptions(benchmark::State& state)
{
    CoreOneWay(state, k_Small, k_SmallBatch, false);
}
void BM_ZeroMQ_64B(benchmark::State& state)
{
    ZmqOneWay(state, k_Small, k_SmallBatch);
}
void BM_Core_64KiB_DefaultOptions(benchmark::State& state)
{
    CoreOneWay(state, k_Large, k_LargeBatch, false);
}
void BM_Core_64KiB_RaisedBuffers(benchmark::State& state)
{
    CoreOneWay(state, k_Large, k_LargeBatch, true);
}
void BM_ZeroMQ_64KiB(benchmark::State& state)
{
    ZmqOneWay(state, k_Large, k_LargeBatch);
}

/// A line under a disabled tag: the check that every trace call makes first.
void BM_DisabledTraceTag(benchmark::State& state)
{
    for (auto _ : state)
        TraceLog(k_TagSocketSend, "bench", "never written %d", 1);
}

// Wall-clock time is used because much of the work happens on other threads, which the benchmark
// thread's own processor time would miss.
BENCHMARK(BM_Core_64B_DefaultOptions)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroMQ_64B)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Core_64KiB_DefaultOptions)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Core_64KiB_RaisedBuffers)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroMQ_64KiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisabledTraceTag);
// The argument is the number of AUTH messages in a burst, read through state.range(0).
BENCHMARK(BM_Core_ControlEventBurst)->Arg(850000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
