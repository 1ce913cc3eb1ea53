/*
 * Turns a stored or attribute-driven frequency into a write of the board's internal clock
 * attribute. The flags choose the source, and Initialize resolves it only when the step runs, so a
 * bound action follows the owner's value at that moment. Print writes the same choice as one of
 * three statements.
 */
#include "vexa/source/User/CameraAttributes/CameraActionClock.h"

#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/VexaAttributes.h"

#include <new>

CameraAction* CameraActionClock::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    auto* copy = new (std::nothrow) CameraActionClock(unit, *this);
    if (copy == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return copy;
}

void CameraActionClock::Print(FILE* file, uint32_t level) const
{
    PrintIndent(file, level);
    std::fprintf(file, "Action (Clock) {\n");
    PrintIndent(file, level + 1);
    if (!m_useBoundAttribute)
        std::fprintf(file, "Frequency (%s)\n", CameraFileReal(m_frequency).c_str());
    else if (m_useFormattedValue)
        std::fprintf(file, "FloatValueFrequency\n");
    else
        std::fprintf(file, "ValueFrequency\n");
    PrintIndent(file, level);
    std::fprintf(file, "}\n");
}

// Binding looks at m_owner, so the action must already be in its list; unbinding needs no owner
// and cannot fail.
void CameraActionClock::UseBoundAttribute(bool use, int32_t& status)
{
    if (!use) {
        m_useBoundAttribute = false;
        return;
    }
    if (dynamic_cast<CameraAttributeNumeric*>(m_owner) == nullptr)
        return vexa::SetError(status, kErrFileFormat);
    m_useBoundAttribute = true;
}

void CameraActionClock::Initialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The fixed frequency is kept when a bound action has no numeric owner, as in a clone not yet
    // put in a list. With 1000.0 stored and an owner whose raw value is 40, a bound action writes
    // 40.0.
    double frequency = m_frequency;
    if (m_useBoundAttribute) {
        if (const auto* owner = dynamic_cast<const CameraAttributeNumeric*>(m_owner))
            frequency = m_useFormattedValue ? owner->GetFormattedCurrent() : static_cast<double>(owner->GetCurrent());
    }
    SetCameraTarget<double>(BoardAttributes(m_unit), kAttrInternalClockFrequency, frequency, status);
}
