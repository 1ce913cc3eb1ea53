/*
 * Checks a unit's trigger settings and routes the trigger line to a special output of the board.
 * Set stores the settings, Validate judges them, ConfigureBoard claims the output and
 * NoteConfigured remembers the device, so that UnconfigureBoard or the destructor can release it.
 * The output is not stored but worked out again from the action and a unit attribute at release,
 * so neither may change while the trigger is configured. The Zavenna variant handles Buffer and
 * software triggers itself and leaves the others to the third-generation code.
 */
#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/TriggerDrive/MapAttributes.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "platform/util/SaturatingCast.h"

#include "vexa/VexaAttributes.h"

#include <cmath>
#include <iterator>
#include <new>

namespace {

// The special output of the trigger map that each action drives, by action 0 to 4.
constexpr uint32_t outOptions[] = {14, 0, 1, 1, 2};
// A Buffer trigger of a unit with its own Buffer output (unit attribute 0x3FF600C4 set) drives this one.
constexpr uint32_t kOwnBufferSpecialOut = 3;
// The Zavenna family's capture input from an isolated input.
constexpr uint32_t kZavennaBufferSpecialOut = 11;

// The route source of a trigger line, by pin type 0 to 3. Pin type 2 has no lines on these boards, so its source
// is never routed.
constexpr ThirdGenTriggerSourceType::Enum kCameraControlSource = static_cast<ThirdGenTriggerSourceType::Enum>(10);
constexpr ThirdGenTriggerSourceType::Enum sourceTypes[] = {
    ThirdGenTriggerSourceType::ExternalTrigger,
    ThirdGenTriggerSourceType::Qlnk,
    kCameraControlSource,
    ThirdGenTriggerSourceType::IsoInput,
};

// The most a delay count holds.
constexpr double kDelayCountLimit = 4294967295.0;

/// The delay in ticks of the 50 MHz timebase, or in encoder counts.
double DelayCount(double delay, uint32_t delayUnits)
{
    // Units other than encoder counts are taken as milliseconds: 2.5 ms at 50 MHz gives 125000
    // ticks.
    return delayUnits == TriggerDelayUnits::EncoderCounts ? delay : delay * kTriggerDelayTicksPerMs;
}

/// A delay that a camera file or a remote tool could give, but no counter can hold.
bool IsDelayRepresentable(double delay, uint32_t delayUnits)
{
    // NaN and infinity are turned away first, as neither has a meaningful count to compare with
    // the limit.
    if (!std::isfinite(delay) || delay < 0.0)
        return false;
    // The fraction is dropped before comparing, so 4294967295.9 encoder counts still pass while
    // 4294967296 do not. In milliseconds the limit lies near 85899.3.
    return std::floor(DelayCount(delay, delayUnits)) <= kDelayCountLimit;
}

bool IsEncoderAvailable(TriggerUnitHost& unit)
{
    // A board without an encoder manager counts as having no encoder available.
    EncoderManager* encoder = unit.GetTriggerBoard().GetEncoderManager();
    return encoder != nullptr && encoder->IsEncoderAvailable(unit.GetUnitNumber());
}

AcquisitionTrigger* CloneResult(AcquisitionTrigger* copy, int32_t& status)
{
    // The clones allocate with nothrow, so a null copy means that memory ran out and becomes a
    // status here.
    if (copy == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return copy;
}

} // namespace

void AcquisitionTrigger::Set(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity, uint32_t delayUnits,
                             double delay)
{
    // Nothing is checked here; unsuitable values are found by Validate.
    m_type = type;
    m_number = number;
    m_action = action;
    m_polarity = polarity;
    m_delayUnits = delayUnits;
    m_delay = delay;
}

void AcquisitionTrigger::Validate(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    TriggerBoardHost& board = m_acqUnit->GetTriggerBoard();
    const uint32_t capabilities = ReadMapAttribute<uint32_t>(board.GetAttributeMap(), kAttrBoardCapabilities, status);
    if (vexa::Failed(status))
        return;

    // A software trigger has no pin to look up, so a capability bit of the board decides instead;
    // both refusals give the same error.
    if (m_type != TriggerPinType::Software) {
        if (!board.IsPinValid(static_cast<TriggerPinType::Enum>(m_type), m_number))
            return vexa::SetError(status, kErrBadTriggerLine);
    } else if ((capabilities & BoardCapability::kSoftwareTrigger) == 0) {
        return vexa::SetError(status, kErrBadTriggerLine);
    }

    // Without a delay its units do not matter, so neither the delay capability nor the encoder is
    // asked for.
    if (m_delay == 0.0)
        return;
    if (!IsDelayRepresentable(m_delay, m_delayUnits))
        return vexa::SetError(status, kErrTriggerDelayNotSupported);
    if ((capabilities & BoardCapability::kTriggerDelay) == 0)
        return vexa::SetError(status, kErrTriggerDelayNotSupported);
    if (m_delayUnits == TriggerDelayUnits::EncoderCounts && !IsEncoderAvailable(*m_acqUnit))
        vexa::SetError(status, kErrEncoderUnavailable);
}

AcquisitionTriggerThirdGen::~AcquisitionTriggerThirdGen()
{
    // The flag is already clear when a derived destructor has released its own route, so nothing
    // is released twice.
    if (m_isConfigured) {
        int32_t own = 0;
        AcquisitionTriggerThirdGen::UnconfigureBoard(m_configuredDevice, own);
    }
    if (m_isValidated) {
        int32_t own = 0;
        AcquisitionTriggerThirdGen::Unvalidate(own);
    }
}

AcquisitionTrigger* AcquisitionTriggerThirdGen::Clone(int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    return CloneResult(new (std::nothrow) AcquisitionTriggerThirdGen(*this), status);
}

AcquisitionTriggerConfig AcquisitionTriggerThirdGen::GetConfiguration(int32_t&) const
{
    AcquisitionTriggerConfig config;
    config.type = m_type;
    config.number = m_number;
    config.polarity = m_polarity;
    config.action = m_action;
    // Not every unit table has this attribute; a trigger record then carries 0.
    config.actionParameter = ReadMapAttributeOr<uint32_t>(m_acqUnit->GetAttributeMap(), kAttrTriggerConfigWord6, 0);
    // The record carries ticks or encoder counts, not milliseconds. A count too large for 32 bits
    // is clamped, since this can be called on settings that Validate has not accepted.
    config.delay = util::SaturatingCast<uint32_t>(DelayCount(m_delay, m_delayUnits));
    // A zero delay is reported with the timer as its source, whatever units were set.
    config.delayUnit = config.delay != 0 && m_delayUnits != TriggerDelayUnits::Milliseconds
                           ? TriggerDelaySource::kEncoder
                           : TriggerDelaySource::kTimer;
    return config;
}

void AcquisitionTriggerThirdGen::Validate(int32_t& status)
{
    AcquisitionTrigger::Validate(status);
    if (vexa::Failed(status))
        return;
    // An end-of-acquisition trigger is accepted only when the unit's scan type is 0.
    if (m_action == TriggerAction::EndOfAcquisition &&
        ReadMapAttribute<uint32_t>(m_acqUnit->GetAttributeMap(), kAttrScanType, status) != 0)
        return vexa::SetError(status, kErrTriggerConflict);
    // Catches a failed read of the scan type whose value compared equal to 0.
    if (vexa::Failed(status))
        return;
    if (m_type == TriggerPinType::Software && m_number != 0)
        return vexa::SetError(status, kErrBadTriggerLine);
    if (m_delay == 0.0) {
        m_isValidated = true;
        return;
    }
    // Only a Buffer trigger may carry a delay: 5 ms on a start-of-acquisition trigger ends in
    // kErrTriggerDelayNotSupported, although the base check may have accepted it.
    const bool timedBuffer = m_action == TriggerAction::Buffer && (m_delayUnits == TriggerDelayUnits::Milliseconds ||
                                                                   m_delayUnits == TriggerDelayUnits::EncoderCounts);
    if (!timedBuffer)
        return vexa::SetError(status, kErrTriggerDelayNotSupported);
    m_isValidated = true;
}

void AcquisitionTriggerThirdGen::Unvalidate(int32_t&)
{
    // Validation claims nothing on the board, so dropping the mark is all there is to undo.
    m_isValidated = false;
}

uint32_t AcquisitionTriggerThirdGen::ConvertTrigActionToSpecialOut(uint32_t action) const
{
    // Actions 2 and 3 share output 1. An action past the table, such as 7, gets the entry of
    // TriggerAction::None instead of reading out of bounds.
    return action < std::size(outOptions) ? outOptions[action] : outOptions[TriggerAction::None];
}

uint32_t AcquisitionTriggerThirdGen::DestinationNumber(int32_t& status) const
{
    // The unit attribute matters to Buffer triggers alone; other actions go straight to the table
    // and leave the status as it was.
    if (m_action != TriggerAction::Buffer)
        return ConvertTrigActionToSpecialOut(m_action);
    return ReadMapAttribute<uint32_t>(m_acqUnit->GetAttributeMap(), kAttrControlFlagC4, status) != 0
               ? kOwnBufferSpecialOut
               : ConvertTrigActionToSpecialOut(TriggerAction::Buffer);
}

void AcquisitionTriggerThirdGen::NoteConfigured(VEXADeviceHandle device, int32_t status)
{
    // A failed configuration clears the mark and the device, so the destructor will not release a
    // route that was not obtained.
    m_isConfigured = !vexa::Failed(status);
    m_configuredDevice = m_isConfigured ? device : VEXADeviceHandle{0};
}

void AcquisitionTriggerThirdGen::ReleaseSpecialOut(VEXADeviceHandle device, uint32_t destination, int32_t& status)
{
    // The release has to happen even after an earlier error, or the output would stay claimed.
    int32_t own = 0;
    Kernel::ThirdGenDriveTrigger(device, m_acqUnit->GetUnitNumber(), TriggerPinType::SpecialOut, destination, false,
                                 ThirdGenTriggerSourceType::Timing, 0, false, false, 0, own);
    vexa::MergeStatus(status, own);
}

void AcquisitionTriggerThirdGen::ConfigureBoard(VEXADeviceHandle device, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // From here on errors fall through to NoteConfigured instead of returning, so that a failure
    // also clears an earlier mark.
    const uint32_t destination = DestinationNumber(status);
    // Isolated outputs and software triggers have no route source on these boards.
    if (!vexa::Failed(status) && m_type >= std::size(sourceTypes))
        vexa::SetError(status, kErrBadTriggerLine);
    if (!vexa::Failed(status))
        Kernel::ThirdGenDriveTrigger(device, m_acqUnit->GetUnitNumber(), TriggerPinType::SpecialOut, destination, true,
                                     sourceTypes[m_type], m_number, m_polarity == Polarity::ActiveLow, false, 0,
                                     status);
    NoteConfigured(device, status);
}

void AcquisitionTriggerThirdGen::UnconfigureBoard(VEXADeviceHandle device, int32_t& status)
{
    // The marks are cleared before the release, so the destructor does not try again even if the
    // release fails.
    m_isConfigured = false;
    m_configuredDevice = VEXADeviceHandle{0};
    // A fresh status keeps an error the caller already holds out of the choice of output.
    int32_t own = 0;
    const uint32_t destination = DestinationNumber(own);
    vexa::MergeStatus(status, own);
    ReleaseSpecialOut(device, destination, status);
}

AcquisitionTriggerZavenna::~AcquisitionTriggerZavenna()
{
    // Released here, while the object is still a Zavenna trigger: the base destructor would release the
    // third-generation route instead.
    if (m_isConfigured) {
        int32_t own = 0;
        // This also clears m_isConfigured, which makes the base destructor, running next, skip its
        // own release.
        AcquisitionTriggerZavenna::UnconfigureBoard(m_configuredDevice, own);
    }
}

AcquisitionTrigger* AcquisitionTriggerZavenna::Clone(int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    return CloneResult(new (std::nothrow) AcquisitionTriggerZavenna(*this), status);
}

void AcquisitionTriggerZavenna::Validate(int32_t& status)
{
    AcquisitionTriggerThirdGen::Validate(status);
    if (vexa::Failed(status))
        return;
    if (m_action == TriggerAction::StartOfAcquisition || m_action == TriggerAction::BufferList ||
        m_action == TriggerAction::EndOfAcquisition) {
        // The base check has just set the mark, so it has to be withdrawn when this family refuses
        // the action.
        m_isValidated = false;
        vexa::SetError(status, kErrTriggerConflict);
    }
}

void AcquisitionTriggerZavenna::ConfigureBoard(VEXADeviceHandle device, int32_t& status)
{
    // What stays below is a Buffer trigger on any line or a software trigger with any action. An
    // isolated input that gets past this test therefore belongs to a Buffer trigger.
    if (m_action != TriggerAction::Buffer && m_type != TriggerPinType::Software)
        return AcquisitionTriggerThirdGen::ConfigureBoard(device, status);
    // Software triggers and Buffer triggers on other lines need no route.
    if (m_type == TriggerPinType::IsoInput)
        Kernel::ThirdGenDriveTrigger(device, m_acqUnit->GetUnitNumber(), TriggerPinType::SpecialOut,
                                     kZavennaBufferSpecialOut, true, ThirdGenTriggerSourceType::IsoInput, m_number,
                                     m_polarity == Polarity::ActiveLow, false, 0, status);
    // Triggers that needed no route are noted as configured too; undoing them later just clears
    // the marks.
    NoteConfigured(device, status);
}

void AcquisitionTriggerZavenna::UnconfigureBoard(VEXADeviceHandle device, int32_t& status)
{
    // This test must match the one in ConfigureBoard. Otherwise a Buffer trigger on an isolated
    // input, which claimed output 11, would have output 1 or 3 released and keep its own claimed.
    if (m_action != TriggerAction::Buffer && m_type != TriggerPinType::Software)
        return AcquisitionTriggerThirdGen::UnconfigureBoard(device, status);
    m_isConfigured = false;
    m_configuredDevice = VEXADeviceHandle{0};
    if (m_type == TriggerPinType::IsoInput)
        ReleaseSpecialOut(device, kZavennaBufferSpecialOut, status);
}
