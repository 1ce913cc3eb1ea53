#include "vexa/source/User/Board/ROI.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Board/VEXAAcqUnitZavenna.h"

#include "vexa/VexaAttributes.h"

namespace {

/// An erased EEPROM word.
constexpr uint16_t kBlankEeprom = 0xFFFF;
constexpr uint32_t kQwordBytes = 8;

} // namespace

ThirdGenBasedROI::ThirdGenBasedROI(VEXAAcqUnit* unit, int32_t&) : ROI(unit) {}

TransferWindow ThirdGenBasedROI::ComputeTransferWindow(const QVVEXAShared::Rect& rect, uint32_t bytesPerPixel)
{
    const uint32_t startByte = static_cast<uint32_t>(rect.left) * bytesPerPixel;
    const uint32_t endByte = startByte + static_cast<uint32_t>(rect.width) * bytesPerPixel - 1;
    TransferWindow window;
    window.top = static_cast<uint32_t>(rect.top);
    window.height = static_cast<uint32_t>(rect.height);
    window.firstQword = startByte / kQwordBytes;
    window.qwordCount = endByte / kQwordBytes - window.firstQword + 1;
    window.leadingBytes = startByte % kQwordBytes;
    window.trailingBytes = kQwordBytes - 1 - endByte % kQwordBytes;
    return window;
}

void ThirdGenBasedROI::Validate(const QVVEXAShared::Rect& rect, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t bytesPerPixel = m_unit->GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    if (vexa::Failed(status))
        return;
    const TransferWindow window = ComputeTransferWindow(rect, bytesPerPixel);
    if (window.top > kMaxWindowField || window.height > kMaxWindowField || window.firstQword > kMaxWindowField ||
        window.qwordCount > kMaxWindowField)
        return vexa::SetError(status, kErrRegionOutOfRange);
    m_rect = QVVEXAShared::Rect(rect.left, rect.top, rect.width, rect.height);
}

void ThirdGenBasedROI::ConfigureBoard(VEXADeviceHandle handle, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t bytesPerPixel = m_unit->GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    const TransferWindow w = ComputeTransferWindow(m_rect, bytesPerPixel);
    Kernel::ConfigureThirdGenBasedROI(handle, m_unit->GetNumber(), w.top, w.height, w.firstQword, w.qwordCount,
                                      w.leadingBytes, w.trailingBytes, status);
}

QVVEXAShared::Rect ThirdGenBasedROI::Evaluate(const QVVEXAShared::Rect& rect) const
{
    int32_t own = 0;
    const uint32_t minimum = m_unit->GetAttributeValue<uint32_t>(kAttrMinTransferWidthBytes, own);
    own = 0;
    const uint32_t bytesPerPixel = m_unit->GetAttributeValue<uint32_t>(kAttrBytesPerPixel, own);
    if (bytesPerPixel == 0 || static_cast<uint64_t>(static_cast<uint32_t>(rect.width)) * bytesPerPixel >= minimum)
        return rect;
    return QVVEXAShared::Rect(rect.left, rect.top, static_cast<int32_t>(minimum / bytesPerPixel), rect.height);
}

ZavennaBasedROI::ZavennaBasedROI(VEXAAcqUnitZavenna* unit, int32_t& status) : ThirdGenBasedROI(unit, status)
{
    const uint16_t x = unit->ReadEEPROMWord(kEepromOffsetX);
    const uint16_t y = unit->ReadEEPROMWord(kEepromOffsetY);
    m_offsetX = x == kBlankEeprom ? 0 : x;
    m_offsetY = y == kBlankEeprom ? 0 : y;
    const uint32_t alignment = unit->GetAttributeValue<uint32_t>(kAttrTransferWindowAlignment, status);
    const uint32_t bytesPerPixel = unit->GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    const uint32_t step = bytesPerPixel == 0 ? 0 : alignment / bytesPerPixel;
    if (step == 0)
        return;
    const uint32_t remainder = m_offsetX % step;
    const uint32_t down = m_offsetX - remainder;
    m_offsetX = static_cast<uint16_t>(remainder > step / 2 ? down + step : down);
}

void ZavennaBasedROI::Validate(const QVVEXAShared::Rect& rect, int32_t& status)
{
    const QVVEXAShared::Rect sensor(static_cast<int32_t>(static_cast<uint32_t>(rect.left) + m_offsetX),
                                    static_cast<int32_t>(static_cast<uint32_t>(rect.top) + m_offsetY), rect.width,
                                    rect.height);
    ThirdGenBasedROI::Validate(sensor, status);
}
