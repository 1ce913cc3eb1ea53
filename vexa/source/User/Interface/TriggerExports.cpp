// The trigger exports: driving, routing and reading the board's trigger lines, configuring and reading back a
// session's acquisition triggers, and the line-trigger source of a line-scan session. The older exports name a line
// by one old line number and call their newer twins.
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"
#include "vexa/source/User/Interface/SignalNumbers.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"
#include "vexa/source/User/TriggerDrive/TriggerDrive.h"
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "vexa/source/User/Board/EncoderManager.h"

#include "vexa/VexaAcquisition.h"
#include "vexa/VexaAttributes.h"

using vexa::ExportCall;

namespace {

// Line-scan pattern-generator modes that the line-trigger source selects.
constexpr uint32_t kPgModeFreeRunning = 1;
constexpr uint32_t kPgModeTriggered = 3;

/// The old line of the older trigger exports: external and QLNK lines, and none.
bool OldLineToLine(uint32_t oldLine, uint32_t& type, uint32_t& number)
{
    if (oldLine == static_cast<uint32_t>(kImgOldNone)) {
        type = SignalType::None;
        number = 0;
        return true;
    }
    return SignalNumbers::OldSignalToSignal(oldLine, type, number) && type != SignalType::Status;
}

/// The pin of a signal type on a line the board has; false with the refusal in the status.
bool BoardPin(const VEXABoard& board, uint32_t type, uint32_t number, TriggerPinType::Enum& pin, int32_t& status)
{
    pin = SignalTypeToPinType(type, status);
    if (vexa::Failed(status))
        return false;
    if (!board.IsPinValid(pin, number)) {
        vexa::SetError(status, kErrBadTriggerLine);
        return false;
    }
    return true;
}

/// For an id of an older driver: the function of the old form of the line, or 0xBFF60112 for a line it cannot
/// name.
template <typename... Arguments>
auto OldFormOrElse(const char* name, uint32_t session, uint32_t type, uint32_t number, Arguments... arguments)
{
    return [=]() -> int32_t {
        uint32_t oldLine = 0;
        if (!SignalNumbers::SignalToOldSignal(type, number, oldLine))
            return kErrBadSignalType;
        return OldDriverStatus(CallOldDriver(name, session, oldLine, arguments...));
    };
}

/// For an id of an older driver, its function of the same name and arguments.
template <typename... Arguments>
auto SameCallOrElse(const char* name, Arguments... arguments)
{
    return [=]() -> int32_t { return OldDriverStatus(CallOldDriver(name, arguments...)); };
}

/// An older export: the old line becomes a line of the newer one, called with the same session, which takes its own
/// reference.
template <typename Unknown, typename Newer>
int32_t WithOldLine(uint32_t session, uint32_t oldLine, Unknown&& unknown, Newer&& newer)
{
    return vexa::WithUnitOrElse(session, std::forward<Unknown>(unknown), [&](ExportCall&, int32_t& status) {
        uint32_t type = 0, number = 0;
        if (!OldLineToLine(oldLine, type, number))
            return vexa::SetError(status, kErrBadTriggerLine);
        status = newer(type, number);
    });
}

uint32_t DriveSourceOfPin(TriggerPinType::Enum pin, uint32_t number)
{
    switch (pin) {
    case TriggerPinType::ExternalTrigger: return DriveSource::kExternalLineBase + number;
    case TriggerPinType::Qlnk: return DriveSource::kQlnkLineBase + number;
    case TriggerPinType::IsoInput: return DriveSource::kIsoInputBase + number;
    default: return 0;
    }
}

} // namespace

VEXA_API int32_t imgSessionTriggerClear(uint32_t sessionId)
{
    return vexa::WithUnitOrElse(sessionId, SameCallOrElse("imgSessionTriggerClear", sessionId),
                                [](ExportCall& call, int32_t& status) {
                                    call.board().ClearTriggerDrives(call.unitNumber(), status);
                                    // The acquisition triggers go even when the drives could not.
                                    int32_t own = 0;
                                    call.unit().ClearTriggers(own);
                                    vexa::MergeStatus(status, own);
                                });
}

VEXA_API int32_t imgSessionTriggerDrive2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                                         uint32_t signal)
{
    return vexa::WithUnitOrElse(
        sessionId, OldFormOrElse("imgSessionTriggerDrive", sessionId, type, number, polarity, signal),
        [&](ExportCall& call, int32_t& status) {
            TriggerPinType::Enum pin;
            if (!BoardPin(call.board(), type, number, pin, status))
                return;
            if (signal == 0)
                return call.board().RemoveTriggerDrive(pin, number, status);
            call.board().DriveTrigger(call.unitNumber(), pin, number, signal, ApiToInternalPolarity(polarity), status);
        });
}

