// The true time beneath a software timing engine: the controller's timestamp counter, or a simulated one.
#pragma once

#include <atomic>
#include <cstdint>

namespace nQVTimeSync {

class iTimeBase
{
public:
    virtual ~iTimeBase();
    /// Nanoseconds since an arbitrary start; never decreases.
    virtual uint64_t nanoseconds() = 0;
};

/// The controller's timestamp counter.
class tCounterTimeBase final : public iTimeBase
{
public:
    uint64_t nanoseconds() override;
};

/// Time that moves only when told, so that a test of an hour is exact and takes no time.
class tSimulatedTimeBase final : public iTimeBase
{
public:
    uint64_t nanoseconds() override { return m_now.load(); }
    void advance(uint64_t nanoseconds) { m_now += nanoseconds; }

private:
    std::atomic<uint64_t> m_now = 0;
};

/// Nanoseconds since 1904-01-01 00:00:00 of the machine's calendar clock, which is only read.
uint64_t MachineGlobalTime();

} // namespace nQVTimeSync
