// A direct hand on an acquisition unit below the acquisition exports: its execution state, waits for one buffer, and
// the attribute values of the unit and its board as a text file, or as a list of keys.
#include "vexa/source/User/CameraFile/LocaleManager.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"
#include "vexa/source/User/Interface/UnitValues.h"

#include "platform/os/Files.h"

#include "vexa/vexa.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace vexa;

namespace {

/// An open attribute stream.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StreamFile = std::unique_ptr<std::FILE, FileCloser>;

/// What a scratch stream holds, read from its start; nothing when reading fails.
std::optional<std::string> ReadBack(std::FILE* scratch)
{
    if (std::fflush(scratch) != 0 || std::ferror(scratch) != 0)
        return std::nullopt;
    std::rewind(scratch);
    std::string text;
    char block[BUFSIZ];
    for (size_t count; (count = std::fread(block, 1, sizeof block, scratch)) > 0;)
        text.append(block, count);
    if (std::ferror(scratch) != 0)
        return std::nullopt;
    return text;
}

} // namespace

extern "C" {

int32_t qvvexauChangeExecutionState(uint32_t id, uint32_t targetState)
{
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            call.unit().ChangeExecutionState(static_cast<ExecutionState::Enum>(targetState), status);
        });
}

int32_t qvvexauGetExecutionState(uint32_t id, uint32_t* state)
{
    if (state == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t&) { *state = call.unit().GetExecutionState(); });
}

int32_t qvvexauWaitForBufferAcquired(uint32_t id, uint32_t timeout, uint32_t bufferNumber)
{
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            call.unit().WaitForBufferAcquired(bufferNumber, timeout, true, status);
        },
        Normalization::Normalized, false);
}

int32_t qvvexauWaitForBufferTransferred(uint32_t id, uint32_t bufferNumber)
{
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            const uint32_t timeout = call.unit().GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
            if (!Failed(status))
                call.unit().WaitForBufferTransferred(bufferNumber, timeout, true, status);
        },
        Normalization::Normalized, false);
}

int32_t qvvexauWriteAttributes(uint32_t id, const char* path)
{
    if (path == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            if (IsRunningOrPaused(call.unit()))
                return SetError(status, kErrAcquisitionInProgress);
            // The text is made away from the file, which is replaced whole: a failed or interrupted write leaves
            // the old file as it was.
            const LocaleManager numbers(status);
            if (Failed(status))
                return;
            const StreamFile scratch(os::tmpfile());
            if (!scratch)
                return SetError(status, kErrFileWrite);
            call.board().WriteAttributes(scratch.get(), status);
            call.unit().WriteAttributes(scratch.get(), status);
            if (Failed(status))
                return;
            const std::optional<std::string> text = ReadBack(scratch.get());
            if (!text || os::ReplaceFile(path, *text))
                SetError(status, kErrFileWrite);
        });
}

int32_t qvvexauReadAttributes(uint32_t id, const char* path)
{
    if (path == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            if (call.unit().GetExecutionState() != ExecutionState::Preinitialized)
                return SetError(status, kErrCameraModelNotEditable);
            const LocaleManager numbers(status);
            if (Failed(status))
                return;
            StreamFile file(os::fopen(path, "r"));
            if (!file)
                return SetError(status, kErrFileRead);
            call.board().ReadAttributes(file.get(), status);
            call.unit().ReadAttributes(file.get(), status);
        });
}

int32_t qvvexauGetAttributeKeys(uint32_t id, VexaAttributeKey* keys, uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        id, [&] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            static_assert(sizeof(VexaAttributeKey) == sizeof(AttributeKey));
            auto* pairs = reinterpret_cast<AttributeKey*>(keys);
            const uint32_t capacity = *count;
            uint32_t board = capacity;
            call.board().GetAttributeMap().GetKeys(pairs, &board, status);
            uint32_t unit = board < capacity ? capacity - board : 0;
            call.unit().GetAttributeKeys(pairs != nullptr && board < capacity ? pairs + board : nullptr, &unit, status);
            *count = board + unit;
        });
}

} // extern "C"
