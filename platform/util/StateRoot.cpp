#include "platform/util/StateRoot.h"

#include <cstdlib>
#include <system_error>

namespace util {
namespace {

std::filesystem::path FindStateRoot()
{
    if (const char* root = std::getenv("QV_ROOT"); root && *root)
        return root;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "qv-controller";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/state/qv-controller";
    return std::filesystem::temp_directory_path() / "qv-controller";
}

std::filesystem::path Made(std::filesystem::path path)
{
    std::error_code ignored; // a missing folder shows at the first file call that needs it
    std::filesystem::create_directories(path, ignored);
    return path;
}

} // namespace

// Never destroyed, like the disk itself: the system log and the modules' files are used until the process ends, by
// calls that come after the static objects of the modules and of this library are gone.
const std::filesystem::path& StateRoot()
{
    static const auto* root = new std::filesystem::path(Made(FindStateRoot()));
    return *root;
}

void SetStateRoot(const std::filesystem::path& path)
{
    setenv("QV_ROOT", path.c_str(), 1);
}

const std::filesystem::path& DiskRoot()
{
    static const auto* disk = new std::filesystem::path(Made(StateRoot() / "disk"));
    return *disk;
}

} // namespace util
