#include "nQVTimeSync/nSntp/SyncAlgorithm.h"

#include "nQVTimeSync/nSntp/SntpTrace.h"

#include <cmath>

namespace nQVTimeSync::nSntp {
namespace {

constexpr double kNanosecondsPerSecond = 1e9;

uint32_t High(uint64_t value)
{
    return uint32_t(value >> 32);
}

uint32_t Low(uint64_t value)
{
    return uint32_t(value);
}

/// The middle of two times, each sum taken modulo 2^64.
uint64_t Middle(uint64_t first, uint64_t second)
{
    return (first + second) >> 1;
}

uint64_t LocalMiddle(const tSntpSample& sample)
{
    return Middle(sample.localSend, sample.localReceive);
}

uint64_t ServerMiddle(const tSntpSample& sample)
{
    return Middle(sample.serverReceive, sample.serverTransmit);
}

/// The weight of a sample: one over its round trip squared.
double Weight(const tSntpSample& sample)
{
    const double roundTrip = double(sample.localReceive - sample.localSend);
    return 1 / (roundTrip * roundTrip);
}

} // namespace

tSyncAlgorithm::tSyncAlgorithm()
{
    sntpTrace(kTraceEntry, "tSyncAlgorithm::tSyncAlgorithm\n");
}

tSyncAlgorithm::~tSyncAlgorithm()
{
    sntpTrace(kTraceEntry, "tSyncAlgorithm::~tSyncAlgorithm\n");
}

void tSyncAlgorithm::start(iWBusTimingEngine* engine)
{
    sntpTrace(kTraceEntry, "tSyncAlgorithm::start(%p)\n", static_cast<void*>(engine));
    m_engine = engine;
    m_samples.clear();
    m_shiftPending = true;
    const double frequency = m_engine->getFrequency();
    m_targetFrequency = frequency;
    m_maxFrequencyAdjustment = frequency / kFrequencyPerStep;
    sntpTrace(kTraceDetail, "m_maxFrequencyAdjustment = %f\n", m_maxFrequencyAdjustment);
}

void tSyncAlgorithm::stop()
{
    sntpTrace(kTraceEntry, "tSyncAlgorithm::stop\n");
    m_engine = nullptr;
}

void tSyncAlgorithm::update(const tSntpSample& sample)
{
    sntpTrace(kTraceEntry, "tSyncAlgorithm::update\n");
    sntpTrace(kTraceDetail, "t: %08x%08x, %08x%08x, %08x%08x, %08x%08x\n", High(sample.localSend),
              Low(sample.localSend), High(sample.serverReceive), Low(sample.serverReceive), High(sample.serverTransmit),
              Low(sample.serverTransmit), High(sample.localReceive), Low(sample.localReceive));

    if (m_shiftPending) {
        // The NTP clock offset, measured on the engine's global time.
        const int64_t offset = int64_t(ServerMiddle(sample) - Middle(sample.globalSend, sample.globalReceive));
        sntpTrace(kTraceDetail, "Shifting global time by %08x%08x\n", High(uint64_t(offset)), Low(uint64_t(offset)));
        m_engine->shiftGlobalTime(&offset);
        m_shiftPending = false;
    }

    if (m_samples.size() >= kMaxSamples)
        m_samples.pop_front();
    m_samples.push_back(sample);
    if (m_samples.size() > kMinSamplesForEstimate)
        Estimate(m_samples.front(), m_samples.back());
}

// The weighted least-squares slope of server over local mid-time through the two ends of the window, the oldest at
// the origin, with weights of one over the round trip squared.
void tSyncAlgorithm::Estimate(const tSntpSample& oldest, const tSntpSample& newest)
{
    // A server whose time stands still or steps back within the window, or a local clock that does, measures no
    // rate: steering towards it would drive the clock to an absurd frequency.
    const int64_t localSpan = int64_t(LocalMiddle(newest) - LocalMiddle(oldest));
    const int64_t serverSpan = int64_t(ServerMiddle(newest) - ServerMiddle(oldest));
    if (localSpan <= 0 || serverSpan <= 0)
        return;
    const double dL = double(localSpan);
    const double dS = double(serverSpan);

    const double wN = Weight(newest);
    const double x = wN * dL;
    const double y = wN * dS;
    const double sxx = wN * (dL * dL);
    const double sxy = wN * (dL * dS);
    const double w = wN + Weight(oldest);
    const double slope = (x * y - w * sxy) / (x * x - w * sxx);
    const double estimate = kNanosecondsPerSecond / slope;
    if (std::isfinite(estimate) && estimate > 0)
        m_targetFrequency = estimate;
}

void tSyncAlgorithm::adjust()
{
    sntpTrace(kTraceEntry, "tSyncAlgorithm::adjust\n");
    if (m_samples.size() <= kMinSamplesForEstimate)
        return;
    const double current = m_engine->getFrequency();
    const double difference = current - m_targetFrequency;
    if (!(std::fabs(difference) > kFrequencyTolerance))
        return;
    double step = std::fabs(difference) < m_maxFrequencyAdjustment ? std::fabs(difference) : m_maxFrequencyAdjustment;
    if (difference < 0)
        step = -step;
    const double frequency = current - step;
    sntpTrace(kTraceDetail, "Target Frequency = %f\n", m_targetFrequency);
    sntpTrace(kTraceDetail, "Updating frequency to %f, adjustment = %.18g\n", frequency, step);
    m_engine->setFrequency(frequency);
}

} // namespace nQVTimeSync::nSntp
