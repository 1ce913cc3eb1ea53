// Updates pushed by the host into the loaded publish-subscribe server, counted when they have reached every
// subscriber over loopback; beside them, the core's own rate for 64-byte messages to a service in the same process.
// Subscribers are clients of the same core, each on its own connection. push_ns is the time a sender spends per
// message before it is delivered: the host in onDataChange, the core's client in send.
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "platform/util/StateRoot.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISarvoXT.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"
#include "tests/support/Environment.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv::sarvoXT;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr size_t kCoreMessageSize = 64;
constexpr uint64_t kCoreBatch = 20000;
/// As many as the core's batch. The server never flushes, so the tail of each batch waits for the core's flush timer
/// (Xmitter_FlushTimerMsecs); the core's rate is measured both with an explicit flush and without.
constexpr uint64_t kUpdateBatch = kCoreBatch;
constexpr uint8_t kSubscribe = 1;
constexpr uint8_t kSubscribeReply = 101;
constexpr uint8_t kDataUpdate = 104;
constexpr uint8_t kSinkMessage = 7;
constexpr uint16_t kValuesFlag = 0x0001;

/// The bytes the heap has handed out, in every arena and in mapped blocks.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

template <typename Condition>
void SpinUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

/// Counts what reaches a socket; a subscriber's owner also sends its subscribes once connected.
class Counter : public qv::bxl::RefCountedImplementation<ISocketOwner, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    void receive(uint8_t type, uint8_t, const qv::bxl::BufferWrapper&, StatusChain&) override
    {
        if (type == kSubscribeReply)
            replies.fetch_add(1, std::memory_order_release);
        else
            received.fetch_add(1, std::memory_order_release);
    }
    void status(uint32_t state, const StatusChain&, StatusChain&) override
    {
        if (state == k_CONNECTED)
            connected.store(true);
    }
    void onAccessTokenChange(const SmartPtr<qv::security::IAccessToken>&, StatusChain&) override {}

    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> replies{0};
    std::atomic<bool> connected{false};
};

/// Holds each inbound socket, which lives only while its host holds it.
class Sink : public qv::bxl::RefCountedImplementation<IService, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    SmartPtr<ISocketOwner> onServiceConnect(const SmartPtr<ISocket>& socket, uint8_t requested, uint8_t& granted,
                                            StatusChain& status) override
    {
        granted = requested;
        status.setCode(0);
        std::lock_guard guard(lock);
        sockets.push_back(socket);
        return SmartPtr<ISocketOwner>(counter.get());
    }
    SmartPtr<Counter> counter{new Counter};
    std::mutex lock;
    std::vector<SmartPtr<ISocket>> sockets;
};

/// Writes field by field in the protocol's little-endian order.
void Append32(std::vector<char>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char(value >> shift));
}

std::vector<char> SubscribeMessage(uint32_t handle, const std::string& name)
{
    std::vector<char> bytes;
    Append32(bytes, handle);
    Append32(bytes, uint32_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(char(kValuesFlag));
    bytes.push_back(0);
    return bytes;
}

void Send(ISocket& socket, uint8_t type, const std::vector<char>& bytes)
{
    StatusChain status;
    const qv::bxl::BufferWrapper data(bytes.data(), bytes.data() + bytes.size());
    while (true) {
        socket.send(type, 0, data, false, 0, status);
        if (status.code() != int32_t(0x8ABC5004))
            break;
        std::this_thread::yield();
    }
    if (status.failed())
        throw std::runtime_error("a send failed");
}

/// The host's side: a control environment that hands out one item per name.
class Items
    : public qv::bxl::RefCountedImplementation<dhvServer::IDHVXTControlEnvironment, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    uint32_t lookupItem(const qv::bxl::WideString&, int32_t pointId, const dhvServer::SubscriptionOptions*,
                        StatusChain& status) override
    {
        std::lock_guard guard(lock);
        points.push_back(pointId);
        status.setCode(0);
        return uint32_t(points.size());
    }
    void releaseItem(uint32_t, StatusChain& status) override { status.setCode(0); }
    void writeItem(uint32_t, const VarData&, const SmartPtr<qv::security::IAccessToken>&, StatusChain& status) override
    {
        status.setCode(0);
    }
    void updateSubscriptionOptions(uint32_t, const dhvServer::SubscriptionOptions&, StatusChain&) override {}
    uint16_t getItemAccess(uint32_t, const SmartPtr<qv::security::IAccessToken>&, StatusChain& status) override
    {
        status.setCode(0);
        return 0x0001 | 0x0002;
    }

    std::mutex lock;
    std::vector<int32_t> points;
};

