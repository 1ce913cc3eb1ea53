#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>

namespace {

constexpr double kFullDutyPercent = 100.0;

} // namespace

QVVEXAShared::LightFileData ZavennaLightingLimits::BuildDefault(AcqUnitAttributeOwner& unit)
{
    int32_t own = 0;
    const double minimum = AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingHardwareLimit2, own);
    QVVEXAShared::LightFileData limits;
    limits.maxCurrentContinuous = minimum;
    limits.LightingCurvePoints[0] = {0.0, minimum};
    limits.PointCount = 1;
    return limits;
}

void ZavennaLightingLimits::Load(const QVVEXAShared::LightFileData& record, AcqUnitAttributeOwner& unit,
                                 int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t state = unit.GetExecutionState();
    if (state == ExecutionState::Running || state == ExecutionState::Paused)
        return vexa::SetError(status, kErrAcquisitionInProgress);

    QVVEXAShared::LightFileData copy = record;
    int32_t own = 0;
    if (copy.HasBinaryBlob())
        copy.ParseLightingCurve(own);
    if (vexa::Failed(own) || !copy.VerifyChecksum(own) || vexa::Failed(own))
        return vexa::SetError(status, kErrLightingFileInvalid);
    // The look-up of a current limit needs ascending strobe times; neither a caller's curve nor a decoded one has
    // to come sorted.
    std::stable_sort(copy.LightingCurvePoints, copy.LightingCurvePoints + copy.PointCount,
                     [](const auto& left, const auto& right) { return left.strobeTime < right.strobeTime; });

    if (state > ExecutionState::Initialized)
        unit.ChangeExecutionState(ExecutionState::Initialized, status);
    if (!vexa::Failed(status))
        m_limits = copy;
}

void ZavennaLightingLimits::Check(AcqUnitAttributeOwner& unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    const double minimum = AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingHardwareLimit2, status);
    if (vexa::Failed(status))
        return;
    if (m_limits.maxCurrentContinuous < minimum)
        return vexa::SetError(status, kErrLightingContinuousLimit);
    if (m_limits.maxDutyCycleStrobed < 0.0 || m_limits.maxDutyCycleStrobed > kFullDutyPercent)
        return vexa::SetError(status, kErrLightingDutyCycleRange);
    if (m_limits.algorithm != 0)
        return vexa::SetError(status, kErrLightingFileInvalid);
    const uint32_t count = QVVEXAShared::CurvePointsInUse(m_limits.PointCount);
    for (uint32_t k = 0; k < count; ++k) {
        if (m_limits.LightingCurvePoints[k].strobeTime < 0.0)
            return vexa::SetError(status, kErrLightingStrobeTimeRange);
        if (m_limits.LightingCurvePoints[k].current < minimum)
            return vexa::SetError(status, kErrLightingCurveCurrentRange);
    }
}

double ZavennaLightingLimits::GetLightingMaxCurrent(AcqUnitAttributeOwner& unit, int32_t& status)
{
    if (vexa::Failed(status))
        return 0.0;
    m_reason = LightingLimitReason::None;
    double limit = 0.0;
    double hardwareCap = 0.0;
    const uint32_t mode = AttributeManagers::ReadAttribute<uint32_t>(&unit, kAttrLightingMode, status);
    if (mode == LightingMode::Continuous) {
        limit = m_limits.maxCurrentContinuous;
        hardwareCap = AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingHardwareLimit0, status);
        m_reason = LightingLimitReason::LightingFile;
    } else if (mode == LightingMode::Strobed) {
        const double frameRate = AttributeManagers::ReadAttribute<double>(&unit, kAttrFrameRate, status);
        const double exposure = AttributeManagers::ReadAttribute<double>(&unit, kAttrExposure, status);
        const double rampUp = AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingRampUpDelay, status);
        const double onTime = exposure + rampUp;
        const double period = kMillisecondsPerSecond / frameRate;
        const double dutyPercent = std::clamp(onTime / period, 0.0, 1.0) * kFullDutyPercent;

        const double strobedMax = AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingHardwareLimit1, status);
        const double continuousMax =
            AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingHardwareLimit0, status);
        const double threshold = AttributeManagers::ReadAttribute<double>(&unit, kAttrLightingHardwareLimit3, status);
        // A straight line from the strobed maximum at the threshold to the continuous maximum at full duty; a
        // threshold of 100 % leaves no line, only its end.
        if (dutyPercent < threshold)
            hardwareCap = strobedMax;
        else if (threshold >= kFullDutyPercent)
            hardwareCap = continuousMax;
        else
            hardwareCap =
                strobedMax + (dutyPercent - threshold) * (continuousMax - strobedMax) / (kFullDutyPercent - threshold);

        const auto* begin = m_limits.LightingCurvePoints;
        const auto* end = begin + QVVEXAShared::CurvePointsInUse(m_limits.PointCount);
        if (m_limits.algorithm != 0) {
            vexa::SetError(status, kErrLightingFileInvalid);
        } else if (m_limits.maxDutyCycleStrobed < dutyPercent) {
            limit = m_limits.maxCurrentContinuous;
            m_reason = LightingLimitReason::DutyCycle;
        } else {
            const auto* next = std::lower_bound(begin, end, onTime,
                                                [](const auto& point, double time) { return point.strobeTime < time; });
            if (next == end) {
                limit = m_limits.maxCurrentContinuous;
                m_reason = LightingLimitReason::BeyondCurve;
            } else if (next == begin) {
                limit = next->current;
                m_reason = LightingLimitReason::LightingFile;
            } else {
                const auto* previous = next - 1;
                limit = previous->current + (onTime - previous->strobeTime) * (next->current - previous->current) /
                                                (next->strobeTime - previous->strobeTime);
                m_reason = LightingLimitReason::LightingFile;
            }
        }
    }
    if (hardwareCap >= limit)
        return limit;
    m_reason = LightingLimitReason::Hardware;
    return hardwareCap;
}
