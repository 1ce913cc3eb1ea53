// The camera-file exports: load a camera file into a unit and store a unit into one, move a configuration as text,
// read and edit a file's header, reset an interface from its files, and check a file's syntax.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/os/Files.h"
#include "vexa/source/User/CameraFile/CameraFileManager.h"
#include "vexa/source/User/CameraFile/LocaleManager.h"
#include "vexa/source/User/CameraFile/ParseContext.h"
#include "vexa/source/User/CameraFile/SyntaxCheckModel.h"
#include "vexa/source/User/CameraFile/TemporaryFile.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"
#include "vexa/source/User/Interface/ExportFrame.h"

#include "vexa/VexaAttributes.h"
#include "vexa/vexa.h"

using vexa::ExportCall;
using vexa::Failed;
using vexa::MergeStatus;
using vexa::SetError;
using vexa::WithEditableUnit;
using vexa::WithUnit;

namespace {

/// The header buffers of qvvexauGetCameraHeaderInfo hold this many bytes.
constexpr size_t kHeaderBufferSize = 256;
// Size of the stdio buffer that qvvexauParse gives to its stream, so the parser's reads are served
// from blocks of up to 8192 bytes.
constexpr size_t kParseBufferSize = 8192;

/// The unit attributes that name the camera file of each of the four channels.
constexpr uint32_t kCameraFileKeys[] = {kAttrCameraFileChannel0, kAttrCameraFileChannel1, kAttrCameraFileChannel2,
                                        kAttrCameraFileChannel3};

/// The camera file assigned to the unit's channel; 0xBFF6009D for a channel that has none.
std::string CameraFileOfChannel(VEXAAcqUnit& unit, int32_t& status)
{
    const uint32_t channel = unit.GetAttributeValue<uint32_t>(kAttrChannel, status);
    if (Failed(status))
        return {};
    // This check also guards the array index below: channel 3 is the last one with a key, so
    // channel 4 ends here with kErrInvalidArgument. The two configuration exports look for exactly
    // that code to refuse a call early.
    if (channel >= std::size(kCameraFileKeys))
        return SetError(status, kErrInvalidArgument), std::string();
    const KPString name = unit.GetAttributeValue<KPString>(kCameraFileKeys[channel], status);
    if (name.failed())
        return SetError(status, kErrOutOfMemory), std::string();
    // A null string becomes an empty one, because a std::string must not be built from a null
    // pointer. Callers read the empty result as a channel with no camera file assigned.
    return name.c_str() ? name.c_str() : "";
}

/// Copies at most size - 1 characters and always terminates (a size of 0 writes nothing).
void CopyCut(char* buffer, size_t size, const std::string& text)
{
    // Without this test size - 1 would wrap around to the largest size_t, and the whole text would
    // be copied into a buffer of no bytes.
    if (size == 0)
        return;
    // With a size of 256 and a text of 300 characters, 255 are copied and the terminator goes to
    // index 255. A text of 10 characters is copied whole and terminated at index 10.
    const size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

/// The two statuses of a step that left a unit's state and the step that brings it back.
int32_t MergeWithReturn(int32_t work, int32_t back)
{
    // Failures rank above other nonzero statuses, and within each rank the work comes before the
    // way back. A work status that is nonzero but no failure therefore gives way to a failed
    // return, yet wins over a return that merely ended nonzero.
    if (Failed(work))
        return work;
    if (Failed(back))
        return back;
    return work != 0 ? work : back;
}

} // namespace

int32_t qvvexauLoadCameraConfig(uint32_t id, const char* fileName)
{
    // Tested before the unit is looked up, so a null name gives kErrInvalidArgument even when the
    // id is bad as well.
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return WithEditableUnit(id, [&](ExportCall& call, int32_t& status) {
        CameraFileManager::LoadCameraConfig(call.unit(), fileName, status);
    });
}

int32_t qvvexauStoreCameraConfig(uint32_t id, const char* fileName)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        CameraFileManager::StoreCameraConfig(call.unit(), fileName, status);
    });
}

