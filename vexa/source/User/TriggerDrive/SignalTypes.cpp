/*
 * Converts between callers' signal types and the board's pin types through one table, so a pair
 * added there works both ways. A value without a row, such as SignalType::Status or
 * SignalType::Encoder, sets an error and yields a fallback value.
 */
#include "vexa/source/User/TriggerDrive/SignalTypes.h"

#include "vexa/source/Kernel/StatusRules.h"

namespace {

struct SignalPin
{
    uint32_t signalType;
    TriggerPinType::Enum pinType;
};

// Searched from the first row, in both directions.
constexpr SignalPin conversionTable[] = {
    {SignalType::ExternalTrigger, TriggerPinType::ExternalTrigger},
    {SignalType::Qlnk, TriggerPinType::Qlnk},
    {SignalType::IsoInput, TriggerPinType::IsoInput},
    {SignalType::IsoOutput, TriggerPinType::IsoOutput},
    {SignalType::Software, TriggerPinType::Software},
};

} // namespace

TriggerPinType::Enum SignalTypeToPinType(uint32_t signalType, int32_t& status)
{
    for (const SignalPin& row : conversionTable)
        if (row.signalType == signalType)
            return row.pinType;
    vexa::SetError(status, kErrBadSignalType);
    // Also the regular result for an external trigger, so only the status tells the two apart.
    return TriggerPinType::ExternalTrigger;
}

uint32_t PinTypeToSignalType(TriggerPinType::Enum pinType, int32_t& status)
{
    for (const SignalPin& row : conversionTable)
        if (row.pinType == pinType)
            return row.signalType;
    vexa::SetError(status, kErrBadSignalType);
    return SignalType::None;
}
