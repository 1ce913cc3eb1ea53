// The identity of a board that callers see in every interface and session id, and the packed forms of those ids.
#pragma once

#include <cstdint>
#include <mutex>

/// Bits of a packed interface or session id.
namespace PublicIdBits {
inline constexpr uint32_t kLowFlag = 0x1;
inline constexpr uint32_t kSession = 0x2;
inline constexpr uint32_t kUnitShift = 2;
inline constexpr uint32_t kUnitMask = 0x3F;
inline constexpr uint32_t kCounterShift = 8;
inline constexpr uint32_t kCounterMask = 0x7FFFFF;
inline constexpr uint32_t kHighFlagShift = 31;
} // namespace PublicIdBits

class PublicId
{
public:
    /// Issues a new id: both flags set, the next counter.
    PublicId();
    /// Unpacks flags and counter of an interface or session id.
    explicit PublicId(uint32_t packed);
    PublicId(const PublicId&) = default;
    PublicId& operator=(const PublicId&) = default;

    uint32_t LowFlag() const { return m_low; }
    uint32_t Counter() const { return m_counter; }
    uint32_t HighFlag() const { return m_high; }

    /// The interface id of unit `unit`; with `session` the session id.
    uint32_t Pack(uint32_t unit, bool session) const;

    /// Ids issued so far this load, wrapping after 0x7FFFFF; for checks.
    static uint32_t Watermark();
    static void SetWatermarkForTest(uint32_t value);

private:
    uint32_t m_low = 0;
    uint32_t m_counter = 0;
    uint32_t m_high = 0;
};

/// The unit number that an interface or session id names.
inline uint32_t UnitOfPublicId(uint32_t packed)
{
    return (packed >> PublicIdBits::kUnitShift) & PublicIdBits::kUnitMask;
}
