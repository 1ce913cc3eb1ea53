// A unit's region of interest: checks a requested rectangle against the transfer hardware, widens one that is too
// narrow, and programs the accepted one into the device.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "vexa/shared/Rect.h"

#include <cstdint>

class VEXAAcqUnit;
class VEXAAcqUnitZavenna;

class ROI
{
public:
    explicit ROI(VEXAAcqUnit* unit) : m_unit(unit) {}
    virtual ~ROI() = default;
    ROI(const ROI&) = delete;
    ROI& operator=(const ROI&) = delete;

    virtual void Validate(const QVVEXAShared::Rect&, int32_t&) {}
    virtual void ConfigureBoard(VEXADeviceHandle, int32_t&) {}
    virtual void ConfigureAcquisition(VEXADeviceHandle, int32_t&) {}
    virtual void UnconfigureAcquisition(VEXADeviceHandle, int32_t&) {}
    virtual void UnconfigureBoard(VEXADeviceHandle, int32_t&) {}
    virtual void Unvalidate(int32_t&) {}
    /// The rectangle that the hardware would acquire for `rect`.
    virtual QVVEXAShared::Rect Evaluate(const QVVEXAShared::Rect& rect) const = 0;
    virtual void GetConfiguration(AcquisitionData&, int32_t&) const {}

    const QVVEXAShared::Rect& GetRect() const { return m_rect; }

protected:
    VEXAAcqUnit* m_unit;
    QVVEXAShared::Rect m_rect;
};

/// The window registers of a rectangle: lines, and 8-byte words of a line with the bytes to skip at either end.
struct TransferWindow
{
    uint32_t top = 0;
    uint32_t height = 0;
    uint32_t firstQword = 0;
    uint32_t qwordCount = 0;
    uint32_t leadingBytes = 0;
    uint32_t trailingBytes = 0;
};

class ThirdGenBasedROI : public ROI
{
public:
    /// The hardware's window fields are 24 bits wide, and their all-ones value is reserved.
    static constexpr uint32_t kMaxWindowField = 0xFFFFFE;

    ThirdGenBasedROI(VEXAAcqUnit* unit, int32_t& status);

    static TransferWindow ComputeTransferWindow(const QVVEXAShared::Rect& rect, uint32_t bytesPerPixel);

    void Validate(const QVVEXAShared::Rect& rect, int32_t& status) override;
    void ConfigureBoard(VEXADeviceHandle handle, int32_t& status) override;
    QVVEXAShared::Rect Evaluate(const QVVEXAShared::Rect& rect) const override;
};

/// A third-generation region in sensor coordinates: the board's EEPROM gives the sensor's offset.
class ZavennaBasedROI final : public ThirdGenBasedROI
{
public:
    /// EEPROM byte offsets of the two 16-bit offsets.
    static constexpr uint32_t kEepromOffsetX = 52;
    static constexpr uint32_t kEepromOffsetY = 54;

    ZavennaBasedROI(VEXAAcqUnitZavenna* unit, int32_t& status);

    void Validate(const QVVEXAShared::Rect& rect, int32_t& status) override;

    uint16_t OffsetX() const { return m_offsetX; }
    uint16_t OffsetY() const { return m_offsetY; }

private:
    uint16_t m_offsetX = 0;
    uint16_t m_offsetY = 0;
};
