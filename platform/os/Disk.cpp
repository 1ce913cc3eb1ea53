#include "platform/os/Disk.h"

#include "platform/os/detail/UnmadeFolders.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/StateRoot.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace os {
namespace {

constexpr char kSeparator = '/';
constexpr char kOtherSeparator = '\\';

/// The components of a path without ".", "" and "..", or nothing when ".." climbs above the root.
std::optional<std::vector<std::string_view>> Components(std::string_view path)
{
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const size_t end = path.find(kSeparator);
        const std::string_view component = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            if (components.empty())
                return std::nullopt;
            components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    return components;
}

bool IsWithin(const fs::path& path, const fs::path& root)
{
    auto inner = path.begin();
    for (auto outer = root.begin(); outer != root.end(); ++outer, ++inner) {
        if (outer->empty())
            continue; // a trailing separator of the root
        if (inner == path.end() || *inner != *outer)
            return false;
    }
    return true;
}

// Never destroyed, like the disk root it resolves: files are opened until the process ends.
const fs::path& CanonicalDisk()
{
    static const auto* disk = new fs::path([] {
        if (const std::string fault = util::DiskRootFault(); !fault.empty())
            detail::ReportUnmadeFolder(util::DiskRoot(), fault);
        std::error_code error;
        fs::path canonical = fs::canonical(util::DiskRoot(), error);
        return error ? util::DiskRoot() : canonical;
    }());
    return *disk;
}

bool IsDanglingLink(const fs::path& path)
{
    struct stat link
    {};
    struct stat target
    {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) != 0;
}

// The path below the disk, its links not yet followed; nothing when it is empty, holds a NUL or climbs above the root.
std::optional<fs::path> Unresolved(std::string_view controllerPath)
{
    if (controllerPath.empty() || controllerPath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string path(controllerPath);
    for (char& character : path) {
        if (character == kOtherSeparator)
            character = kSeparator;
    }
    const auto components = Components(path);
    if (!components)
        return std::nullopt;
    fs::path mapped = CanonicalDisk();
    for (const std::string_view component : *components)
        mapped /= component;
    return mapped;
}

// A link inside the disk may point anywhere; what counts is where the path really leads.
std::optional<fs::path> ResolvedWithin(const fs::path& mapped)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(mapped, error);
    if (error || !IsWithin(resolved, CanonicalDisk()))
        return std::nullopt;
    return resolved;
}

} // namespace

std::optional<fs::path> MapPath(std::string_view controllerPath)
{
    const auto mapped = Unresolved(controllerPath);
    if (!mapped)
        return std::nullopt;
    // A dangling link at the end would let a created file appear wherever it points.
    auto resolved = ResolvedWithin(*mapped);
    if (!resolved || IsDanglingLink(*resolved))
        return std::nullopt;
    return resolved;
}

std::optional<std::string> WhyUnmapped(std::string_view controllerPath)
{
    const auto mapped = Unresolved(controllerPath);
    if (!mapped || MapPath(controllerPath))
        return std::nullopt;
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(*mapped, error);
    if (error)
        return error.message();
    if (!IsWithin(resolved, CanonicalDisk()))
        return "it leads out of the disk, to " + resolved.string();
    if (IsDanglingLink(resolved)) {
        // Where the link would lead, had it a file at its end: out of the disk is said as any link out is.
        if (const auto leads = util::WhereLinksLead(resolved); leads && !IsWithin(*leads, CanonicalDisk()))
            return "it leads out of the disk, to " + leads->string();
        const fs::path target = fs::read_symlink(resolved, error);
        return "it is a symbolic link to nothing (" + (error ? error.message() : target.string()) + ")";
    }
    return std::nullopt;
}

std::optional<fs::path> MapEntryPath(std::string_view controllerPath)
{
    const auto mapped = Unresolved(controllerPath);
    if (!mapped || *mapped == CanonicalDisk())
        return std::nullopt;
    const auto folder = ResolvedWithin(mapped->parent_path());
    if (!folder)
        return std::nullopt;
    return *folder / mapped->filename();
}

} // namespace os
