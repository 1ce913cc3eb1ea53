#include "platform/os/detail/UnmadeFolders.h"

#include "platform/os/Log.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace os::detail {
namespace {

namespace fs = std::filesystem;

struct Folder
{
    fs::path path;
    std::string why;
};

struct Reported
{
    std::mutex lock;
    std::vector<Folder> folders;
};

// Never destroyed: files are written until the process ends.
Reported& TheReported()
{
    static auto* reported = new Reported;
    return *reported;
}

bool IsBelow(const fs::path& path, const fs::path& folder)
{
    const auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

} // namespace

void ReportUnmadeFolder(const fs::path& folder, const std::string& why)
{
    {
        Reported& reported = TheReported();
        const std::scoped_lock guard(reported.lock);
        // One cause is named once: a folder below one named, or beside one named for the same cause (a read-only
        // parent), is kept for the writes that need it and not named again.
        const bool named = std::any_of(reported.folders.begin(), reported.folders.end(), [&](const Folder& earlier) {
            return IsBelow(folder, earlier.path) ||
                   (earlier.path.parent_path() == folder.parent_path() && earlier.why == why);
        });
        if (std::find_if(reported.folders.begin(), reported.folders.end(),
                         [&](const Folder& earlier) { return earlier.path == folder; }) == reported.folders.end())
            reported.folders.push_back(Folder{folder, why});
        if (named)
            return;
    }
    logMsg("disk: the folder %s%s\n", folder.c_str(), why.c_str());
}

std::optional<fs::path> UnmadeFolderAbove(const fs::path& path)
{
    Reported& reported = TheReported();
    const std::scoped_lock guard(reported.lock);
    for (const Folder& folder : reported.folders)
        if (IsBelow(path, folder.path))
            return folder.path;
    return std::nullopt;
}

} // namespace os::detail
