// Texts for status codes and for a session's last failed camera serial exchange. This target carries no message
// table, so every code gets the one fixed sentence; only the serial report is real text.
#include "vexa/source/User/Buffer/TextConversion.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <algorithm>
#include <cstring>

using namespace vexa;

namespace {

/// The size of the callers' text buffers, terminator included.
constexpr uint32_t kErrorTextSize = 255;
/// The language argument of the text services: any.
constexpr int32_t kAnyLanguage = -1;
/// Ids at or below this are not public ids and are passed to the text service as they stand.
constexpr uint32_t kHighestPlainId = 0xFFFF;

} // namespace

extern "C" {

int32_t imgShowError(int32_t status, char* text)
{
    if (text == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& local) { GetErrorTextA(status, text, kErrorTextSize, kAnyLanguage, local); });
}

int32_t qvvexauGetErrorTextW(int32_t status, VexaWideChar* text)
{
    if (text == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& local) { GetErrorTextW(status, text, kErrorTextSize, kAnyLanguage, local); });
}

int32_t imgShowErrorEx(uint32_t id, int32_t status, char* text)
{
    if (text == nullptr)
        return kErrInvalidArgument;
    if (id <= kHighestPlainId)
        return WithoutId(
            [&](int32_t& local) { GetErrorTextA(status, text, kErrorTextSize, static_cast<int32_t>(id), local); });
    return WithUnitOrElse(
        id,
        [&] {
            // The older driver's answer goes back as it gave it.
            const std::optional<int32_t> answer = CallOldDriver("imgShowErrorEx", id, status, text);
            return answer ? *answer : int32_t{kErrInvalidInterfaceOrSession};
        },
        [&](ExportCall& call, int32_t& local) {
            call.DropBoardEarly();
            GetErrorTextA(status, text, kErrorTextSize, kAnyLanguage, local);
        });
}

int32_t qvvexauShowSerialError(uint32_t sessionId, char* text, uint32_t* size)
{
    if (size == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        sessionId, [] { return int32_t{kErrSessionNotFound}; },
        [&](ExportCall& call, int32_t&) {
            const KPString& report = call.unit().GetSerialErrorText();
            const uint32_t length = report.length();
            if (text == nullptr) {
                *size = length + 1;
                return;
            }
            const uint32_t room = *size;
            if (room == 0)
                return;
            const uint32_t copied = std::min(length + 1, room - 1);
            std::memcpy(text, length == 0 ? "" : report.c_str(), copied);
            text[room - 1] = '\0';
            *size = static_cast<uint32_t>(std::strlen(text)) + 1;
        });
}

} // extern "C"
