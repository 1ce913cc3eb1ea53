#include "vexa/source/User/Board/PublicId.h"

namespace {

uint32_t watermark = 0;

// Constant-initialised and with nothing to destroy, so it is there for every board whatever the order of start-up.
constinit std::mutex watermarkMutex;

std::mutex& publicIdWatermarkMutex()
{
    return watermarkMutex;
}

} // namespace

PublicId::PublicId() : m_low(1), m_high(1)
{
    std::lock_guard guard(publicIdWatermarkMutex());
    watermark = watermark == PublicIdBits::kCounterMask ? 0 : watermark + 1;
    m_counter = watermark;
}

PublicId::PublicId(uint32_t packed)
    : m_low(packed & PublicIdBits::kLowFlag),
      m_counter((packed >> PublicIdBits::kCounterShift) & PublicIdBits::kCounterMask),
      m_high(packed >> PublicIdBits::kHighFlagShift)
{}

uint32_t PublicId::Pack(uint32_t unit, bool session) const
{
    return m_high << PublicIdBits::kHighFlagShift | m_counter << PublicIdBits::kCounterShift |
           unit << PublicIdBits::kUnitShift | (session ? PublicIdBits::kSession : 0) | m_low;
}

uint32_t PublicId::Watermark()
{
    std::lock_guard guard(publicIdWatermarkMutex());
    return watermark;
}

void PublicId::SetWatermarkForTest(uint32_t value)
{
    std::lock_guard guard(publicIdWatermarkMutex());
    watermark = value & PublicIdBits::kCounterMask;
}
