// The search over settings files: the input's first byte says which file its rest is, by its value modulo 4, so that
// a search from nothing reaches each as often: "r" (2) the registry, "p" (0) platform.ini, "s" (3) the configuration
// store and "i" (1) both INI files of the controller's disk; "m" (1 too, with bit 2 set) reads those as a controller
// built without the messaging core does, and "t" (0 too, with bit 2 set) platform.ini.
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

// Each stand-in's shared library carries the support library of its own, as each module does, so the same classes
// are defined in more than one of them: only a definition that differs between them is a fault.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=1";
}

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
    static_assert('p' % 4 == 0 && 'i' % 4 == 1 && 'r' % 4 == 2 && 's' % 4 == 3);
    static_assert('m' % 4 == 1 && ('m' & 4) != 0 && ('i' & 4) == 0);
    static_assert('t' % 4 == 0 && ('t' & 4) != 0 && ('p' & 4) == 0);
    switch (data[0] % 4) {
    case 'p' % 4: settings_search::SearchPlatformIni(file, (data[0] & 4) != 0); break;
    case 'i' % 4: settings_search::SearchIniFiles(file, (data[0] & 4) != 0); break;
    case 'r' % 4: settings_search::SearchRegistry(file); break;
    case 's' % 4: settings_search::SearchStore(file); break;
    }
    return 0;
}
