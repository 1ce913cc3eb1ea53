#include "nQVTimeSync/nSntp/SyncAlgorithm.h"
#include "hosts/timesync/SoftwareTimingEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nQVTimeSync;
using namespace nQVTimeSync::nSntp;

namespace {

/// An engine that only records what it is told.
class RecordingEngine final : public iWBusTimingEngine
{
public:
    void getLocalTime(uint64_t& local) override { local = 0; }
    void getGlobalTime(tWBusGlobalTime& global) override { global.nanoseconds = 0; }
    double getFrequency() override { return frequency; }
    void setFrequency(double value) override
    {
        frequency = value;
        frequencies.push_back(value);
    }
    void shiftGlobalTime(const int64_t* nanoseconds) override { shifts.push_back(*nanoseconds); }

    double frequency = 33'000'000;
    std::vector<int64_t> shifts;
    std::vector<double> frequencies;
};

/// A sample whose local round trip is 200 units around `localMiddle` and whose server times are both `server`.
tSntpSample Sample(uint64_t localMiddle, uint64_t server)
{
    return {localMiddle - 100, 0, server, server, localMiddle + 100, 0};
}

/// Ten samples from local 200 and server 1 s to local 200 + `localSpan` and server 2 s.
void FeedTenSamples(tSyncAlgorithm& algorithm, uint64_t localSpan)
{
    algorithm.update(Sample(200, 1'000'000'000));
    for (int sample = 1; sample < 9; ++sample)
        algorithm.update(Sample(200 + localSpan * sample / 9, 1'000'000'000 + 1'000'000'000ull * sample / 9));
    algorithm.update(Sample(200 + localSpan, 2'000'000'000));
}

} // namespace

TEST(SyncAlgorithm, ShiftsOnceAfterEachStartByTheMeasuredOffset)
{
    struct Case
    {
        tSntpSample sample;
        int64_t shift;
    };
    const Case cases[] = {
        {{0, 1'000, 5'000, 5'002, 0, 3'000}, 3'001},
        {{0, 5'000, 1'000, 3'000, 0, 5'002}, -3'001},
        // Sums wrap at 2^64 before they are halved.
        {{0, 0, 0xFFFFFFFFFFFFFFFF, 3, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        RecordingEngine engine;
        tSyncAlgorithm algorithm;
        algorithm.start(&engine);
        algorithm.update(c.sample);
        algorithm.update(c.sample);
        EXPECT_EQ(engine.shifts, std::vector<int64_t>{c.shift});
        algorithm.start(&engine);
        algorithm.update(c.sample);
        EXPECT_EQ(engine.shifts, (std::vector<int64_t>{c.shift, c.shift}));
        EXPECT_EQ(algorithm.sampleCount(), 1u) << "a start forgets the history";
    }
}

TEST(SyncAlgorithm, SteersFromTheTenthSampleByOnePartPerMillionAtMost)
{
    RecordingEngine engine;
    tSyncAlgorithm algorithm;
    algorithm.start(&engine);
    for (int sample = 0; sample < 9; ++sample) {
        algorithm.update(Sample(200 + 3'667'000 * uint64_t(sample), 1'000'000'000 + 111'111'111ull * sample));
        algorithm.adjust();
    }
    EXPECT_TRUE(engine.frequencies.empty()) << "nine samples measure nothing";

    // The tenth makes 33,000,500 units per server second.
    algorithm.update(Sample(200 + 33'000'500, 2'000'000'000));
    EXPECT_NEAR(algorithm.targetFrequency(), 33'000'500, 1e-6);
    algorithm.adjust();
    ASSERT_EQ(engine.frequencies.size(), 1u);
    EXPECT_EQ(engine.frequencies[0], 33'000'033);

    // Within one step it lands on the target, and then leaves the frequency alone.
    engine.frequency = algorithm.targetFrequency() - 20;
    algorithm.adjust();
    EXPECT_NEAR(engine.frequency, algorithm.targetFrequency(), 1e-6);
    engine.frequency = algorithm.targetFrequency() + 5e-7;
    const size_t steps = engine.frequencies.size();
    algorithm.adjust();
    EXPECT_EQ(engine.frequencies.size(), steps) << "a difference of 1e-6 or less is no difference";
    engine.frequency = algorithm.targetFrequency() + 4e-6;
    algorithm.adjust();
    EXPECT_EQ(engine.frequencies.size(), steps + 1);
}

TEST(SyncAlgorithm, MeasuresTheRateBetweenTheEndsOfAHundredSampleWindow)
{
    RecordingEngine engine;
    tSyncAlgorithm algorithm;
    algorithm.start(&engine);
    for (uint64_t second = 0; second < 100; ++second)
        algorithm.update(Sample(200 + 33'000'000 * second, (second + 1) * 1'000'000'000));
    EXPECT_EQ(algorithm.sampleCount(), 100u);
    EXPECT_NEAR(algorithm.targetFrequency(), 33'000'000, 1e-6);

    // The 101st pushes out the first: measured from the second sample the rate is 33,001,000 (from the first it
    // would be 33,000,990).
    algorithm.update(Sample(200 + 33'000'000 + 33'001'000ull * 99, 101'000'000'000));
    EXPECT_EQ(algorithm.sampleCount(), 100u);
    EXPECT_NEAR(algorithm.targetFrequency(), 33'001'000, 1e-6);
}

TEST(SyncAlgorithm, KeepsItsTargetWhenTheWindowMeasuresNoRate)
{
    struct Case
    {
        const char* what;
        tSntpSample newest;
    };
    const Case cases[] = {
        {"server time stands still", Sample(33'000'200, 1'000'000'000)},
        {"server time steps back", Sample(33'000'200, 999'000'000)},
        {"local time steps back", Sample(100, 2'000'000'000)},
        {"no round trip", {33'000'200, 0, 2'000'000'000, 2'000'000'000, 33'000'200, 0}},
    };
    for (const Case& c : cases) {
        RecordingEngine engine;
        tSyncAlgorithm algorithm;
        algorithm.start(&engine);
        FeedTenSamples(algorithm, 33'000'500);
        const double target = algorithm.targetFrequency();
        algorithm.update(c.newest);
        EXPECT_EQ(algorithm.targetFrequency(), target) << c.what;
        algorithm.adjust();
        EXPECT_EQ(engine.frequency, 33'000'033) << c.what << ": steers on towards the last measured rate";
    }
}

// An hour of the source's default pacing in simulated time: one exchange every ten cycles of one second, an adjust
// every cycle, against a server that keeps true time while the engine's oscillator runs 100 ppm fast.
TEST(SyncAlgorithm, CorrectsAHundredPartsPerMillionWithinAnHour)
{
    constexpr uint64_t kSecond = 1'000'000'000;
    constexpr uint64_t kServerStart = 3'849'811'200 * kSecond;
    constexpr int kInterval = 10;
    constexpr int kCycles = 3600;
    tSimulatedTimeBase time;
    tSoftwareTimingEngine engine(time, {.oscillatorError = 100, .globalTime = kServerStart - 2'500'000'000});
    const auto serverTime = [&] { return kServerStart + time.nanoseconds(); };
    const double oscillator = 33'000'000 * (1 + 100e-6);

    tSyncAlgorithm algorithm;
    algorithm.start(&engine);
    std::vector<double> frequencies;
    int samples = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle % kInterval == 0) {
            tSntpSample sample;
            tWBusGlobalTime global;
            engine.getLocalTime(sample.localSend);
            engine.getGlobalTime(global);
            sample.globalSend = global.nanoseconds;
            // Round trips of 2 to 5 ms, alike both ways, so that the middles meet.
            const uint64_t delay = 1'000'000 + 250'000 * uint64_t(cycle % 7);
            time.advance(delay);
            sample.serverReceive = serverTime();
            time.advance(50'000);
            sample.serverTransmit = serverTime();
            time.advance(delay);
            engine.getLocalTime(sample.localReceive);
            engine.getGlobalTime(global);
            sample.globalReceive = global.nanoseconds;
            algorithm.update(sample);
            ++samples;
            if (samples == 1) {
                engine.getGlobalTime(global);
                const int64_t error = int64_t(global.nanoseconds - serverTime());
                EXPECT_LT(std::abs(error), 1'000'000) << "the shift puts the global time within a millisecond";
            }
        }
        const double before = engine.getFrequency();
        algorithm.adjust();
        const double step = engine.getFrequency() - before;
        if (samples < 10) {
            EXPECT_EQ(step, 0) << "cycle " << cycle;
        } else if (std::fabs(algorithm.targetFrequency() - before) >= 33) {
            EXPECT_NEAR(step, 33, 1e-6) << "cycle " << cycle;
        }
        frequencies.push_back(engine.getFrequency());
        time.advance(kSecond);
    }
    // The tenth sample comes in cycle 90; a hundred steps of one part per million later the error is gone.
    EXPECT_EQ(frequencies[89], 33'000'000);
    EXPECT_EQ(frequencies[90], 33'000'033);
    EXPECT_LT(std::fabs(frequencies[200] - oscillator) / oscillator, 1e-6);
    EXPECT_LT(std::fabs(frequencies.back() - oscillator) / oscillator, 1e-6);

    tWBusGlobalTime global;
    engine.getGlobalTime(global);
    const int64_t drift = int64_t(global.nanoseconds - serverTime());
    EXPECT_LT(std::abs(drift), 50'000'000) << "what runs up while the rate is corrected stays";
}
