// A camera file in the brace syntax as the driver loads one from disk into the camera model, brought up to the current
// version, and saved again. A file that loaded must also save, and what it saved must load and save to the same bytes:
// the text the driver writes means what the driver read.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kPath = "/c/cams/fuzz.vcf";
constexpr const char* kDiskPath = "disk/c/cams/fuzz.vcf";

std::string ReadSaved()
{
    std::ifstream in(fuzz::Root::Path() / kDiskPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Loads the file in full and saves it in place; false when the load refused it.
bool LoadAndSave()
{
    int32_t status = 0;
    NewStyleCameraFile file(kPath, status);
    file.LoadFromDisk(false, status);
    if (status < 0)
        return false;
    status = 0;
    file.SaveToDisk(status);
    fuzz::Check(status >= 0, "a camera file that loaded saves");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What the driver's start-up installs: the camera model that a file's content is parsed into.
    static const bool installed = (InstallCameraModelFactory(&CameraFileModel::Create), true);
    (void)installed;

    // The header-only read of a listing runs on a separate path through the parser.
    fuzz::WriteInput(kDiskPath, data, size);
    {
        int32_t status = 0;
        NewStyleCameraFile file(kPath, status);
        file.LoadFromDisk(true, status);
        if (status >= 0) {
            std::string text;
            file.GetManufacturer(text, status);
            file.GetModel(text, status);
            file.IsCurrentVersion();
        }
    }

    fuzz::WriteInput(kDiskPath, data, size);
    if (!LoadAndSave())
        return 0;
    const std::string first = ReadSaved();
    fuzz::Check(LoadAndSave(), "a saved camera file loads");
    fuzz::Check(ReadSaved() == first, "a saved camera file saves to the same bytes");
    return 0;
}
