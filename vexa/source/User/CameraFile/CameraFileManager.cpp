/*
 * Runs each camera-file job as a chain of calls on a file object that lives no longer than the
 * job. CreateCameraFile heads every chain, and a null result ends the job with the reason in the
 * status. After that the steps are not tested one by one: the same status goes through load,
 * change and save, so an early error travels with it. Where a failed load is an acceptable answer,
 * a local status takes it instead.
 */
#include "vexa/source/User/CameraFile/CameraFileManager.h"

#include <new>

#include "vexa/source/User/CameraFile/CameraFilePath.h"
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"

#include "vexa/VexaAttributes.h"

using vexa::Failed;
using vexa::SetError;

std::unique_ptr<CameraFile> CameraFileManager::CreateCameraFile(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    if (Failed(status))
        return nullptr;
    const std::string path = ResolveCameraFilePath(name, status);
    const uint32_t oldStyle = BoardValue(unit, kAttrOldStyleCameraFiles, status);
    // One test covers both the path and the board's attribute, before either is used to choose a
    // kind.
    if (Failed(status))
        return nullptr;
    std::unique_ptr<CameraFile> file;
    if (oldStyle != 0)
        file.reset(new (std::nothrow) OldStyleCameraFile(path.c_str(), status));
    else
        file.reset(new (std::nothrow) NewStyleCameraFile(path.c_str(), status));
    // The nothrow new gives null without running the constructor, so nothing has set the status
    // yet.
    if (!file)
        SetError(status, kErrOutOfMemory);
    // Construction can fail in the status while the object exists, as when the path cannot be
    // stored. Returning null here lets the unique_ptr delete it, so a caller that gets a file also
    // has no error held.
    if (Failed(status))
        return nullptr;
    return file;
}

void CameraFileManager::LoadCameraConfig(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    // The whole file is read, not just its header, because the next call applies the content to
    // the unit.
    file->LoadFromDisk(unit, false, status);
    file->LoadConfiguration(unit, status);
}

void CameraFileManager::StoreCameraConfig(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    // The load reports into its own status, so a missing file or one without the unit's section
    // (0xBFF60108) does not fail the store.
    int32_t loaded = 0;
    file->LoadFromDisk(unit, false, loaded);
    if (Failed(loaded)) {
        // A failed load may have left part of the content behind, so the store starts again from a
        // new, empty object.
        file.reset();
        file = CreateCameraFile(unit, name, status);
        if (!file)
            return;
    }
    file->StoreConfiguration(unit, status);
    // The directory must exist before the save. This call takes the status by value and reports
    // nothing back, so the outcome shows in SaveToDisk.
    MakeCameraFileDirectory(name, status);
    file->SaveToDisk(status);
}

void CameraFileManager::AddInterface(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    // Loaded without the unit, because a load for the unit gives 0xBFF60108 when its interface is
    // not in the file yet, which is the usual case here.
    file->LoadFromDisk(false, status);
    file->AddInterface(unit, status);
    // Comes after AddInterface, so that the unit's settings have a description of its interface
    // type to go into.
    file->StoreConfiguration(unit, status);
    MakeCameraFileDirectory(name, status);
    file->SaveToDisk(status);
}

void CameraFileManager::RemoveInterface(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    // A load for the unit, so a file with nothing for its interface already ends in 0xBFF60108. No
    // directory is made before the save, since the file was read from there.
    file->LoadFromDisk(unit, false, status);
    file->RemoveInterface(unit, status);
    file->SaveToDisk(status);
}

void CameraFileManager::GetCameraFileErrorText(VEXAAcqUnit& unit, const char* name, uint32_t* code, char* text,
                                               int32_t& status)
{
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    // A load error stays in the status and takes precedence over the one that GetErrorText sets.
    file->LoadFromDisk(unit, false, status);
    file->GetErrorText(code, text, status);
}

void CameraFileManager::GetManufacturerAndModel(VEXAAcqUnit& unit, const char* name, std::string& manufacturer,
                                                std::string& model, int32_t& status)
{
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    file->LoadFromDisk(unit, true, status);
    file->GetManufacturer(manufacturer, status);
    file->GetModel(model, status);
}

void CameraFileManager::SetManufacturerAndModel(VEXAAcqUnit& unit, const char* name, const std::string& manufacturer,
                                                const std::string& model, int32_t& status)
{
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
    if (!file)
        return;
    // Read in full because it is written back below. Unlike in StoreCameraConfig, a failed load
    // counts as a failure of the job.
    file->LoadFromDisk(unit, false, status);
    // Storing takes the unit's own texts, so the caller's go in after it.
    file->StoreConfiguration(unit, status);
    file->SetManufacturer(manufacturer, status);
    file->SetModel(model, status);
    MakeCameraFileDirectory(name, status);
    file->SaveToDisk(status);
}

void CameraFileManager::GetCameraHeaderInfo(VEXAAcqUnit& unit, const char* name, bool upgrade, uint32_t& supported,
                                            std::string& manufacturer, std::string& model, int32_t& status)
{
    bool outdated = false;
    {
        // The inner scope deletes this object before the upgrade makes a second one for the same
        // path.
        const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, status);
        if (!file)
            return;
        file->LoadFromDisk(unit, true, status);
        supported = file->IsInterfaceSupported(unit) ? 1 : 0;
        outdated = !file->IsCurrentVersion();
        file->GetManufacturer(manufacturer, status);
        file->GetModel(model, status);
    }
    // A file without a section for the unit is an answer here, not a failure.
    int32_t local = 0;
    if (upgrade && outdated) {
        if (const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, local)) {
            file->LoadFromDisk(unit, false, local);
            // This load was a full one, so the object can be written back; a file that does not
            // serve the unit is left as it is on disk.
            if (file->IsInterfaceSupported(unit))
                file->SaveToDisk(local);
            supported = file->IsInterfaceSupported(unit) ? 1 : 0;
        }
    }
    // When no upgrade ran, local is still 0, so 0xBFF60108 turns into 0 while supported says 0.
    if (status == kErrNoInterfaceSection)
        status = local;
}

bool CameraFileManager::IsInterfaceSupportedEx(VEXAAcqUnit& unit, const char* name, bool headerOnly)
{
    int32_t local = 0;
    const std::unique_ptr<CameraFile> file = CreateCameraFile(unit, name, local);
    if (!file)
        return false;
    file->LoadFromDisk(unit, headerOnly, local);
    // There is no status to report through, so every failure, a missing section included, reads as
    // not supported.
    if (Failed(local))
        return false;
    return file->IsInterfaceSupported(unit);
}
