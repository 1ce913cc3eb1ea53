// What the camera-head attributes need of a camera unit: the sensor's exposure grid and gain range, the frame
// timing, and the one way that settings reach the camera head.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <optional>

/// Camera-head times are in milliseconds and rates in frames per second; the EEPROM gives microseconds.
inline constexpr double kMillisecondsPerSecond = 1000.0;
inline constexpr double kMicrosecondsPerMillisecond = 1000.0;

/// Word 6 of the record, and the values of attribute 0x3FF601BB.
namespace LightingMode {
enum Enum : uint32_t
{
    Off = 0,
    Continuous = 1,
    Strobed = 2,
};
} // namespace LightingMode

namespace FrameTimingMode {
enum Enum : uint32_t
{
    FreeRunning = 0,
    FixedFrameRate = 1,
    Triggered = 2,
};
} // namespace FrameTimingMode

/// The frame period is counted in ticks of this clock.
inline constexpr double kZavennaFrameClockHz = 50'000'000.0;

class ZavennaLightingLimits;

class ZavennaAttributeOwner
{
public:
    /// Milliseconds of one exposure step, and the fixed part that every exposure adds.
    virtual double GetExposureIncrement() const = 0;
    virtual double GetExposureMinimum() const = 0;
    /// The quantised 2000 ms that the maximum attribute shows, and the quantised 60000 ms that is accepted.
    virtual double GetExposureMaximum() const = 0;
    virtual double GetExtendedExposureMaximum() const = 0;
    virtual uint32_t GetGainMaximum() const = 0;
    /// The sensor's full image and its area with the sync lines and columns; all zeros for an unknown camera head.
    virtual Rect GetMaxImageRect() const = 0;
    virtual Rect GetSyncRect() const = 0;
    /// The calibration that the board's EEPROM gives, added to every gain sent to the head.
    virtual uint32_t GetGainOffset() const = 0;
    virtual uint32_t GetFrameTimingMode() const = 0;
    /// Milliseconds that the sensor takes to read out an image, and the fastest frame rate, of the present scan and
    /// binning modes.
    virtual double GetScanModeReadoutTime() const = 0;
    virtual double GetScanModeMaxFrameRate() const = 0;
    /// The delay of the trigger that starts each buffer, where there is one and its delay is in milliseconds.
    virtual std::optional<double> GetBufferTriggerDelayMs() const = 0;
    virtual uint32_t CurrentToLightingLevel(double current) const = 0;
    virtual void ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t& status) = 0;
    virtual void SendSoftwareTrigger(int32_t& status) = 0;
    /// Whether the unit's acquisition-trigger list holds a software trigger.
    virtual bool HasSoftwareTrigger() const = 0;
    /// Whether the board has a lighting controller fitted (its lighting capability word).
    virtual bool HasLightingController(int32_t& status) const = 0;
    /// A 16-bit word of the board's EEPROM, big-endian there; 0xFFFF where it is blank.
    virtual uint16_t ReadEEPROMWord(uint32_t offset) const = 0;
    virtual ZavennaLightingLimits& GetLightingLimits() = 0;
    /// The record of `headName` from the interface's lighting file; an empty name selects the default limits.
    virtual void LoadLightingFile(const KPString& headName, int32_t& status) = 0;

protected:
    ~ZavennaAttributeOwner() = default;
};

/// Exposure steps of `exposure` ms: rounded to the nearest step, in the unsigned 32-bit range.
uint32_t ExposureSteps(double exposure, double increment);
/// The exposure that the head really makes of `exposure`.
double QuantiseExposure(double exposure, double increment, double minimum);
