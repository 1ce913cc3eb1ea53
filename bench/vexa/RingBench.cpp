// The cost of one 640 x 480 frame through a ring of eight driver buffers (examined and released as it arrives, with
// the board unpaced), and a baseline from the same run: two threads that copy a frame and hand it back and forth.
#include "bench/vexa/LoadedDriver.h"

#include "platform/board/Boards.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kRingBuffers = 8;
constexpr size_t kFrameBytes = 640 * 480;

void RingFrame(benchmark::State& state)
{
    static bench::Driver driver;
    if (!driver.Usable()) {
        state.SkipWithError("the driver does not load");
        return;
    }
    board::Boards().front()->SetClockMode(board::ClockMode::Unpaced);
    uint32_t interfaceId = 0, sessionId = 0;
    void* ring[kRingBuffers] = {};
    if (driver.imgInterfaceOpen("boardIndex:0", &interfaceId) < 0 ||
        driver.imgSessionOpen(interfaceId, &sessionId) < 0 ||
        driver.imgRingSetup(sessionId, kRingBuffers, ring, 0, 1) < 0) {
        state.SkipWithError("no ring");
        driver.imgClose(interfaceId, 1);
        return;
    }
    uint32_t wanted = 0, skipped = 0;
    for (auto _ : state) {
        uint32_t number = 0;
        void* address = nullptr;
        if (driver.imgSessionExamineBuffer2(sessionId, wanted, &number, &address) < 0) {
            state.SkipWithError("examine failed");
            break;
        }
        benchmark::DoNotOptimize(*static_cast<volatile uint8_t*>(address));
        driver.imgSessionReleaseBuffer(sessionId);
        skipped += number - wanted;
        wanted = number + 1;
    }
    state.counters["skipped"] = skipped;
    driver.imgSessionStopAcquisition(sessionId);
    driver.imgClose(sessionId, 0);
    driver.imgClose(interfaceId, 1);
    board::Boards().front()->SetClockMode(board::ClockMode::Paced);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(RingFrame)->UseRealTime();

/// Two threads that each copy the frame and hand it to the other: one iteration is one copy and one hand-over.
void CopyAndHandOver(benchmark::State& state)
{
    std::vector<uint8_t> frames[2] = {std::vector<uint8_t>(kFrameBytes, 1), std::vector<uint8_t>(kFrameBytes)};
    std::mutex mutex;
    std::condition_variable turn;
    int holder = 0; // the thread whose turn it is; -1 ends the partner
    std::thread partner([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            turn.wait(lock, [&] { return holder != 0; });
            if (holder < 0)
                return;
            std::memcpy(frames[0].data(), frames[1].data(), kFrameBytes);
            holder = 0;
            turn.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return holder == 0; });
        std::memcpy(frames[1].data(), frames[0].data(), kFrameBytes);
        holder = 1;
        turn.notify_all();
    }
    {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return holder == 0; });
        holder = -1;
    }
    turn.notify_all();
    partner.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(CopyAndHandOver)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