VEXA_API int32_t imgSessionTriggerDrive(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t signal)
{
    return WithOldLine(sessionId, line, SameCallOrElse("imgSessionTriggerDrive", sessionId, line, polarity, signal),
                       [&](uint32_t type, uint32_t number) {
                           return imgSessionTriggerDrive2(sessionId, type, number, polarity, signal);
                       });
}

VEXA_API int32_t imgSessionTriggerRoute2(uint32_t sessionId, IMG_SIGNAL_TYPE sourceType, uint32_t sourceNumber,
                                         IMG_SIGNAL_TYPE destinationType, uint32_t destinationNumber)
{
    return vexa::WithUnitOrElse(
        sessionId, [=] { return ProbeOldDriver(sessionId); },
        [&](ExportCall& call, int32_t& status) {
            VEXABoard& board = call.board();
            TriggerPinType::Enum destination;
            if (!BoardPin(board, destinationType, destinationNumber, destination, status))
                return;
            if (sourceType == SignalType::None)
                return board.RemoveTriggerDrive(destination, destinationNumber, status);
            TriggerPinType::Enum source;
            if (!BoardPin(board, sourceType, sourceNumber, source, status))
                return;
            const uint32_t code = DriveSourceOfPin(source, sourceNumber);
            if (code == 0)
                return vexa::SetError(status, kErrBadTriggerLine);
            board.DriveTrigger(call.unitNumber(), destination, destinationNumber, code, Polarity::ActiveHigh, status);
        });
}

VEXA_API int32_t imgSessionTriggerRoute(uint32_t sessionId, uint32_t sourceLine, uint32_t destinationLine)
{
    return vexa::WithoutId([&](int32_t& status) {
        uint32_t sourceType = 0, sourceNumber = 0, destinationType = 0, destinationNumber = 0;
        if (!OldLineToLine(sourceLine, sourceType, sourceNumber) ||
            !OldLineToLine(destinationLine, destinationType, destinationNumber))
            return vexa::SetError(status, kErrBadTriggerLine);
        status = imgSessionTriggerRoute2(sessionId, sourceType, sourceNumber, destinationType, destinationNumber);
    });
}

VEXA_API int32_t imgSessionTriggerRead2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                                        uint32_t* value)
{
    return vexa::WithUnitOrElse(sessionId,
                                OldFormOrElse("imgSessionTriggerRead", sessionId, type, number, polarity, value),
                                [&](ExportCall& call, int32_t& status) {
                                    if (value == nullptr)
                                        return vexa::SetError(status, kErrInvalidArgument);
                                    TriggerPinType::Enum pin;
                                    if (!BoardPin(call.board(), type, number, pin, status))
                                        return;
                                    const uint32_t levels = call.board().GetTriggerState(pin, status);
                                    const uint32_t level = (levels >> number) & 1;
                                    *value = polarity == kImgPolarityInverted ? level ^ 1 : level;
                                });
}

VEXA_API int32_t imgSessionTriggerRead(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t* value)
{
    return WithOldLine(sessionId, line, SameCallOrElse("imgSessionTriggerRead", sessionId, line, polarity, value),
                       [&](uint32_t type, uint32_t number) {
                           return imgSessionTriggerRead2(sessionId, type, number, polarity, value);
                       });
}

VEXA_API int32_t imgSessionTriggerConfigure3(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number,
                                             uint32_t polarity, uint32_t timeout, uint32_t action, double delay,
                                             IMG_TIMEBASE timebase)
{
    auto unknown = [&]() -> int32_t {
        uint32_t oldLine = 0;
        if (!SignalNumbers::SignalToOldSignal(type, number, oldLine))
            return kErrBadSignalType;
        if (delay != 0.0)
            return kErrTriggerDelayNotSupported;
        return OldDriverStatus(
            CallOldDriver("imgSessionTriggerConfigure", sessionId, oldLine, polarity, timeout, action));
    };
    return vexa::WithUnitOrElse(sessionId, unknown, [&](ExportCall& call, int32_t& status) {
        if (type == SignalType::Encoder && action == TriggerAction::None)
            return;
        const TriggerPinType::Enum pin = SignalTypeToPinType(type, status);
        if (vexa::Failed(status))
            return;
        VEXAAcqUnit& unit = call.unit();
        // No line test here: the list takes the number as it is, and validation checks it.
        if (action == TriggerAction::None)
            unit.RemoveTrigger(pin, number, status);
        else
            unit.ConfigureTriggerTimed(pin, number, action, ApiToInternalPolarity(polarity), delay, timebase, status);
        if (!vexa::Failed(status))
            unit.SetAttributeValue<uint32_t>(kAttrFrameTimeout, timeout, status);
    });
}

