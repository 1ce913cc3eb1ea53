#include "vexa/source/User/TriggerDrive/SignalTypes.h"

#include "vexa/VexaStatusRules.h"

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

// The old one-number lines: 0 to 3 external lines, 4 to 7 QLNK lines 0 to 3, 12 to 14 QLNK lines 4 to 6.
constexpr uint32_t kOldExternalLines = 4;
constexpr uint32_t kOldQlnkLowBase = 4;
constexpr uint32_t kOldQlnkLowLines = 4;
constexpr uint32_t kOldQlnkHighBase = 12;
constexpr uint32_t kOldQlnkHighLines = 3;
constexpr uint32_t kOldNone = 0xFFFFFFFF;

} // namespace

TriggerPinType::Enum SignalTypeToPinType(uint32_t signalType, int32_t& status)
{
    for (const SignalPin& row : conversionTable)
        if (row.signalType == signalType)
            return row.pinType;
    vexa::SetError(status, kErrBadSignalType);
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

bool OldLineToSignalLine(uint32_t oldLine, SignalLine& line)
{
    if (oldLine < kOldExternalLines)
        line = {SignalType::ExternalTrigger, oldLine};
    else if (oldLine - kOldQlnkLowBase < kOldQlnkLowLines)
        line = {SignalType::Qlnk, oldLine - kOldQlnkLowBase};
    else if (oldLine - kOldQlnkHighBase < kOldQlnkHighLines)
        line = {SignalType::Qlnk, oldLine - kOldQlnkHighBase + kOldQlnkLowLines};
    else if (oldLine == kOldNone)
        line = {SignalType::None, 0};
    else
        return false;
    return true;
}

bool SignalLineToOldLine(const SignalLine& line, uint32_t& oldLine)
{
    switch (line.type) {
    case SignalType::ExternalTrigger:
    case SignalType::Status: oldLine = line.number; return true;
    case SignalType::Qlnk:
        if (line.number < kOldQlnkLowLines)
            oldLine = line.number + kOldQlnkLowBase;
        else if (line.number - kOldQlnkLowLines < kOldQlnkHighLines)
            oldLine = line.number - kOldQlnkLowLines + kOldQlnkHighBase;
        else
            return false;
        return true;
    default: return false;
    }
}
