#include "hosts/timesync/SoftwareTimingEngine.h"

#include "platform/os/Timestamp.h"
#include "platform/util/SaturatingCast.h"

#include <chrono>
#include <cmath>

namespace nQVTimeSync {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr double kPartsPerMillion = 1e-6;
/// From 1904-01-01 to 1970-01-01: 66 years with 17 leap days.
constexpr uint64_t kSecondsFrom1904To1970 = 24'107ull * 86'400;

} // namespace

iTimeBase::~iTimeBase() = default;

uint64_t tCounterTimeBase::nanoseconds()
{
    const uint64_t counts = qvTimestamp64();
    const uint64_t frequency = qvTimestampFreq();
    return counts / frequency * kNanosecondsPerSecond + counts % frequency * kNanosecondsPerSecond / frequency;
}

uint64_t MachineGlobalTime()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    return kSecondsFrom1904To1970 * kNanosecondsPerSecond + uint64_t(nanoseconds);
}

tSoftwareTimingEngine::tSoftwareTimingEngine(iTimeBase& timeBase, const Settings& settings)
    : m_timeBase(timeBase), m_start(timeBase.nanoseconds()),
      m_oscillatorRate(settings.nominalFrequency * (1 + settings.oscillatorError * kPartsPerMillion)),
      m_frequency(settings.nominalFrequency), m_anchorGlobal(settings.globalTime)
{}

uint64_t tSoftwareTimingEngine::LocalTime()
{
    const uint64_t elapsed = m_timeBase.nanoseconds() - m_start;
    const double seconds = double(elapsed / kNanosecondsPerSecond);
    const double fraction = double(elapsed % kNanosecondsPerSecond) / double(kNanosecondsPerSecond);
    return util::SaturatingCast<uint64_t>(std::floor(seconds * m_oscillatorRate + fraction * m_oscillatorRate));
}

uint64_t tSoftwareTimingEngine::GlobalTime(uint64_t local) const
{
    const double units = double(local - m_anchorLocal);
    return m_anchorGlobal + util::SaturatingCast<uint64_t>(units * double(kNanosecondsPerSecond) / m_frequency);
}

void tSoftwareTimingEngine::Anchor()
{
    const uint64_t local = LocalTime();
    m_anchorGlobal = GlobalTime(local);
    m_anchorLocal = local;
}

void tSoftwareTimingEngine::getLocalTime(uint64_t& local)
{
    const std::lock_guard guard(m_lock);
    local = LocalTime();
}

void tSoftwareTimingEngine::getGlobalTime(tWBusGlobalTime& global)
{
    const std::lock_guard guard(m_lock);
    global.nanoseconds = GlobalTime(LocalTime());
}

double tSoftwareTimingEngine::getFrequency()
{
    const std::lock_guard guard(m_lock);
    return m_frequency;
}

void tSoftwareTimingEngine::setFrequency(double frequency)
{
    if (!std::isfinite(frequency) || frequency <= 0)
        return;
    const std::lock_guard guard(m_lock);
    Anchor();
    m_frequency = frequency;
}

void tSoftwareTimingEngine::shiftGlobalTime(const int64_t* nanoseconds)
{
    if (!nanoseconds)
        return;
    const std::lock_guard guard(m_lock);
    Anchor();
    // Two's complement: adding the unsigned form of a negative shift moves the time back.
    m_anchorGlobal += uint64_t(*nanoseconds);
}

} // namespace nQVTimeSync
