#include "platform/util/StateRoot.h"

#include <cstdlib>
#include <system_error>

namespace util {
namespace {

namespace fs = std::filesystem;

struct Folder
{
    fs::path path;
    /// Why it could not be made, where it could not.
    std::error_code error;
};

fs::path FindStateRoot()
{
    if (const char* root = std::getenv("QV_ROOT"); root && *root)
        return root;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return fs::path(state) / "qv-controller";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/state/qv-controller";
    return fs::temp_directory_path() / "qv-controller";
}

/// A folder that could not be made shows at the first file call that needs it, or where a program asks why.
Folder Made(fs::path path)
{
    Folder folder{std::move(path), {}};
    fs::create_directories(folder.path, folder.error);
    return folder;
}

// Never destroyed, like the disk itself: the system log and the modules' files are used until the process ends, by
// calls that come after the static objects of the modules and of this library are gone.
const Folder& Root()
{
    static const auto* root = new Folder(Made(FindStateRoot()));
    return *root;
}

/// The nearest of `path` and the folders above it that exists, when that one is no folder.
fs::path NotAFolderOnTheWay(const fs::path& path)
{
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        const fs::file_status status = fs::status(at, error);
        if (fs::exists(status))
            return fs::is_directory(status) ? fs::path() : at;
        if (at == at.parent_path())
            break;
    }
    return {};
}

} // namespace

const std::filesystem::path& StateRoot()
{
    return Root().path;
}

std::string StateRootFault()
{
    const Folder& root = Root();
    std::error_code error;
    if (fs::is_directory(root.path, error))
        return {};
    const std::string named = "the state folder " + root.path.string();
    const fs::path blocker = NotAFolderOnTheWay(root.path);
    if (blocker == root.path)
        return named + " is not a folder";
    if (!blocker.empty())
        return named + " cannot be made: " + blocker.string() + " is not a folder";
    return named + " cannot be made: " + (root.error ? root.error : error).message();
}

void SetStateRoot(const std::filesystem::path& path)
{
    setenv("QV_ROOT", path.c_str(), 1);
}

const std::filesystem::path& DiskRoot()
{
    static const auto* disk = new std::filesystem::path(Made(StateRoot() / "disk").path);
    return *disk;
}

} // namespace util
