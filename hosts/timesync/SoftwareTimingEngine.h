// A timing engine in software: an oscillator counted over a time base, and a global time that follows the
// frequency and the shifts it is given. It never touches the machine's clock.
#pragma once

#include "hosts/timesync/TimeBase.h"
#include "hosts/timesync/TimingEngine.h"

#include <cstdint>
#include <mutex>

namespace nQVTimeSync {

class tSoftwareTimingEngine final : public iWBusTimingEngine
{
public:
    /// The engine clock of the controller's boards, in units per second.
    static constexpr double kNominalFrequency = 33'000'000.0;

    struct Settings
    {
        double nominalFrequency = kNominalFrequency;
        /// How far the oscillator runs from its nominal rate, in parts per million; positive is fast.
        double oscillatorError = 0;
        /// The global time at the start, nanoseconds since 1904-01-01.
        uint64_t globalTime = 0;
    };

    /// `timeBase` must outlive the engine.
    tSoftwareTimingEngine(iTimeBase& timeBase, const Settings& settings);

    void getLocalTime(uint64_t& local) override;
    void getGlobalTime(tWBusGlobalTime& global) override;
    double getFrequency() override;
    /// A frequency that is not a positive finite number is ignored: the clock would stand still or run backwards.
    void setFrequency(double frequency) override;
    void shiftGlobalTime(const int64_t* nanoseconds) override;

private:
    uint64_t LocalTime();
    uint64_t GlobalTime(uint64_t local) const;
    /// Makes the present the reference from which the global time is counted.
    void Anchor();

    iTimeBase& m_timeBase;
    const uint64_t m_start;
    // Oscillator units per second of the time base.
    const double m_oscillatorRate;
    std::mutex m_lock;
    double m_frequency;
    uint64_t m_anchorLocal = 0;
    uint64_t m_anchorGlobal;
};

} // namespace nQVTimeSync
