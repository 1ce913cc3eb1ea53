// The codes by which callers of the trigger, pulse and signal-wait exports name lines, signals, polarities, signal
// states and timebases, and their conversions to the board's pin types and the objects' internal polarity.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "vexa/VexaEnums.h"

#include <cstddef>
#include <cstdint>

/// The callers' names of lines and signals, as the public header gives them.
namespace SignalType {
enum Enum : uint32_t
{
    ExternalTrigger = kImgSignalExternal,
    Qlnk = kImgSignalQlnk,
    IsoInput = kImgSignalIsoIn,
    IsoOutput = kImgSignalIsoOut,
    /// An acquisition status signal, named by a status code.
    Status = kImgSignalStatus,
    Encoder = kImgSignalEncoder,
    Software = kImgSignalSoftware,
    None = static_cast<uint32_t>(kImgSignalNone),
};
} // namespace SignalType

/// The internal polarity of triggers, drives and pulses: the opposite sense of the callers' polarity argument.
namespace Polarity {
enum Enum : uint32_t
{
    ActiveLow = 0,
    ActiveHigh = 1,
};
} // namespace Polarity

/// The unit of pulse timing and trigger delays.
namespace Timebase {
enum Enum : uint32_t
{
    Clock50MHz = kImgTimebase50MHz,
    Clock100kHz = kImgTimebase100kHz,
    EncoderCounts = kImgTimebaseEncoder,
    Milliseconds = kImgTimebaseMilliseconds,
};
} // namespace Timebase

/// The unit's internal status signals on the trigger map (route source type 0), as the device layer numbers them.
namespace InternalSignal {
/// A fixed level: low as it is, high inverted.
inline constexpr uint32_t kLevel = 0;
inline constexpr uint32_t kDelayedTrigger = 4;
inline constexpr uint32_t kTransferPending = 5;
inline constexpr uint32_t kAcquiring = 7;
inline constexpr uint32_t kFrameActive = 9;
} // namespace InternalSignal

/// A code of a drive or a pulse trigger that selects an internal status signal: as it is for internal polarity 0
/// and inverted for 1, or, for an inverting code, the other way round.
struct InternalSignalCode
{
    uint32_t code;
    uint32_t signal;
    bool invertingCode;

    /// Whether the route inverts the signal for that polarity.
    bool Inverts(uint32_t polarity) const { return (polarity == Polarity::ActiveLow) != invertingCode; }
};

/// The row of `code`, or null.
template <size_t N>
const InternalSignalCode* FindInternalSignalCode(const InternalSignalCode (&table)[N], uint32_t code)
{
    for (const InternalSignalCode& row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

/// The board's pin type of a signal type; 0xBFF60112 (over a status without error) and pin type 0 for a signal type
/// that has no pin.
TriggerPinType::Enum SignalTypeToPinType(uint32_t signalType, int32_t& status);
/// The signal type of a pin type; 0xBFF60112 (over a status without error) and SignalType::None for a pin type that
/// callers cannot name.
uint32_t PinTypeToSignalType(TriggerPinType::Enum pinType, int32_t& status);
/// A caller's polarity 0 is internal polarity 1; every other value is internal polarity 0.
inline Polarity::Enum ApiToInternalPolarity(uint32_t apiPolarity)
{
    return apiPolarity == kImgPolarityAsIs ? Polarity::ActiveHigh : Polarity::ActiveLow;
}