/// The two modules loaded, the server registered, and the core's interface held.
struct Modules
{
    Modules()
    {
        port = test::FreePort();
        std::filesystem::create_directories(util::DiskRoot());
        std::ofstream(util::DiskRoot() / "qv-rt.ini")
            << "[sarvoXT]\nSarvoXT_PortBase=" << port << "\nSarvoXT_NumPortsToCheck=1\n";
        handle = VxLoadLibraryFromPath("/c/qv-rt/system/qvdhvxts.out", 0);
        char* address = nullptr;
        if (!handle || symFindByName(sysSymTbl, dhvServer::k_GetInterfaceSymbol, &address, nullptr) != OK)
            throw std::runtime_error("qvdhvxts.out cannot be loaded");
        StatusChain status;
        library = reinterpret_cast<dhvServer::IDHVXT* (*)(unsigned long, StatusChain&)>(address)(
            dhvServer::k_DHVXT_INTERFACE_VERSION, status);
        server = library->registerControlEnvironment(
            u"Bench", u"QV", u"1.0", SmartPtr<dhvServer::IDHVXTControlEnvironment>(items.get()), status);
        if (!server || symFindByName(sysSymTbl, XTCore::k_GetInterfaceSymbol, &address, nullptr) != OK)
            throw std::runtime_error("no server");
        core =
            reinterpret_cast<ISarvoXT* (*)(unsigned long, StatusChain&)>(address)(XTCore::k_InterfaceVersion, status);
    }
    ~Modules()
    {
        // The server holds the core's module: the core's interface goes first.
        core.reset();
        StatusChain status;
        server->shutdown(status);
        server.reset();
        library.reset();
        VxFreeLibrary(handle, 0);
    }

    /// A client socket to a service of this process.
    SmartPtr<ISocket> connect(const char16_t* name, const char16_t* type, const SmartPtr<Counter>& owner)
    {
        ServiceInfo service;
        service.name = qv::bxl::WideString(name);
        service.type = qv::bxl::WideString(type);
        service.address = kLoopback;
        service.port = port;
        StatusChain status;
        SmartPtr<ISocket> socket = core->connect(service, 1, {}, SmartPtr<ISocketOwner>(owner.get()), status);
        if (status.failed())
            throw std::runtime_error("no connection");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        SpinUntil([&] { return owner->connected.load() || std::chrono::steady_clock::now() > deadline; });
        if (!owner->connected.load()) {
            uint32_t state = 0;
            StatusChain detail;
            socket->getStatus(state, detail, status);
            throw std::runtime_error("not connected: state " + std::to_string(state) + " detail " +
                                     std::to_string(detail.code()));
        }
        return socket;
    }

    uint16_t port = 0;
    MODULE_HANDLE handle = 0;
    SmartPtr<Items> items{new Items};
    SmartPtr<dhvServer::IDHVXT> library;
    SmartPtr<dhvServer::IDHVXTServer> server;
    SmartPtr<ISarvoXT> core;
};

std::unique_ptr<Modules> g_modules;

Modules& Loaded()
{
    if (!g_modules)
        g_modules = std::make_unique<Modules>();
    return *g_modules;
}

void CoreMessages64(benchmark::State& state, bool flush)
{
    Modules& modules = Loaded();
    const SmartPtr<Sink> sink(new Sink);
    StatusChain status;
    const SmartPtr<IServiceRegistration> registration = modules.core->registerService(
        u"Sink", u"Counting", u"QV", u"1.0", qv::bxl::BufferWrapper(), SmartPtr<IService>(sink.get()), status);
    if (status.failed())
        return state.SkipWithError(("the sink was refused: " + std::to_string(status.code())).c_str());
    const SmartPtr<Counter> sender(new Counter);
    const SmartPtr<ISocket> socket = modules.connect(u"Sink", u"Counting", sender);
    const std::vector<char> message(kCoreMessageSize, 'x');
    uint64_t expected = 0;
    double pushSeconds = 0;
    for (auto _ : state) {
        const auto pushStart = std::chrono::steady_clock::now();
        for (uint64_t i = 0; i < kCoreBatch; ++i)
            Send(*socket, kSinkMessage, message);
        pushSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - pushStart).count();
        if (flush)
            socket->flush(0, status);
        expected += kCoreBatch;
        SpinUntil([&] { return sink->counter->received.load(std::memory_order_acquire) >= expected; });
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCoreBatch));
    state.counters["push_ns"] = pushSeconds * 1e9 / double(state.iterations() * kCoreBatch);
}