// The loader takes a path, so the text is written to a temporary file and loaded from there. The
// unit is moved to Preinitialized for the load and then sent back to the state it had before.
int32_t imgLoadCameraConfigFromString(uint32_t id, const char* text)
{
    if (text == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        // The state returned here is the one the unit is sent back to at the end. If this change
        // fails, the call stops without writing a file or attempting the way back.
        const ExecutionState::Enum before = unit.ChangeExecutionState(ExecutionState::Preinitialized, status);
        if (Failed(status))
            return;
        {
            // The inner block ends the life of the temporary file before the unit changes state
            // again.
            TemporaryFile file(id, false);
            if (!file.Open())
                SetError(status, kErrFileWrite);
            if (!Failed(status)) {
                // The file is closed before the load because LoadCameraConfig gets only the path,
                // and text still sitting in a write buffer would be missing from what it reads.
                if (!file.Write(text) || !file.Close())
                    SetError(status, kErrFileFormat);
                if (!Failed(status))
                    CameraFileManager::LoadCameraConfig(unit, file.GetPath(), status);
            }
        }
        // The way back gets its own status, so it is attempted after a failed load too and cannot
        // overwrite the load's result before the two are merged.
        int32_t back = 0;
        unit.ChangeExecutionState(before, back);
        status = MergeWithReturn(status, back);
    });
}

int32_t imgStoreCameraConfigToString(uint32_t id, char** text)
{
    // A null text yields kErrInvalidArgument on both paths, so it outranks a bad id; a bad id with
    // a usable pointer yields kErrInvalidInterfaceOrSession.
    return vexa::WithUnitOrElse(
        id, [&] { return int32_t{text == nullptr ? kErrInvalidArgument : kErrInvalidInterfaceOrSession}; },
        [&](ExportCall& call, int32_t& status) {
            if (text == nullptr)
                return SetError(status, kErrInvalidArgument);
            VEXAAcqUnit& unit = call.unit();
            // BoardValue is evaluated first, so Failed sees the status it wrote. A value of 0 and
            // a failed read both end the call before a temporary file is made.
            if (BoardValue(unit, kAttrOldStyleCameraFiles, status) == 0 || Failed(status))
                return SetError(status, kErrNotSupported);
            TemporaryFile file(id, false);
            // The order is the reverse of loading from a string: the manager first writes to the
            // path, and only then is the file opened to be read back.
            CameraFileManager::StoreCameraConfig(unit, file.GetPath(), status);
            if (Failed(status))
                return;
            if (!file.Open())
                return SetError(status, kErrFileRead);
            if (!file.ReadAll(text))
                SetError(status, kErrFileFormat);
        });
}

int32_t qvvexauIsInterfaceSupportedEx(uint32_t id, const char* fileName, uint32_t headerOnly, uint32_t* supported)
{
    if (fileName == nullptr || supported == nullptr)
        return kErrInvalidArgument;
    // An unsupported interface is an answer and not an error: it shows as 0 in the output, and the
    // status stays untouched here.
    return WithUnit(id, [&](ExportCall& call, int32_t&) {
        *supported = CameraFileManager::IsInterfaceSupportedEx(call.unit(), fileName, headerOnly != 0) ? 1 : 0;
    });
}

int32_t qvvexauIsInterfaceSupported(uint32_t id, const char* fileName, uint32_t* supported)
{
    return qvvexauIsInterfaceSupportedEx(id, fileName, 1, supported);
}

int32_t qvvexauAddInterface(uint32_t id, const char* fileName)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return WithUnit(
        id, [&](ExportCall& call, int32_t& status) { CameraFileManager::AddInterface(call.unit(), fileName, status); });
}

int32_t qvvexauRemoveInterface(uint32_t id, const char* fileName)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        CameraFileManager::RemoveInterface(call.unit(), fileName, status);
    });
}

int32_t qvvexauGetCameraFileErrorText(uint32_t id, const char* fileName, uint32_t* errorCode, char* text)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        CameraFileManager::GetCameraFileErrorText(call.unit(), fileName, errorCode, text, status);
    });
}

