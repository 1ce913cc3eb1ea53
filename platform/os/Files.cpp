/*
 * Runs C-style file calls on host files after translating the controller paths they are given.
 * Path calls other than ReplaceFile go through OnHostPath or, where they act on a folder entry,
 * OnEntryPath; both end in OnMapped, which turns a refused path into EACCES. Calls on a descriptor
 * go straight to the host, since the path was settled when the descriptor was opened. mkdir
 * reports a folder it could not make, and ReplaceFile later asks about such folders to name the
 * cause of a failed write.
 */
#include "platform/os/Files.h"

#include "platform/os/Disk.h"
#include "platform/os/Log.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/detail/UnmadeFolders.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

// Pairs the host's listing with the one entry buffer that readdir hands out, so each readdir
// overwrites the entry returned before it. opendir allocates the pair and closedir frees it.
struct os::Dir
{
    DIR* listing = nullptr;
    DirEntry entry{};
};

namespace os {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

// `Result` is deduced from `failure` alone, and the result of `call` must convert to it; that is
// why callers cast nullptr to the pointer type they return. The string handed to `call` belongs to
// `mapped` and must not be kept after the call.
template <typename Result, typename Call>
Result OnMapped(const std::optional<fs::path>& mapped, Result failure, Call call)
{
    if (!mapped) {
        errno = EACCES;
        return failure;
    }
    return call(mapped->c_str());
}

/// Runs `call` on the host path, or fails with EACCES when the disk refuses the path.
template <typename Result, typename Call>
Result OnHostPath(const char* path, Result failure, Call call)
{
    // A null path counts as refused and gives EACCES, as a string_view cannot be made from null.
    return OnMapped(path ? MapPath(path) : std::nullopt, failure, call);
}

/// The same for calls on the folder entry itself, which act on a link and not on what it points to.
template <typename Result, typename Call>
Result OnEntryPath(const char* path, Result failure, Call call)
{
    return OnMapped(path ? MapEntryPath(path) : std::nullopt, failure, call);
}

// The controller's flag values are not the host's, so each one is translated: 0x601 (write only,
// create, truncate) becomes O_WRONLY | O_CREAT | O_TRUNC, with O_CLOEXEC added. Bits that are not
// tested here are dropped.
int HostFlags(int flags)
{
    constexpr int kAccessMask = 0x3;
    int host = O_CLOEXEC;
    switch (flags & kAccessMask) {
    case kOpenWriteOnly: host |= O_WRONLY; break;
    case kOpenReadWrite: host |= O_RDWR; break;
    // An access value of 3 names no mode of its own and opens for reading too.
    default: host |= O_RDONLY; break;
    }
    if (flags & kOpenAppend)
        host |= O_APPEND;
    if (flags & kOpenCreate)
        host |= O_CREAT;
    if (flags & kOpenTruncate)
        host |= O_TRUNC;
    if (flags & kOpenExclusive)
        host |= O_EXCL;
    return host;
}

// The mode is copied as it is, because the type bits in Files.h are those of the host. Seconds are
// widened to 64 bits before they are multiplied: 2 s and 5 ns become 2'000'000'005.
FileStatus ToFileStatus(const struct stat& host)
{
    return {.mode = static_cast<uint32_t>(host.st_mode),
            .size = static_cast<uint64_t>(host.st_size),
            .modifiedNanoseconds = int64_t{host.st_mtim.tv_sec} * 1'000'000'000 + host.st_mtim.tv_nsec};
}

} // namespace

std::string FileIdentity::ToString() const
{
    // The colon keeps pairs apart that would otherwise run together: 1 and 23 give "1:23", 12 and
    // 3 give "12:3".
    return std::to_string(device) + ":" + std::to_string(inode);
}

int open(const char* path, int flags, int)
{
    // kFileMode matters only when the call creates the file, and the process's umask still takes
    // bits away from it.
    return OnHostPath(path, -1, [&](const char* host) { return ::open(host, HostFlags(flags), kFileMode); });
}

std::ptrdiff_t read(int descriptor, void* buffer, size_t size)
{
    return ::read(descriptor, buffer, size);
}

std::ptrdiff_t write(int descriptor, const void* buffer, size_t size)
{
    // The host may take fewer bytes than `size`, and the result says how many; the caller has to
    // write the rest.
    return ::write(descriptor, buffer, size);
}

int64_t lseek(int descriptor, int64_t offset, int whence)
{
    return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

int close(int descriptor)
{
    return ::close(descriptor);
}

std::FILE* fopen(const char* path, const char* mode)
{
    return OnHostPath(path, static_cast<std::FILE*>(nullptr), [&](const char* host) {
        // "e" keeps the descriptor from programs that a module may start.
        const std::string hostMode = std::string(mode ? mode : "r") + "e";
        return std::fopen(host, hostMode.c_str());
    });
}

std::FILE* tmpfile()
{
    return std::tmpfile();
}

int stat(const char* path, FileStatus* status)
{
    return OnHostPath(path, -1, [&](const char* host) {
        // Filled aside, so `*status` keeps its old content when the call fails. With a null
        // `status` the call only tests whether the path can be reached.
        struct stat found
        {};
        if (::stat(host, &found) != 0)
            return -1;
        if (status)
            *status = ToFileStatus(found);
        return 0;
    });
}

int mkdir(const char* path, int)
{
    return OnHostPath(path, -1, [](const char* host) {
        if (::mkdir(host, kFolderMode) == 0)
            return 0;
        // A folder that is there already is what callers that make a whole path expect, and one whose parent is
        // missing was named, where that could not be made, with the parent.
        const int error = errno;
        struct stat parent
        {};
        const fs::path folder(host);
        if (error != EEXIST && ::stat(folder.parent_path().c_str(), &parent) == 0)
            detail::ReportUnmadeFolder(folder, util::WhyNotMade(folder, {error, std::generic_category()}));
        // The stat and the report above may have changed errno, so mkdir's own error is put back
        // for the caller.
        errno = error;
        return -1;
    });
}

int rmdir(const char* path)
{
    return OnEntryPath(path, -1, [](const char* host) { return ::rmdir(host); });
}

int unlink(const char* path)
{
    return OnEntryPath(path, -1, [](const char* host) { return ::unlink(host); });
}

int remove(const char* path)
{
    return OnEntryPath(path, -1, [](const char* host) { return std::remove(host); });
}

int rename(const char* from, const char* to)
{
    // Both names are mapped before the host is called, so a refusal of either one changes nothing
    // on the disk.
    return OnEntryPath(from, -1, [&](const char* hostFrom) {
        return OnEntryPath(to, -1, [&](const char* hostTo) { return std::rename(hostFrom, hostTo); });
    });
}

Dir* opendir(const char* path)
{
    return OnHostPath(path, static_cast<Dir*>(nullptr), [](const char* host) -> Dir* {
        DIR* listing = ::opendir(host);
        if (!listing)
            return nullptr;
        return new Dir{.listing = listing};
    });
}

DirEntry* readdir(Dir* folder)
{
    if (!folder) {
        errno = EBADF;
        return nullptr;
    }
    // Null stands for the end of the listing as well as for an error. errno stays as the host left
    // it, so a caller that must tell the two apart clears it before the call.
    const dirent* entry = ::readdir(folder->listing);
    if (!entry)
        return nullptr;
    std::strncpy(folder->entry.d_name, entry->d_name, sizeof folder->entry.d_name - 1);
    // strncpy adds no NUL when the name fills the space it was given, so the last byte is set
    // here: 256 bytes hold a name of 255.
    folder->entry.d_name[sizeof folder->entry.d_name - 1] = '\0';
    return &folder->entry;
}

int closedir(Dir* folder)
{
    if (!folder) {
        errno = EBADF;
        return -1;
    }
    // Frees the Dir on return, after the host listing is closed and even if that close fails, so
    // the handle is dead either way.
    const std::unique_ptr<Dir> owned(folder);
    return ::closedir(owned->listing);
}

char* getcwd(char* buffer, size_t size)
{
    constexpr std::string_view kRoot = "/";
    // The root and its NUL need two bytes, so a `size` of 1 is already too small.
    if (!buffer || size <= kRoot.size()) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, kRoot.data(), kRoot.size());
    buffer[kRoot.size()] = '\0';
    return buffer;
}

std::error_code ReplaceFile(const char* path, std::string_view content)
{
    const auto mapped = path ? MapPath(path) : std::nullopt;
    const std::error_code error =
        mapped ? util::ReplaceFile(*mapped, content) : std::make_error_code(std::errc::permission_denied);
    // The callers answer with a status of their own, which cannot say which file it was or why.
    if (error) {
        // A refused path has no host path, so the log names it as the caller wrote it.
        const std::string named = mapped ? mapped->string() : std::string(path ? path : "");
        // A write into a folder that is missing, as one above it could not be made, fails for that cause alone.
        struct stat folder
        {};
        // Unmade folders are looked up only while the parent cannot be reached. If the parent
        // exists by now, the failure has another cause and the system's own error is logged.
        const auto unmade = mapped && ::stat(mapped->parent_path().c_str(), &folder) != 0
                                ? detail::UnmadeFolderAbove(mapped->parent_path())
                                : std::nullopt;
        // Said once for each file, however often a module tries it again.
        if (unmade)
            ReportOnce(util::Printf("disk: %s could not be written, as the folder %s could not be made", named.c_str(),
                                    unmade->c_str()));
        else
            logMsg("disk: %s could not be written: %s\n", named.c_str(), error.message().c_str());
    }
    return error;
}

std::optional<FileIdentity> GetFileIdentity(const char* path)
{
    return OnHostPath(path, std::optional<FileIdentity>{}, [](const char* host) -> std::optional<FileIdentity> {
        struct stat found
        {};
        // stat follows links, so a link and the file it leads to give the same identity.
        if (::stat(host, &found) != 0)
            return std::nullopt;
        return FileIdentity{.device = static_cast<uint64_t>(found.st_dev),
                            .inode = static_cast<uint64_t>(found.st_ino)};
    });
}

std::optional<int64_t> GetModifiedTime(const char* path)
{
    FileStatus status;
    // This is os::stat, found first from inside the namespace, and it maps the path; ::stat would
    // take it for a host path.
    if (stat(path, &status) != 0)
        return std::nullopt;
    return status.modifiedNanoseconds;
}

} // namespace os