/// `subscribers` clients on their own connections, each subscribed to all `points` points; each iteration pushes
/// a batch of updates over the points in turn and ends when every subscriber has them all.
void Updates(benchmark::State& state, int subscribers, int points)
{
    Modules& modules = Loaded();
    const SmartPtr<Counter> warmUp(new Counter);
    modules.connect(u"Bench", u"CONTROLENV_REALTIME", warmUp);
    const size_t pointsBefore = modules.items->points.size();
    const double heapBefore = HeapBytes();
    std::vector<SmartPtr<Counter>> owners;
    std::vector<SmartPtr<ISocket>> sockets;
    const std::string prefix = "b" + std::to_string(subscribers) + "x" + std::to_string(points) + ".";
    for (int s = 0; s < subscribers; ++s) {
        owners.emplace_back(new Counter);
        sockets.push_back(modules.connect(u"Bench", u"CONTROLENV_REALTIME", owners.back()));
        for (int p = 0; p < points; ++p)
            Send(*sockets.back(), kSubscribe, SubscribeMessage(uint32_t(p + 1), prefix + std::to_string(p)));
        StatusChain status;
        sockets.back()->flush(0, status);
    }
    for (const SmartPtr<Counter>& owner : owners)
        SpinUntil([&] { return owner->replies.load() >= uint64_t(points); });
    const double heapPerPoint = (HeapBytes() - heapBefore) / points;
    std::vector<int32_t> ids;
    {
        std::lock_guard guard(modules.items->lock);
        ids.assign(modules.items->points.begin() + std::ptrdiff_t(pointsBefore), modules.items->points.end());
    }

    const VarData value(u"12345678");
    uint64_t expected = 0;
    size_t next = 0;
    double pushSeconds = 0;
    for (auto _ : state) {
        const auto pushStart = std::chrono::steady_clock::now();
        for (uint64_t i = 0; i < kUpdateBatch; ++i) {
            StatusChain status;
            modules.server->onDataChange(ids[next], 0x1, &value, 0, nullptr, nullptr, status);
            next = (next + 1) % ids.size();
        }
        pushSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - pushStart).count();
        expected += kUpdateBatch;
        for (const SmartPtr<Counter>& owner : owners)
            SpinUntil([&] { return owner->received.load(std::memory_order_acquire) >= expected; });
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kUpdateBatch * uint64_t(subscribers)));
    state.counters["updates_per_s"] =
        benchmark::Counter(double(state.iterations() * kUpdateBatch), benchmark::Counter::kIsRate);
    // What a point with its subscriptions costs on the heap, server and client together (they share the process);
    // meaningful where there are many points.
    state.counters["heap_bytes_per_point"] = heapPerPoint;
    state.counters["push_ns"] = pushSeconds * 1e9 / double(state.iterations() * kUpdateBatch);
}

/// The batch's tail is sent at once, as no publisher can have it.
void CoreMessages64Flushed(benchmark::State& state)
{
    CoreMessages64(state, true);
}
/// The tail waits for the core's flush timer, as the tail of every batch of updates does.
void CoreMessages64Unflushed(benchmark::State& state)
{
    CoreMessages64(state, false);
}
void Subscribers1(benchmark::State& state)
{
    Updates(state, 1, 1);
}
void Subscribers10(benchmark::State& state)
{
    Updates(state, 10, 1);
}
void Subscribers100(benchmark::State& state)
{
    Updates(state, 100, 1);
}
void Points10(benchmark::State& state)
{
    Updates(state, 1, 10);
}
void Points10000(benchmark::State& state)
{
    Updates(state, 1, 10000);
}

} // namespace

// First, so that the heap it measures is not shrinking behind it as earlier runs let go of their connections.
BENCHMARK(Points10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CoreMessages64Flushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CoreMessages64Unflushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Subscribers1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Subscribers10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Subscribers100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Points10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // A state folder of its own, so that the benchmark's settings touch nobody's.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qvdhvxts_bench." + std::to_string(::getpid()));
    util::SetStateRoot(root);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The modules go before the state folder.
    g_modules.reset();
    std::filesystem::remove_all(root);
    return 0;
}
