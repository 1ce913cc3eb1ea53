#include "platform/util/StateRoot.h"

#include "platform/util/WriteAll.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace util {
namespace {

namespace fs = std::filesystem;

/// Where the state goes when the environment names no home: the system's folder for temporary files.
constexpr const char* kTemporaryFolder = "/tmp";
constexpr const char* kFolderName = "qv-controller";

struct Folder
{
    fs::path path;
    /// Why it could not be made, where it could not.
    std::error_code error;
};

/// A variable of the base-directory rules that holds a relative path is to be ignored, not taken against the
/// working folder of whoever started the program.
const char* AbsoluteFolderIn(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return nullptr;
    if (fs::path(value).is_absolute())
        return value;
    WriteAll(STDERR_FILENO, std::string("state folder: warning: $") + variable + " is not an absolute path (" + value +
                                "): ignored, as the XDG base directory rules ask\n");
    return nullptr;
}

/// `path` from the root, so that every line that names a file of the state folder names it whole, wherever the
/// program was started. "." is dropped, and ".." with the folder before it unless that is a symbolic link: after a
/// link, ".." leads elsewhere than its text says, so it stays.
fs::path Whole(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return path;
    fs::path whole = absolute.root_path();
    for (const fs::path& part : absolute.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        if (part != "..")
            whole /= part;
        else if (!whole.has_relative_path())
            continue; // the root is its own parent
        else if (whole.filename() == ".." || fs::is_symlink(whole, error))
            whole /= part;
        else
            whole = whole.parent_path();
    }
    return whole;
}

fs::path FindStateRoot()
{
    if (const char* root = std::getenv("QV_ROOT"); root && *root)
        return Whole(root);
    if (const char* state = AbsoluteFolderIn("XDG_STATE_HOME"))
        return fs::path(state) / kFolderName;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/state" / kFolderName;
    // Taken as it stands and made on first use, as the folders above are: a $TMPDIR that names no folder yet is no
    // reason to fail before anything could say why.
    // A relative $TMPDIR is taken from the folder the program was started in, and named whole, as $QV_ROOT is.
    const char* temporary = std::getenv("TMPDIR");
    return Whole(fs::path(temporary && *temporary ? temporary : kTemporaryFolder) / kFolderName);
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

const Folder& Disk()
{
    static const auto* disk = new Folder(Made(Root().path / "disk"));
    return *disk;
}

/// What stands in the way of a folder at `path`, in words that follow its name: the nearest of it and the folders
/// above it that exists, when that one is no folder or a link that leads nowhere. Empty when nothing does.
std::string InTheWay(const fs::path& path)
{
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        const fs::file_status entry = fs::symlink_status(at, error);
        if (fs::exists(entry)) {
            const fs::file_status target = fs::status(at, error);
            std::string blocker;
            if (fs::is_symlink(entry) && !fs::exists(target))
                blocker = " is a link to " + fs::read_symlink(at, error).string() + ", which does not exist";
            else if (!fs::is_directory(target))
                blocker = " is not a folder";
            else
                return {};
            return at == path ? blocker : " cannot be made: " + at.string() + blocker;
        }
        if (at == at.parent_path())
            break;
    }
    return {};
}

/// Why `folder` is none, in the words of WhyNotMade; empty when it is a folder.
std::string Fault(const Folder& folder)
{
    std::error_code error;
    if (fs::is_directory(folder.path, error))
        return {};
    return WhyNotMade(folder.path, folder.error ? folder.error : error);
}

} // namespace

std::string WhyNotMade(const std::filesystem::path& folder, std::error_code error)
{
    if (const std::string blocker = InTheWay(folder); !blocker.empty())
        return blocker;
    return " cannot be made: " + error.message();
}

const std::filesystem::path& StateRoot()
{
    return Root().path;
}

std::string StateRootFault()
{
    const std::string fault = Fault(Root());
    return fault.empty() ? fault : "the state folder " + Root().path.string() + fault;
}

void SetStateRoot(const std::filesystem::path& path)
{
    setenv("QV_ROOT", Whole(path).c_str(), 1);
}

const std::filesystem::path& DiskRoot()
{
    return Disk().path;
}

std::string DiskRootFault()
{
    return Fault(Disk());
}

} // namespace util
