// A camera file in the brace syntax as the driver loads one from disk into the camera model, brought up to the current
// version, and saved again. A file that loaded must also save: the save reads its own text back and fails otherwise.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"

#include <string>

namespace {

constexpr const char* kPath = "/c/cams/fuzz.vcf";
constexpr const char* kDiskPath = "disk/c/cams/fuzz.vcf";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What the driver's start-up installs: the camera model that a file's content is parsed into.
    static const bool installed = (InstallCameraModelFactory(&CameraFileModel::Create), true);
    (void)installed;
    // The header-only read of a listing runs on a separate path through the parser.
    for (const bool headerOnly : {true, false}) {
        fuzz::WriteInput(kDiskPath, data, size);
        int32_t status = 0;
        NewStyleCameraFile file(kPath, status);
        file.LoadFromDisk(headerOnly, status);
        if (status < 0)
            continue;
        std::string text;
        file.GetManufacturer(text, status);
        file.GetModel(text, status);
        file.IsCurrentVersion();
        if (headerOnly)
            continue;
        status = 0;
        file.SaveToDisk(status);
        fuzz::Check(status >= 0, "a camera file that loaded saves");
    }
    return 0;
}
