// An acquisition trigger: one signal line of the board tied to one action of an acquisition unit, optionally after a
// delay. It checks itself when the unit is validated, routes its line on the board's trigger map when the unit
// configures the board, and describes itself to the kernel side in one record of the acquisition data.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/TriggerDrive/SignalTypes.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

/// The unit of a trigger's delay.
namespace TriggerDelayUnits {
enum Enum : uint32_t
{
    EncoderCounts = Timebase::EncoderCounts,
    Milliseconds = Timebase::Milliseconds,
};
} // namespace TriggerDelayUnits

/// The kernel's record of one trigger: nine words in the processor's byte order.
using AcquisitionTriggerConfig = TriggerConfiguration;
static_assert(sizeof(AcquisitionTriggerConfig) == 36, "the trigger block holds 36 bytes per trigger");

/// Where the kernel side takes a trigger's delay from (word 8 of the record).
namespace TriggerDelaySource {
inline constexpr uint32_t kTimer = 2;
inline constexpr uint32_t kEncoder = 4;
} // namespace TriggerDelaySource

/// Ticks of the 50 MHz timebase in one millisecond.
inline constexpr double kTriggerDelayTicksPerMs = 50000.0;

/// Bits of the board's capability word (board attribute 0x3FF60574).
namespace BoardCapability {
inline constexpr uint32_t kTriggerDelay = 0x1;
inline constexpr uint32_t kEncoder = 0x2;
inline constexpr uint32_t kSoftwareTrigger = 0x4;
} // namespace BoardCapability

class AcquisitionTrigger
{
public:
    explicit AcquisitionTrigger(TriggerUnitHost* unit) : m_acqUnit(unit) {}
    virtual ~AcquisitionTrigger() = default;

    /// A copy of the same class with every field, or null: at once when the status holds an error, 0xBFF60003 when
    /// memory is short. The caller owns the copy.
    virtual AcquisitionTrigger* Clone(int32_t& status) const = 0;
    virtual AcquisitionTriggerConfig GetConfiguration(int32_t& status) const = 0;
    /// The checks common to every family; the families call this first.
    virtual void Validate(int32_t& status) = 0;
    virtual void Unvalidate(int32_t& status) = 0;
    virtual void ConfigureBoard(VEXADeviceHandle device, int32_t& status) = 0;
    virtual void UnconfigureBoard(VEXADeviceHandle device, int32_t& status) = 0;

    uint32_t GetType() const { return m_type; }
    uint32_t GetNumber() const { return m_number; }
    uint32_t GetAction() const { return m_action; }
    uint32_t GetPolarity() const { return m_polarity; }
    double GetDelay() const { return m_delay; }
    uint32_t GetDelayUnits() const { return m_delayUnits; }

    /// The trigger list sets a new trigger's fields before the trigger takes part in validation.
    void Set(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity, uint32_t delayUnits, double delay);

protected:
    AcquisitionTrigger(const AcquisitionTrigger&) = default;
    AcquisitionTrigger& operator=(const AcquisitionTrigger&) = delete;

    TriggerUnitHost* m_acqUnit;
    uint32_t m_type = TriggerPinType::ExternalTrigger;
    uint32_t m_number = 0;
    uint32_t m_action = TriggerAction::None;
    uint32_t m_polarity = Polarity::ActiveHigh;
    double m_delay = 0.0;
    uint32_t m_delayUnits = TriggerDelayUnits::Milliseconds;
};

/// The common rules of the third-generation boards, and the base of the Zavenna family's triggers.
class AcquisitionTriggerThirdGen : public AcquisitionTrigger
{
public:
    explicit AcquisitionTriggerThirdGen(TriggerUnitHost* unit) : AcquisitionTrigger(unit) {}
    /// A trigger deleted while configured releases its special output; one deleted while validated is unvalidated.
    ~AcquisitionTriggerThirdGen() override;

    AcquisitionTrigger* Clone(int32_t& status) const override;
    AcquisitionTriggerConfig GetConfiguration(int32_t& status) const override;
    void Validate(int32_t& status) override;
    void Unvalidate(int32_t& status) override;
    void ConfigureBoard(VEXADeviceHandle device, int32_t& status) override;
    /// Runs whatever the status holds; the release itself runs with a status of its own that is then merged.
    void UnconfigureBoard(VEXADeviceHandle device, int32_t& status) override;

    /// The special output of the trigger map that an action drives.
    uint32_t ConvertTrigActionToSpecialOut(uint32_t action) const;

    bool IsConfigured() const { return m_isConfigured; }
    bool IsValidated() const { return m_isValidated; }
    VEXADeviceHandle GetConfiguredDevice() const { return m_configuredDevice; }

protected:
    AcquisitionTriggerThirdGen(const AcquisitionTriggerThirdGen&) = default;

    /// The special output of this trigger's action; a Buffer trigger has its own when unit attribute 0x3FF600C4 is
    /// set.
    uint32_t DestinationNumber(int32_t& status) const;
    /// Records the configuration's outcome from the status.
    void NoteConfigured(VEXADeviceHandle device, int32_t status);
    /// Frees a special output of the trigger map with a status of its own, merged into `status`.
    void ReleaseSpecialOut(VEXADeviceHandle device, uint32_t destination, int32_t& status);

    VEXADeviceHandle m_configuredDevice{0};
    bool m_isConfigured = false;
    bool m_isValidated = false;
};

/// The triggers of the Zavenna family: only Buffer triggers, on an isolated input or in software.
class AcquisitionTriggerZavenna : public AcquisitionTriggerThirdGen
{
public:
    explicit AcquisitionTriggerZavenna(TriggerUnitHost* unit) : AcquisitionTriggerThirdGen(unit) {}
    ~AcquisitionTriggerZavenna() override;

    AcquisitionTrigger* Clone(int32_t& status) const override;
    void Validate(int32_t& status) override;
    void ConfigureBoard(VEXADeviceHandle device, int32_t& status) override;
    void UnconfigureBoard(VEXADeviceHandle device, int32_t& status) override;

protected:
    AcquisitionTriggerZavenna(const AcquisitionTriggerZavenna&) = default;
};
