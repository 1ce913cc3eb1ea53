// The configuration server loaded as the controller loads it. A ping over IRemote is measured against a bare TCP
// round trip of the same machine in the same run, and live grab against a driver of this program's that gives a
// frame every 1/60 s: each grab request should get a new frame, with memory that stays flat.
#include "tests/support/Environment.h"
#include "tests/vexacfgs/support/OpeningDriver.h"
#include "tests/vexacfgs/support/RemoteTool.h"
#include "vexa/vexa.h"

#include "platform/os/Loader.h"
#include "platform/rpc/Remote.h"
#include "platform/rpc/Runtime.h"

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}

namespace {

constexpr auto kFramePeriod = std::chrono::microseconds(16667);

// The driver of this program: a camera of 640 x 480 at 8 bits that gives a frame every 1/60 s.
std::atomic<uint32_t> sFrame{0};
std::chrono::steady_clock::time_point sNextFrame;

int32_t GrabSetup(uint32_t, uint32_t)
{
    sNextFrame = std::chrono::steady_clock::now();
    return 0;
}
int32_t GetAttribute(uint32_t, uint32_t attribute, void* value)
{
    uint32_t word = 0;
    switch (attribute) {
    case kAttrRoiWidth: word = 640; break;
    case kAttrRoiHeight: word = 480; break;
    case kAttrBitDepth:
    case kAttrBitsPerComponent: word = 8; break;
    case kAttrLastTransferredBufferNum: word = sFrame; break;
    default: break;
    }
    std::memcpy(value, &word, sizeof word);
    return 0;
}
int32_t GrabArea(uint32_t, void** address, uint32_t, uint32_t, uint32_t, uint32_t height, uint32_t width,
                 uint32_t rowPixels)
{
    sNextFrame += kFramePeriod;
    std::this_thread::sleep_until(sNextFrame);
    const uint32_t frame = ++sFrame;
    auto* pixels = static_cast<uint8_t*>(*address);
    for (uint32_t y = 0; y < height; ++y)
        std::memset(pixels + y * rowPixels, static_cast<int>(frame), width);
    return 0;
}

/// The server module with its driver, for the whole run.
struct Server
{
    Server()
    {
        char root[] = "/tmp/vexacfgs-bench-XXXXXX";
        if (!::mkdtemp(root))
            throw std::runtime_error("no root folder");
        ::setenv("QV_ROOT", root, 1);
        port = test::FreePort();
        if (!test::WriteRemotePort(port))
            throw std::runtime_error("no registry key for the port");
        test::ExportOpening(exports);
        test::Export(exports, "imgGetAttribute", &GetAttribute);
        test::Export(exports, "imgGrabSetup", &GrabSetup);
        test::Export(exports, "imgGrabArea", &GrabArea);
        test::Export(exports, "imgSessionStopAcquisition", &test::opening::Ok);
        module = VxLoadLibraryFromPath("/c/qv-rt/system/vexacfgs.out", 0);
        if (!module)
            throw std::runtime_error(os::LoadError());
        RpcBindingFromStringBinding(("ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]").c_str(), &binding);
        for (;;) {
            try {
                rpc::remote::ConfigPing(binding, 0);
                break;
            } catch (const rpc::CallFailed&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    uint16_t port = 0;
    MODULE_HANDLE module = 0;
    rpc::BindingHandle binding = nullptr;
    test::Exports exports;
};

Server& TheServer()
{
    static Server server;
    return server;
}

/// An echo peer over loopback with TCP_NODELAY on both ends, as the runtime sets it.
struct EchoPeer
{
    EchoPeer()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        ::listen(listener, 1);
        thread = std::thread([listener] {
            const int peer = ::accept(listener, nullptr, nullptr);
            const int on = 1;
            ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char buffer[64];
            for (;;) {
                const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
                if (got <= 0 || ::send(peer, buffer, static_cast<size_t>(got), 0) != got)
                    break;
            }
            ::close(peer);
            ::close(listener);
        });
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    ~EchoPeer()
    {
        ::close(client);
        thread.join();
    }

    int client = -1;
    std::thread thread;
};

void TcpRoundTrip(benchmark::State& state)
{
    EchoPeer peer;
    // A request of a ping's size: the header of a request PDU and the session id.
    char message[28] = {};
    for (auto _ : state) {
        ::send(peer.client, message, sizeof message, 0);
        size_t received = 0;
        while (received < sizeof message) {
            const ssize_t got = ::recv(peer.client, message + received, sizeof message - received, 0);
            if (got <= 0)
                return state.SkipWithError("the echo peer went away");
            received += static_cast<size_t>(got);
        }
    }
}
BENCHMARK(TcpRoundTrip)->UseRealTime();

void ConfigPing(benchmark::State& state)
{
    Server& server = TheServer();
    for (auto _ : state)
        benchmark::DoNotOptimize(rpc::remote::ConfigPing(server.binding, 0));
}
BENCHMARK(ConfigPing)->UseRealTime();

long ResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int32_t Command(rpc::BindingHandle binding, int32_t session, int32_t code, uint32_t argument, test::Stream& out)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &argument, sizeof bytes);
    test::Stream in{4, bytes, nullptr};
    return rpc::remote::ConfigCommand(binding, session, code, &in, &out);
}

/// Grab requests against the grab thread: every reply should carry the next frame.
void LiveGrab(benchmark::State& state)
{
    Server& server = TheServer();
    int32_t session = 0;
    rpc::remote::ConfigOpen(server.binding, 0, "bench", "img0", &session);
    test::Stream out;
    Command(server.binding, session, 1, 0, out);
    Command(server.binding, session, 11, 1, out);
    uint32_t last = 0;
    uint64_t frames = 0;
    uint64_t repeated = 0;
    uint64_t skipped = 0;
    // Memory is measured from the 30th frame on, once the image, the frame and the call buffers exist.
    constexpr uint64_t kSettled = 30;
    long before = 0;
    for (auto _ : state) {
        if (frames == kSettled)
            before = ResidentKilobytes();
        for (;;) {
            test::Stream reply;
            Command(server.binding, session, 12, 0, reply);
            // The number of the frame the thread kept, then that frame's record.
            uint32_t number = 0;
            const bool hasFrame = reply.size > 64;
            if (reply.size >= 4)
                std::memcpy(&number, reply.data, 4);
            std::free(reply.data);
            if (hasFrame && number != last) {
                // A number that jumps means the camera gave frames that no request got.
                if (frames > 0 && number > last + 1)
                    skipped += number - last - 1;
                last = number;
                ++frames;
                break;
            }
            ++repeated;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["rss_growth_kb"] = static_cast<double>(ResidentKilobytes() - before);
    state.counters["early_requests"] = static_cast<double>(repeated);
    state.counters["skipped_frames"] = static_cast<double>(skipped);
    Command(server.binding, session, 16, 0, out);
    rpc::remote::ConfigClose(server.binding, session);
}
BENCHMARK(LiveGrab)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
