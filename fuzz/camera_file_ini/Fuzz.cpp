// An INI camera file of the older boards as the driver loads it for a unit of each of the three board types that
// use the format: upgraded from older versions, bound to the unit's attributes, applied, taken back and saved. What
// was saved, loaded the same way for a new unit, must save to the same bytes.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "tests/vexa/CameraFile/OldUnit.h"
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kPath = "/c/cams/old.txt";
constexpr const char* kDiskPath = "disk/c/cams/old.txt";

std::string ReadSaved()
{
    std::ifstream in(fuzz::Root::Path() / kDiskPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Loads the file for a new unit of the board type, applies it, takes it back and saves it; false when the load
/// refused it or the save failed.
bool LoadAndSave(uint32_t boardType)
{
    test::OldUnit unit(boardType);
    int32_t status = 0;
    OldStyleCameraFile file(kPath, status);
    file.LoadFromDisk(unit, status);
    if (status < 0)
        return false;
    file.IsInterfaceSupported(unit);
    file.LoadConfiguration(unit, status);
    status = 0;
    file.StoreConfiguration(unit, status);
    file.SaveToDisk(status);
    return status >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto& type : OldStyleCameraFile::possibleInterfaceTypes) {
        fuzz::WriteInput(kDiskPath, data, size);
        if (!LoadAndSave(type.boardType))
            continue;
        const std::string first = ReadSaved();
        fuzz::Check(LoadAndSave(type.boardType), "a saved INI camera file loads and saves again");
        fuzz::Check(ReadSaved() == first, "a saved INI camera file saves to the same bytes");
    }
    return 0;
}
