// A minute at the board's highest rate: partial scan 2 (640 x 120 at 175 frames a second, the model paced by the
// wall clock) through a ring of driver buffers, every frame examined by its number and released. A frame is lost
// when the examined number is not the one asked for, or when the board counts one. Resident memory is measured
// after the first seconds and again at the end.
#include "bench/vexa/LoadedDriver.h"

#include "platform/board/Boards.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <unistd.h>

namespace {

constexpr uint32_t kRingBuffers = 8;
constexpr uint32_t kPartialScan = 2;
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 120;
constexpr double kHighestRate = 175.0;
constexpr auto kRun = std::chrono::seconds(60);
/// Long enough for the ring, the pool threads and the allocator to reach their working size.
constexpr auto kWarmUp = std::chrono::seconds(5);
/// Growth of the resident set beyond this counts as growing: a few pages of allocator slack are not a trend.
constexpr int64_t kResidentSlackBytes = 1 << 20;

int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

/// The session of the run, closed with what the driver allocated for it.
struct Session
{
    explicit Session(const bench::Driver& driver_) : driver(driver_) {}
    ~Session()
    {
        if (session != 0) {
            driver.imgSessionStopAcquisition(session);
            driver.imgClose(session, 0);
        }
        if (interface != 0)
            driver.imgClose(interface, 1);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// A failure's text, or null when the ring runs at the highest rate of partial scan 2.
    const char* Start(void** ring)
    {
        if (driver.imgInterfaceOpen("boardIndex:0", &interface) < 0 || driver.imgSessionOpen(interface, &session) < 0)
            return "no session";
        if (driver.imgSetAttribute(session, kAttrPartialScan, kPartialScan) < 0)
            return "partial scan 2 refused";
        uint32_t width = 0, height = 0, size = 0;
        double rate = 0.0;
        if (driver.imgGetAttribute(session, kAttrRoiWidth, &width) < 0 ||
            driver.imgGetAttribute(session, kAttrRoiHeight, &height) < 0 ||
            driver.imgSessionGetBufferSize(session, &size) < 0 ||
            driver.imgGetAttribute(session, kAttrFrameRate, &rate) < 0)
            return "the geometry cannot be read";
        if (width != kWidth || height != kHeight || size != kWidth * kHeight)
            return "partial scan 2 is not 640 x 120";
        if (rate != kHighestRate)
            return "the free-running rate is not 175 frames a second";
        if (driver.imgRingSetup(session, kRingBuffers, ring, 0, 1) < 0)
            return "no ring";
        return nullptr;
    }

    const bench::Driver& driver;
    uint32_t interface = 0;
    uint32_t session = 0;
};

void FullRateMinute(benchmark::State& state)
{
    static bench::Driver driver;
    if (!driver.Usable()) {
        state.SkipWithError("the driver does not load");
        return;
    }
    board::Boards().front()->SetClockMode(board::ClockMode::Paced);
    uint64_t frames = 0, lost = 0;
    int64_t residentAfterWarmUp = 0, residentAtEnd = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        Session run(driver);
        void* ring[kRingBuffers] = {};
        if (const char* failure = run.Start(ring)) {
            state.SkipWithError(failure);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        auto now = start;
        uint32_t wanted = 0;
        while (now - start < kRun) {
            uint32_t number = 0;
            void* address = nullptr;
            if (driver.imgSessionExamineBuffer2(run.session, wanted, &number, &address) < 0) {
                state.SkipWithError("examine failed");
                return;
            }
            benchmark::DoNotOptimize(*static_cast<volatile uint8_t*>(address));
            driver.imgSessionReleaseBuffer(run.session);
            lost += number - wanted;
            wanted = number + 1;
            ++frames;
            now = std::chrono::steady_clock::now();
            if (residentAfterWarmUp == 0 && now - start >= kWarmUp)
                residentAfterWarmUp = ResidentBytes();
        }
        seconds = std::chrono::duration<double>(now - start).count();
        residentAtEnd = ResidentBytes();
        uint32_t reported = 0;
        if (driver.imgGetAttribute(run.session, kAttrLostFrames, &reported) < 0) {
            state.SkipWithError("the lost frames cannot be read");
            return;
        }
        lost += reported;
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["rss_start_MiB"] = static_cast<double>(residentAfterWarmUp) / (1 << 20);
    state.counters["rss_end_MiB"] = static_cast<double>(residentAtEnd) / (1 << 20);
    if (lost != 0)
        state.SkipWithError("frames were lost");
    else if (residentAtEnd - residentAfterWarmUp > kResidentSlackBytes)
        state.SkipWithError("resident memory grew");
}
BENCHMARK(FullRateMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
