#include "vexa/source/User/Interface/SignalNumbers.h"

#include "vexa/VexaEnums.h"

namespace SignalNumbers {

namespace {

constexpr uint32_t kLowerQlnkLines = 4;
constexpr uint32_t kUpperQlnkLines = 3;
constexpr uint32_t kFirstStatusSignal = 8;
constexpr uint32_t kLastLowStatusSignal = 11;
constexpr uint32_t kFirstHighStatusSignal = 15;
constexpr uint32_t kLastHighStatusSignal = 16;

} // namespace

bool OldSignalToSignal(uint32_t oldSignal, uint32_t& type, uint32_t& identifier)
{
    if (oldSignal < kImgOldFirstQlnk) {
        type = kImgSignalExternal;
        identifier = oldSignal;
    } else if (oldSignal < kFirstStatusSignal) {
        type = kImgSignalQlnk;
        identifier = oldSignal - kImgOldFirstQlnk;
    } else if (oldSignal <= kLastLowStatusSignal ||
               (oldSignal >= kFirstHighStatusSignal && oldSignal <= kLastHighStatusSignal)) {
        type = kImgSignalStatus;
        identifier = oldSignal;
    } else if (oldSignal >= kImgOldFirstUpperQlnk && oldSignal <= kImgOldLastUpperQlnk) {
        type = kImgSignalQlnk;
        identifier = oldSignal - kImgOldFirstUpperQlnk + kLowerQlnkLines;
    } else {
        return false;
    }
    return true;
}

bool SignalToOldSignal(uint32_t type, uint32_t identifier, uint32_t& oldSignal)
{
    if (type == kImgSignalExternal || type == kImgSignalStatus) {
        oldSignal = identifier;
        return true;
    }
    if (type != kImgSignalQlnk || identifier >= kLowerQlnkLines + kUpperQlnkLines)
        return false;
    oldSignal = identifier < kLowerQlnkLines ? identifier + kImgOldFirstQlnk
                                             : identifier - kLowerQlnkLines + kImgOldFirstUpperQlnk;
    return true;
}

} // namespace SignalNumbers