VEXA_API int32_t imgSessionTriggerConfigure2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number,
                                             uint32_t polarity, uint32_t timeout, uint32_t action)
{
    return imgSessionTriggerConfigure3(sessionId, type, number, polarity, timeout, action, 0.0,
                                       TriggerDelayUnits::Milliseconds);
}

VEXA_API int32_t imgSessionTriggerConfigure(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t timeout,
                                            uint32_t action)
{
    return WithOldLine(sessionId, line,
                       SameCallOrElse("imgSessionTriggerConfigure", sessionId, line, polarity, timeout, action),
                       [&](uint32_t type, uint32_t number) {
                           return imgSessionTriggerConfigure3(sessionId, type, number, polarity, timeout, action, 0.0,
                                                              TriggerDelayUnits::Milliseconds);
                       });
}

VEXA_API int32_t imgSessionTriggerGet(uint32_t sessionId, uint32_t action, uint32_t* found, IMG_SIGNAL_TYPE* type,
                                      uint32_t* number, uint32_t* polarity, uint32_t* timeout, double* delay,
                                      IMG_TIMEBASE* timebase)
{
    return vexa::WithUnitOrElse(
        sessionId, [=] { return ProbeOldDriver(sessionId); },
        [&](ExportCall& call, int32_t& status) {
            uint32_t pin = TriggerPinType::ExternalTrigger, line = 0, internal = Polarity::ActiveHigh;
            uint32_t units = TriggerDelayUnits::Milliseconds;
            double seconds = 0.0;
            const AcquisitionTriggerList* list = call.unit().GetTriggerList();
            const bool present = list != nullptr && list->GetTrigger(action, &pin, &line, &internal, &seconds, &units);
            if (found != nullptr)
                *found = present ? 1 : 0;
            if (type != nullptr)
                *type = PinTypeToSignalType(static_cast<TriggerPinType::Enum>(pin), status);
            if (number != nullptr)
                *number = line;
            if (polarity != nullptr)
                *polarity = internal == Polarity::ActiveHigh ? kImgPolarityAsIs : kImgPolarityInverted;
            if (delay != nullptr)
                *delay = seconds;
            if (timebase != nullptr)
                *timebase = units;
            if (timeout != nullptr)
                *timeout = call.unit().GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
        });
}

VEXA_API int32_t imgSessionLineTrigSource2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                                           uint32_t lastArgument)
{
    return vexa::WithUnitOrElse(
        sessionId, OldFormOrElse("imgSessionLineTrigSource", sessionId, type, number, polarity, lastArgument),
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            if (unit.GetAttributeValue<uint32_t>(kAttrScanType, status) == 0)
                return vexa::SetError(status, kErrNotLineScan);
            uint32_t mode = kPgModeTriggered;
            uint32_t gate = 0;
            if (type == SignalType::None) {
                mode = kPgModeFreeRunning;
            } else if (type == SignalType::Encoder) {
                EncoderManager* encoder = call.board().GetEncoderManager();
                if (encoder == nullptr || !encoder->IsEncoderAvailable(call.unitNumber()))
                    return vexa::SetError(status, kErrEncoderUnavailable);
                gate = PGLineList::kEncoderGate;
            } else {
                TriggerPinType::Enum pin;
                if (!BoardPin(call.board(), type, number, pin, status))
                    return;
                gate = PGLineList::ConvertTrigTypeAndNumToPGGateEnum(pin, number, status);
            }
            const std::pair<uint32_t, uint32_t> writes[] = {{kAttrPgGate, gate},
                                                            {kAttrPgGatePolarity, polarity},
                                                            {kAttrLineTriggerSourceArgument, lastArgument},
                                                            {kAttrPgMode, mode}};
            for (const auto& [id, value] : writes)
                if (!vexa::Failed(status))
                    unit.SetAttributeValue<uint32_t>(id, value, status);
        });
}

VEXA_API int32_t imgSessionLineTrigSource(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t lastArgument)
{
    return WithOldLine(sessionId, line,
                       SameCallOrElse("imgSessionLineTrigSource", sessionId, line, polarity, lastArgument),
                       [&](uint32_t type, uint32_t number) {
                           return imgSessionLineTrigSource2(sessionId, type, number, polarity, lastArgument);
                       });
}
