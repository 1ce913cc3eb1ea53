// Turns SNTP samples into corrections of a timing engine: one shift of its global time after each start, then a
// bounded slew of its frequency towards the rate measured against the server.
#pragma once

#include "hosts/timesync/TimeSync.h"
#include "nQVTimeSync/nSntp/SntpSample.h"

#include <cstddef>
#include <deque>

namespace nQVTimeSync::nSntp {

/// Not locked: its owner calls it with its own lock held.
class tSyncAlgorithm
{
public:
    /// The window of samples over which the frequency is measured.
    static constexpr size_t kMaxSamples = 100;
    /// The frequency is measured once the window holds more samples than this.
    static constexpr size_t kMinSamplesForEstimate = 9;
    /// A difference from the target that is not corrected, in engine units per second.
    static constexpr double kFrequencyTolerance = 1e-6;
    /// One step of `adjust` is at most the frequency at start divided by this: one part per million.
    static constexpr double kFrequencyPerStep = 1'000'000;

    tSyncAlgorithm();
    virtual ~tSyncAlgorithm();
    tSyncAlgorithm(const tSyncAlgorithm&) = delete;
    tSyncAlgorithm& operator=(const tSyncAlgorithm&) = delete;

    /// Attaches `engine`, forgets every sample and arms the one shift.
    void start(iWBusTimingEngine* engine);
    /// Detaches the engine; the samples stay until the next start.
    void stop();
    /// Records one sample; the engine must be attached.
    void update(const tSntpSample& sample);
    /// Moves the engine's frequency one step towards the target; the engine must be attached.
    void adjust();

    size_t sampleCount() const { return m_samples.size(); }
    double targetFrequency() const { return m_targetFrequency; }

private:
    void Estimate(const tSntpSample& oldest, const tSntpSample& newest);

    iWBusTimingEngine* m_engine = nullptr;
    bool m_shiftPending = false;
    std::deque<tSntpSample> m_samples;
    double m_maxFrequencyAdjustment = 0;
    double m_targetFrequency = 0;
};

} // namespace nQVTimeSync::nSntp