int32_t qvvexauGetCameraHeaderInfo(uint32_t id, const char* fileName, uint32_t upgrade, uint32_t* supported,
                                   char* manufacturer, char* model)
{
    if (fileName == nullptr || supported == nullptr || manufacturer == nullptr || model == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        std::string manufacturerText;
        std::string modelText;
        CameraFileManager::GetCameraHeaderInfo(call.unit(), fileName, upgrade != 0, *supported, manufacturerText,
                                               modelText, status);
        // Both copies run whatever the status is, so the caller's buffers end up terminated after
        // a failed read too. Texts longer than 255 characters are cut.
        CopyCut(manufacturer, kHeaderBufferSize, manufacturerText);
        CopyCut(model, kHeaderBufferSize, modelText);
    });
}

int32_t qvvexauGetManufacturerAndModel(uint32_t id, const char* fileName, char* manufacturer,
                                       uint32_t* manufacturerSize, char* model, uint32_t* modelSize)
{
    if (fileName == nullptr || manufacturerSize == nullptr || modelSize == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        std::string manufacturerText;
        std::string modelText;
        CameraFileManager::GetManufacturerAndModel(call.unit(), fileName, manufacturerText, modelText, status);
        // The sizes count the terminator, so a text of 4 characters needs 5 bytes and an empty one
        // needs 1.
        const uint32_t neededManufacturer = static_cast<uint32_t>(manufacturerText.size() + 1);
        const uint32_t neededModel = static_cast<uint32_t>(modelText.size() + 1);
        // One null buffer is enough to turn the call into a size query, in which neither text is
        // copied.
        const bool query = manufacturer == nullptr || model == nullptr;
        // A buffer smaller than its text gets nothing: the caller learns the sizes instead.
        if (query || *manufacturerSize < neededManufacturer || *modelSize < neededModel) {
            *manufacturerSize = neededManufacturer;
            *modelSize = neededModel;
            // The sizes are reported in both cases, but only a caller that passed two real buffers
            // gets an error. One short buffer holds back both texts.
            if (!query)
                SetError(status, kErrInvalidArgument);
            return;
        }
        std::memcpy(manufacturer, manufacturerText.c_str(), neededManufacturer);
        std::memcpy(model, modelText.c_str(), neededModel);
    });
}

int32_t qvvexauSetManufacturerAndModel(uint32_t id, const char* fileName, const char* manufacturer, const char* model)
{
    if (fileName == nullptr || manufacturer == nullptr || model == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        try {
            CameraFileManager::SetManufacturerAndModel(call.unit(), fileName, manufacturer, model, status);
        } catch (...) {
            // An exception of any kind thrown by the edit is reported as kErrOutOfMemory.
            SetError(status, kErrOutOfMemory);
        }
    });
}

int32_t qvvexauStoreConfiguration(uint32_t id, const char* fileName)
{
    // The deploy pass takes the interface-file manager's lock before a board hold, so it runs before this call
    // holds the board; the interface-file store below then finds it done.
    qvvexauDeployInterfaceFiles();
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        // The channel names the camera file; one without a file refuses the call before anything is written.
        int32_t named = 0;
        // The lookup has its own status because only kErrInvalidArgument stops the call here.
        // Another failure still lets the interface file be stored and is merged in afterwards.
        const std::string cameraFile = CameraFileOfChannel(call.unit(), named);
        if (named == kErrInvalidArgument)
            return SetError(status, named);
        // The camera file is stored even if this step fails, unlike in qvvexauLoadConfiguration,
        // where each step needs the one before. The nested camera store enters WithUnit for the
        // same id again, so WithUnit has to allow that from within its own callback.
        MergeStatus(status, qvvexauStoreInterfaceConfig(id, fileName));
        // A channel without a camera file has nothing to store.
        if (Failed(named) || !cameraFile.empty())
            MergeStatus(status, Failed(named) ? named : qvvexauStoreCameraConfig(id, cameraFile.c_str()));
    });
}

