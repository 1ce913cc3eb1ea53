// The timing engine that a time source steers: a local clock counted in engine units and a global time derived from it.
#pragma once

#include <cstdint>

/// The engine's global time. Further fields may follow; sources read only the leading word.
struct tWBusGlobalTime
{
    uint64_t nanoseconds; ///< since 1904-01-01 00:00:00
};

/// Every operation may be called from any thread.
class iWBusTimingEngine
{
public:
    virtual ~iWBusTimingEngine();

    /// The local clock, in engine units since the engine started.
    virtual void getLocalTime(uint64_t& local) = 0;
    virtual void getGlobalTime(tWBusGlobalTime& global) = 0;
    /// Engine units per second of global time.
    virtual double getFrequency() = 0;
    /// From now on the global time advances by one second per `frequency` units of the local clock.
    virtual void setFrequency(double frequency) = 0;
    /// Moves the global time by a signed number of nanoseconds.
    virtual void shiftGlobalTime(const int64_t* nanoseconds) = 0;

protected:
    iWBusTimingEngine() = default;
    iWBusTimingEngine(const iWBusTimingEngine&) = default;
    iWBusTimingEngine& operator=(const iWBusTimingEngine&) = default;
};
