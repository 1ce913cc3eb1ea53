#include "platform/os/detail/UnmadeFolders.h"

#include "platform/os/Log.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace os::detail {
namespace {

namespace fs = std::filesystem;

struct Reported
{
    std::mutex lock;
    std::vector<fs::path> folders;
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
        if (std::find(reported.folders.begin(), reported.folders.end(), folder) != reported.folders.end())
            return;
        reported.folders.push_back(folder);
    }
    logMsg("disk: the folder %s%s\n", folder.c_str(), why.c_str());
}

std::optional<fs::path> UnmadeFolderAbove(const fs::path& path)
{
    Reported& reported = TheReported();
    const std::scoped_lock guard(reported.lock);
    for (const fs::path& folder : reported.folders)
        if (IsBelow(path, folder))
            return folder;
    return std::nullopt;
}

} // namespace os::detail