int32_t qvvexauLoadConfiguration(uint32_t id, const char* fileName)
{
    // Deployed before the board is held, for the lock order given at qvvexauStoreConfiguration.
    qvvexauDeployInterfaceFiles();
    return WithEditableUnit(id, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        int32_t named = 0;
        // Called for its status alone: a channel out of range is refused before the unit changes
        // state.
        CameraFileOfChannel(unit, named);
        if (named == kErrInvalidArgument)
            return SetError(status, named);
        // The unit passes through Unpreinitialized and ends in Preinitialized, whatever state it
        // came in. It is not sent back from there, so a caller that needs another state, such as
        // imgInterfaceReset, sets it afterwards.
        unit.ChangeExecutionState(ExecutionState::Unpreinitialized, status);
        unit.ChangeExecutionState(ExecutionState::Preinitialized, status);
        // The test is for exactly 0, so even a nonzero status that is no failure skips the load.
        if (status == 0)
            status = qvvexauLoadInterfaceConfig(id, fileName);
        // The interface file may have named another camera file, or another channel.
        const std::string cameraFile = CameraFileOfChannel(unit, status);
        // The name was looked up again after the interface load: if that file moved the unit from
        // channel 0 to channel 2, the file under kAttrCameraFileChannel2 is loaded. An empty name
        // leaves the interface settings as the whole configuration.
        if (status == 0 && !cameraFile.empty())
            status = qvvexauLoadCameraConfig(id, cameraFile.c_str());
    });
}

int32_t imgInterfaceReset(uint32_t interfaceId)
{
    return WithUnit(interfaceId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        int32_t down = 0;
        unit.ChangeExecutionState(ExecutionState::Preinitialized, down);
        const KPString name = call.board().GetAssociatedInterfaceFilename();
        // Without an associated file the reset consists of the two state changes alone.
        if (name.length() > 0 && name.c_str())
            MergeStatus(down, qvvexauLoadConfiguration(interfaceId, name.c_str()));
        // A separate status lets the unit be brought up to Initialized even when the reload
        // failed; the merge then reports the reload's failure first.
        int32_t up = 0;
        unit.ChangeExecutionState(ExecutionState::Initialized, up);
        status = MergeWithReturn(down, up);
    });
}

int32_t qvvexauParse(const char* path, char* errorText, uint32_t size)
{
    return vexa::RunGuarded([&]() -> int32_t {
        if (path == nullptr || errorText == nullptr || size == 0)
            return kErrInvalidArgument;
        // The nothrow form turns a failed allocation into a return code. The buffer is declared
        // outside the parse block because the stream uses it until fclose, so it must outlive the
        // stream.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[kParseBufferSize]);
        if (!buffer)
            return kErrOutOfMemory;
        std::FILE* file = os::fopen(path, "r");
        if (file == nullptr) {
            CopyCut(errorText, size, std::string("Error: Cannot open ") + path);
            return -1;
        }
        // setvbuf has to come before the first read from the stream.
        std::setvbuf(file, buffer.get(), _IOFBF, kParseBufferSize);
        // Clearing the text first means that a clean parse, or a failed setup below, leaves the
        // caller an empty string.
        std::memset(errorText, 0, size);
        int32_t status = 0;
        int result;
        {
            // The block ties this object to the parse: it is created before the context and
            // destroyed after it, also on the early return.
            const LocaleManager numbers(status);
            ParseContext context(status, 0.0, CreateSyntaxCheckModel(status));
            if (Failed(status)) {
                // The stream is a plain FILE pointer that nothing closes automatically, so this
                // early return has to close it itself.
                std::fclose(file);
                return vexa::NormalizeStatus(status);
            }
            result = context.Parse(file, false);
            // The text is copied inside the block because the context that supplies it is gone
            // once the block ends.
            if (result != 0)
                CopyCut(errorText, size, context.GetErrorText());
        }
        std::fclose(file);
        // The caller gets the parser's own result, where 0 means no error text was written; the
        // setup status is returned only from the early exit above.
        return result;
    });
}
