/*
 * Converts between a raw 32-bit setting and its display number, and writes the attribute as a text
 * block. A new display value is rounded to the precision, converted back to raw and checked
 * against limits and step before it replaces the current value; reads go the other way through
 * ToFormattedValue. Both directions depend on one order flag, which the first call of SetOffset or
 * SetMultiplier settles, so the order of those two calls matters while an attribute is being
 * filled in.
 */
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/VexaStatus.h"

#include "platform/util/SaturatingCast.h"

#include <cmath>
#include <limits>
#include <new>

CameraAttributeNumeric::CameraAttributeNumeric(AcqUnitAttributeOwner* unit, const char* name, int32_t& status)
    : CameraAttribute(unit, name, status), m_units("")
{
    // KPString reports a failed allocation through failed(), so the constructor has to pass it on
    // in status.
    if (m_units.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

CameraAttributeNumeric::CameraAttributeNumeric(AcqUnitAttributeOwner* unit, const CameraAttributeNumeric& other,
                                               int32_t& status)
    : CameraAttribute(unit, other, status), m_current(other.m_current), m_default(other.m_default), m_min(other.m_min),
      m_max(other.m_max), m_increment(other.m_increment), m_precision(other.m_precision),
      m_multiplier(other.m_multiplier), m_offset(other.m_offset), m_offsetFirst(other.m_offsetFirst),
      m_orderFixed(other.m_orderFixed), m_units(other.m_units)
{
    if (m_units.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

CameraAttributeNumeric* CameraAttributeNumeric::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    SyncLock hold(m_lock);
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) CameraAttributeNumeric(unit, *this, status); });
}

double CameraAttributeNumeric::ToFormattedValue(int32_t raw) const
{
    const double value = raw;
    if (m_offsetFirst)
        return (value + m_offset) * m_multiplier;
    // With raw 10, multiplier 0.5 and offset 2 this gives 7, while the offset-first branch gives
    // 6. The fused form rounds once instead of twice.
    return std::fma(value, m_multiplier, m_offset);
}

double CameraAttributeNumeric::NearestRaw(double display) const
{
    const double raw = m_offsetFirst ? display / m_multiplier - m_offset : (display - m_offset) / m_multiplier;
    // Halves round upward, so 2.5 becomes 3 and -2.5 becomes -2. A zero multiplier makes the
    // quotient infinite or NaN, which SetCurrentFromDisplay tests for.
    return std::floor(raw + 0.5);
}

int32_t CameraAttributeNumeric::FromFormattedValue(double display) const
{
    return util::SaturatingCast<int32_t>(NearestRaw(display));
}

bool CameraAttributeNumeric::IsValidValue(int32_t raw) const
{
    // Both limits are inclusive. The remainder is taken in 64 bits because the increment is
    // unsigned: in 32 bits -10 would turn into 4294967286, which is no multiple of 10.
    if (raw < m_min || raw > m_max)
        return false;
    // The step counts from zero in both directions: -10 is a multiple of 10.
    return m_increment == 0 || int64_t{raw} % int64_t{m_increment} == 0;
}

bool CameraAttributeNumeric::SetCurrentFromDisplay(int32_t& status, double display)
{
    const double scale = std::pow(10.0, static_cast<double>(m_precision));
    // With precision 2, 1.236 scales to 123.6, the added half gives 124.1, and the floor 124
    // becomes 1.24 again.
    const double steps = std::floor(std::fma(display, scale, 0.5));
    const double rounded = steps * std::pow(10.0, -static_cast<double>(m_precision));
    const double nearest = NearestRaw(rounded);
    // Only a number that a 32-bit raw value holds exactly is converted; anything else is out of range.
    const bool representable = m_multiplier != 0.0 && std::isfinite(nearest) &&
                               nearest >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
                               nearest <= static_cast<double>(std::numeric_limits<int32_t>::max());
    // The cast runs before the check, so it has to cope with infinity and NaN; the saturated
    // result is dropped when representable is false.
    const int32_t value = util::SaturatingCast<int32_t>(nearest);
    if (!representable || !IsValidValue(value)) {
        vexa::SetError(status, kErrCameraAttributeRange);
        return false;
    }
    m_current = value;
    return true;
}

void CameraAttributeNumeric::SetOffset(double offset)
{
    // SetOffset(5) then SetMultiplier(2) shows raw 10 as 30; the reverse order shows 25. Once the
    // order is fixed, either setter changes its number only.
    if (!m_orderFixed) {
        m_offsetFirst = true;
        m_orderFixed = true;
    }
    m_offset = offset;
}

void CameraAttributeNumeric::SetMultiplier(double multiplier)
{
    if (!m_orderFixed) {
        m_offsetFirst = false;
        m_orderFixed = true;
    }
    m_multiplier = multiplier;
}

void CameraAttributeNumeric::SetUnits(const char* units, int32_t& status)
{
    // Building the copy first keeps the old units when the text cannot be allocated.
    KPString next(units != nullptr ? units : "");
    if (next.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    m_units = next;
    if (m_units.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

double CameraAttributeNumeric::GetFormattedValue(int32_t&) const
{
    return GetFormattedCurrent();
}

uint32_t CameraAttributeNumeric::GetRawValue(int32_t&) const
{
    // A negative value comes out as its two's complement pattern: -1 reads as 0xFFFFFFFF.
    return static_cast<uint32_t>(m_current);
}

void CameraAttributeNumeric::PrintHeader(FILE* file, uint32_t& level) const
{
    SyncLock hold(m_lock);
    const uint32_t at = level;
    const auto line = [&](uint32_t depth) { PrintIndent(file, at + depth); };
    const auto multiplier = [&] {
        line(3);
        std::fprintf(file, "Multiplier (%s)\n", CameraFileReal(m_multiplier).c_str());
    };
    const auto offset = [&] {
        line(3);
        std::fprintf(file, "Offset (%s)\n", CameraFileReal(m_offset).c_str());
    };
    line(0);
    PrintTextStatement(file, "Attribute", GetName());
    std::fprintf(file, " {\n");
    line(1);
    std::fprintf(file, "Value (Integer) {\n");
    line(2);
    std::fprintf(file, "Min (%ld)\n", static_cast<long>(m_min));
    line(2);
    std::fprintf(file, "Max (%ld)\n", static_cast<long>(m_max));
    line(2);
    std::fprintf(file, "Increment (%ld)\n", static_cast<long>(static_cast<int32_t>(m_increment)));
    line(2);
    std::fprintf(file, "Display {\n");
    // The two lines are printed in conversion order, which is how the block shows whether the
    // offset comes first.
    if (m_offsetFirst) {
        offset();
        multiplier();
    } else {
        multiplier();
        offset();
    }
    line(3);
    std::fprintf(file, "Precision (%lu)\n", static_cast<unsigned long>(m_precision));
    line(3);
    PrintTextStatement(file, "Units", GetUnits());
    std::fprintf(file, "\n");
    line(2);
    std::fprintf(file, "}\n");
    line(2);
    std::fprintf(file, "Default (%ld)\n", static_cast<long>(m_default));
    line(2);
    std::fprintf(file, "Current (%ld)\n", static_cast<long>(m_current));
    PrintActions(file, at + 2);
    line(1);
    std::fprintf(file, "}\n");
    line(0);
    std::fprintf(file, "}\n");
}

// PrintHeader has already closed both braces, so nothing is left to write.
void CameraAttributeNumeric::PrintFooter(FILE*, uint32_t&) const {}
