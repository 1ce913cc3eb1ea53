// The search over settings files: the input's first byte says which file its rest is, "r" the registry, "p"
// platform.ini, "s" the configuration store, and any other both INI files of the controller's disk.
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Each input begins on a state folder without the files of the one before: platform.ini names hosts that the
    // time source looks up, for one.
    std::error_code ignored;
    for (const char* left : {"platform.ini", "registry", "store", "disk/qv-rt.ini", "disk/c/qv-rt.ini"})
        std::filesystem::remove(fuzz::Root::Path() / left, ignored);
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0]) {
    case 'r': settings_search::SearchRegistry(file); break;
    case 'p': settings_search::SearchPlatformIni(file); break;
    case 's': settings_search::SearchStore(file); break;
    default: settings_search::SearchIniFiles(file); break;
    }
    return 0;
}
