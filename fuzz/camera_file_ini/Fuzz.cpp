// An INI camera file of the older boards as the driver loads it for a unit of each of the three board types that
// use the format: upgraded from older versions, bound to the unit's attributes, applied, taken back and saved.
#include "fuzz/Root.h"
#include "tests/vexa/CameraFile/OldUnit.h"
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"

namespace {

constexpr const char* kPath = "/c/cams/old.txt";
constexpr const char* kDiskPath = "disk/c/cams/old.txt";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto& type : OldStyleCameraFile::possibleInterfaceTypes) {
        fuzz::WriteInput(kDiskPath, data, size);
        test::OldUnit unit(type.boardType);
        int32_t status = 0;
        OldStyleCameraFile file(kPath, status);
        file.LoadFromDisk(unit, status);
        if (status < 0)
            continue;
        file.IsInterfaceSupported(unit);
        file.LoadConfiguration(unit, status);
        status = 0;
        file.StoreConfiguration(unit, status);
        file.SaveToDisk(status);
    }
    return 0;
}
