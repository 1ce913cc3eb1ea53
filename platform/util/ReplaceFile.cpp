#include "platform/util/ReplaceFile.h"

#include "platform/util/FileLock.h"
#include "platform/util/LastError.h"
#include "platform/util/ScopeExit.h"
#include "platform/util/StateRoot.h"
#include "platform/util/WriteAll.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace util {
namespace {

/// What follows the target's name in a side file's name; six letters or digits stand in place of the Xs.
constexpr std::string_view kSideMark = ".replacing-";
constexpr std::string_view kUniquePart = "XXXXXX";
/// A side file's name starts with this much of the target's name at most, which is only there to tell a person
/// what was being written, so that the whole name stays within what a folder entry can hold.
constexpr size_t kTargetNameKept = 128;
/// A sweep can take a side file only in the moment between its creation and its writer's lock; a writer that loses
/// it there makes another, and losing it this often means something else removes our files.
constexpr int kCreateAttempts = 8;
constexpr mode_t kSideFolderMode = 0755;
/// That of a replaced file and of the folder's mark.
constexpr mode_t kFileMode = 0644;
/// Another process can make or take over the side-file folder at the same moment; past this many turns the write
/// goes beside its target.
constexpr int kFolderAttempts = 4;
/// What the mark says to a person who looks into the folder.
constexpr std::string_view kSideFileFolderNote =
    "This folder holds the side files of writes that are under way: each is renamed over the file that it replaces\n"
    "once it is written whole. A start of the controller removes those that no writer holds any more.\n";

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
/// What a side file's unique part is drawn from.
constexpr std::string_view kUniqueLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
/// The folders named in a report of side files beside their targets, at most.
constexpr size_t kFoldersNamed = 5;
/// The folders that a sweep goes through at most to count the files named as side files beside their targets, so that
/// a start on a big disk without a side-file folder of the system's own stays short. A controller's disk holds a few
/// dozen.
constexpr size_t kMostFoldersCounted = 1000;
/// The system's table of mounts: a line for each, its mount point the fifth field.
constexpr const char* kMountTable = "/proc/self/mountinfo";
constexpr size_t kMountPointField = 4;
/// A byte that cannot stand in a field of the table is written as a backslash and three octal digits.
constexpr size_t kEscapeDigits = 3;
constexpr int kOctal = 8;

/// An open file or folder, closed when this goes.
class Descriptor
{
public:
    explicit Descriptor(int value = -1) : m_value(value) {}
    ~Descriptor()
    {
        if (m_value >= 0)
            close(m_value);
    }
    Descriptor(Descriptor&& other) noexcept : m_value(std::exchange(other.m_value, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }

    int get() const { return m_value; }
    explicit operator bool() const { return m_value >= 0; }

private:
    int m_value;
};

bool SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/// Whether the open file is the one that `name` names in the folder open as `folder` now.
bool StillNamed(int descriptor, int folder, const char* name)
{
    struct stat opened
    {
    }, named{};
    return fstat(descriptor, &opened) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(opened, named);
}

bool IsSideFileName(std::string_view name)
{
    const size_t mark = name.rfind(kSideMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view unique = name.substr(mark + kSideMark.size());
    return unique.size() == kUniquePart.size() && std::all_of(unique.begin(), unique.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c));
           });
}

/// The folder that holds `path`.
fs::path FolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

/// Whether the folder open as `folder` holds the mark of a side-file folder of the system's own. The mark is looked
/// at in the folder that is open, so that what the name leads to a moment later does not matter.
bool Marked(int folder)
{
    struct stat mark
    {};
    return fstatat(folder, kSideFileFolderMark.data(), &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode);
}

/// Calls `each` with the name and type (a `DT_` value) of each entry of the folder open as `folder`, but . and ..
template <typename Each>
void ForEachEntry(int folder, Each&& each)
{
    // A listing of its own, so that its position is not the folder's descriptor's.
    const int listing = openat(folder, ".", kFolderFlags);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            each(entry->d_name, entry->d_type);
    }
    closedir(entries);
}

bool IsEmpty(int folder)
{
    bool empty = true;
    ForEachEntry(folder, [&](const char*, unsigned char) { empty = false; });
    return empty;
}

/// The top of the file system `device` on the way from `folder` up to the state folder, where that file system's
/// side-file folder lies: the state folder itself when it is on that file system. Nothing when `folder` lies outside
/// the state folder, where the system makes no folder of its own.
std::optional<fs::path> TopOfFileSystem(const fs::path& folder, dev_t device)
{
    std::error_code error;
    fs::path root = fs::absolute(StateRoot(), error).lexically_normal();
    fs::path at = fs::absolute(folder, error).lexically_normal();
    if (error)
        return std::nullopt;
    for (fs::path* path : {&root, &at})
        if (!path->has_filename() && path->has_relative_path())
            *path = path->parent_path();
    struct stat status
    {};
    if (stat(root.c_str(), &status) == 0 && status.st_dev == device)
        return root;
    const fs::path relative = at.lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return std::nullopt;
    fs::path top = at;
    for (fs::path up = at.parent_path(); up != root; up = up.parent_path()) {
        if (stat(up.c_str(), &status) != 0 || status.st_dev != device)
            break;
        top = up;
    }
    return top;
}

/// A mount point as the table of mounts writes it, its escaped bytes read back.
std::string Unescaped(std::string_view field)
{
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        const std::string_view digits = field.substr(i + 1, kEscapeDigits);
        if (field[i] == '\\' && digits.size() == kEscapeDigits &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
            path += static_cast<char>(std::stoi(std::string(digits), nullptr, kOctal));
            i += kEscapeDigits;
        } else {
            path += field[i];
        }
    }
    return path;
}

/// Where file systems are mounted below the folder `folder`, relative to it; nothing when the system's table of
/// mounts cannot be read.
std::optional<std::vector<fs::path>> MountsBelow(const fs::path& folder)
{
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    std::ifstream table(kMountTable);
    if (error || !table)
        return std::nullopt;
    std::vector<fs::path> mounts;
    for (std::string line; std::getline(table, line);) {
        std::string_view rest = line;
        for (size_t field = 0; field < kMountPointField && !rest.empty(); ++field)
            rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));
        const fs::path relative = fs::path(Unescaped(rest.substr(0, rest.find(' ')))).lexically_relative(real);
        if (!relative.empty() && relative != "." && *relative.begin() != "..")
            mounts.push_back(relative);
    }
    return mounts;
}

/// Makes the side-file folder `folder` and its mark. A process that makes it at the same time may win; its mark does
/// as well.
void MakeSideFolder(const fs::path& folder)
{
    if (mkdir(folder.c_str(), kSideFolderMode) != 0)
        return;
    const Descriptor made(open(folder.c_str(), kFolderFlags));
    if (!made)
        return;
    const Descriptor mark(openat(made.get(), kSideFileFolderMark.data(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode));
    // The mark is its name: a note that a full disk cuts short marks the folder all the same.
    if (mark)
        WriteAll(mark.get(), kSideFileFolderNote);
}

/// The side-file folder of the system's own on the file system of `folder`, open, and made when it is missing; none
/// when there can be none there, or when what stands in its place is not the system's own.
Descriptor OwnSideFolderFor(const fs::path& folder)
{
    struct stat target
    {};
    if (stat(folder.c_str(), &target) != 0)
        return Descriptor();
    const std::optional<fs::path> top = TopOfFileSystem(folder, target.st_dev);
    if (!top)
        return Descriptor();
    const fs::path own = *top / kSideFileFolder;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        Descriptor side(open(own.c_str(), kFolderFlags));
        if (!side) {
            // A link, a file, or a folder that cannot be opened is not the system's own.
            if (errno != ENOENT)
                return Descriptor();
            MakeSideFolder(own);
            continue;
        }
        struct stat opened
        {};
        if (Marked(side.get()))
            return fstat(side.get(), &opened) == 0 && opened.st_dev == target.st_dev ? std::move(side) : Descriptor();
        // Only an empty folder is made anew, such as one whose making was cut off before its mark: rmdir leaves a
        // folder that holds anything.
        if (rmdir(own.c_str()) != 0)
            return Descriptor();
    }
    return Descriptor();
}

/// A name for a side file of `target`, with a unique part drawn afresh.
std::string SideFileName(const std::string& target)
{
    thread_local std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<size_t> letter(0, kUniqueLetters.size() - 1);
    std::string name = target.substr(0, kTargetNameKept);
    name += kSideMark;
    for (size_t i = 0; i < kUniquePart.size(); ++i)
        name += kUniqueLetters[letter(draw)];
    return name;
}

/// Creates a side file for `path` in the folder open as `folder` and locks it, where the file system keeps locks;
/// the descriptor, or -1 with errno set.
int CreateLockedSideFile(int folder, const fs::path& path, std::string& name)
{
    const std::string target = path.filename().string();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        name = SideFileName(target);
        const int descriptor =
            openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return -1;
        // Never waits: only a sweep that met the file before this lock can hold it, and that sweep removes it, so
        // the writer makes another rather than wait on a process that may hang.
        const bool refused = LockRetrying(descriptor, LOCK_EX | LOCK_NB) != 0;
        if (refused && errno == EWOULDBLOCK) {
            close(descriptor);
            continue;
        }
        if (refused && !LocksUnsupported(errno)) {
            const int error = errno;
            unlinkat(folder, name.c_str(), 0);
            close(descriptor);
            errno = error;
            return -1;
        }
        // Once the lock is held and the name is still ours, no sweep removes the file. Without locks no sweep
        // removes it either, as no sweep can lock it.
        if (StillNamed(descriptor, folder, name.c_str()))
            return descriptor;
        close(descriptor);
    }
    errno = EAGAIN;
    return -1;
}

/// Replaces `path` through a side file in the folder open as `folder`; `made` tells whether the side file could be
/// made there.
std::error_code ReplaceThrough(int folder, const fs::path& path, std::string_view content, bool& made)
{
    std::string temporary;
    const int descriptor = CreateLockedSideFile(folder, path, temporary);
    made = descriptor >= 0;
    if (!made)
        return LastError();
    bool renamed = false;
    // The lock goes with the descriptor, so it is closed after the rename (or the removal).
    ScopeExit cleanup([&] {
        if (!renamed)
            unlinkat(folder, temporary.c_str(), 0);
        close(descriptor);
    });

    std::error_code error = WriteAll(descriptor, content);
    // What the file system could not store shows here, so the close that follows has nothing left to report.
    if (!error && fsync(descriptor) != 0)
        error = LastError();
    if (!error && fchmod(descriptor, kFileMode) != 0)
        error = LastError();
    if (!error && renameat(folder, temporary.c_str(), AT_FDCWD, path.c_str()) != 0)
        error = LastError();
    renamed = !error;
    return error;
}

/// Removes the side file `name` of the folder open as `folder` unless its writer still holds it, or it cannot be
/// locked at all; `lockError` then says why.
bool RemoveIfAbandoned(int folder, const char* name, std::error_code& lockError)
{
    const Descriptor side(openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status
    {};
    if (!side || fstat(side.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (LockRetrying(side.get(), LOCK_EX | LOCK_NB) != 0) {
        if (LocksUnsupported(errno))
            lockError = LastError();
        return false;
    }
    // A writer that was done in the meantime renamed the file into place: the name is gone, or another's.
    return StillNamed(side.get(), folder, name) && unlinkat(folder, name, 0) == 0;
}

/// Goes down the state folder through open folders, never by a path that a link could turn elsewhere: it sweeps the
/// side-file folder at the top of each file system it meets, and counts the files named as side files on those
/// that have none of the system's own.
class Sweeper
{
public:
    /// `mounts` are where file systems are mounted below the state folder, when the system can tell: the sweep then
    /// goes only through the folders that lead to one, and to files named as side files on a file system with no
    /// side-file folder of the system's own, so that a big disk does not slow a start.
    explicit Sweeper(std::optional<std::vector<fs::path>> mounts) : m_mounts(std::move(mounts)) {}

    /// Sweeps the file system whose top folder is open as `top`, `shown`, which is `relative` to the state folder,
    /// and those below it.
    void FileSystem(int top, const fs::path& shown, const fs::path& relative)
    {
        struct stat status
        {};
        if (fstat(top, &status) != 0 || !m_seen.emplace(status.st_dev, status.st_ino).second)
            return;
        bool own = false;
        {
            const Descriptor side(openat(top, kSideFileFolder.data(), kFolderFlags));
            if (side && Marked(side.get())) {
                own = true;
                RemoveAbandoned(side.get(), shown / kSideFileFolder);
            } else if (side ? !IsEmpty(side.get()) : errno != ENOENT) {
                // An empty folder is no one's yet: the next write makes it its own.
                m_sweep.foreignFolders.push_back(shown / kSideFileFolder);
            }
        }
        SideFileSweep::Beside beside{.fileSystem = shown};
        Walk(top, shown, relative, status.st_dev, own ? nullptr : &beside, true);
        if (beside.count != 0) {
            std::sort(beside.folders.begin(), beside.folders.end());
            m_sweep.besideTargets.push_back(std::move(beside));
        }
    }

    SideFileSweep Result() { return std::move(m_sweep); }

private:
    void RemoveAbandoned(int side, const fs::path& shown)
    {
        ForEachEntry(side, [&](const char* name, unsigned char type) {
            std::error_code lockError;
            if ((type == DT_REG || type == DT_UNKNOWN) && IsSideFileName(name) &&
                RemoveIfAbandoned(side, name, lockError))
                ++m_sweep.removed;
            if (lockError && !m_sweep.lockError) {
                m_sweep.lockError = lockError;
                m_sweep.lockRefusedIn = shown;
            }
        });
    }

    /// Whether a file system is mounted at the folder `relative` to the state folder or below it; when the system
    /// cannot tell, any may be.
    bool LeadsToAMount(const fs::path& relative) const
    {
        return !m_mounts || std::any_of(m_mounts->begin(), m_mounts->end(), [&](const fs::path& mount) {
            return std::mismatch(relative.begin(), relative.end(), mount.begin(), mount.end()).first == relative.end();
        });
    }

    /// Goes through the folder open as `folder`, `shown`, `relative` to the state folder, of the file system
    /// `device`, `atTop` when it is that file system's top; counts into `beside` unless that file system has a
    /// side-file folder of the system's own.
    void Walk(int folder, const fs::path& shown, const fs::path& relative, dev_t device, SideFileSweep::Beside* beside,
              bool atTop)
    {
        bool counted = false;
        ForEachEntry(folder, [&](const char* name, unsigned char type) {
            // The file system's side-file folder is swept above, or is the user's.
            if (type == DT_LNK || (atTop && name == kSideFileFolder))
                return;
            struct stat status
            {};
            if (type != DT_REG && fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            if (type == DT_REG || S_ISREG(status.st_mode)) {
                if (beside != nullptr && IsSideFileName(name)) {
                    ++beside->count;
                    if (!counted && beside->folderCount++ < kFoldersNamed)
                        beside->folders.push_back(shown);
                    counted = true;
                }
                return;
            }
            if (!S_ISDIR(status.st_mode))
                return;
            SideFileSweep::Beside* counting = beside;
            if (counting != nullptr && ++m_foldersCounted > kMostFoldersCounted) {
                counting->cut = true;
                counting = nullptr;
            }
            if (counting == nullptr && !LeadsToAMount(relative / name))
                return;
            const Descriptor inner(openat(folder, name, kFolderFlags));
            struct stat opened
            {};
            if (!inner || fstat(inner.get(), &opened) != 0)
                return;
            if (opened.st_dev != device)
                FileSystem(inner.get(), shown / name, relative / name);
            else if (m_seen.emplace(opened.st_dev, opened.st_ino).second)
                Walk(inner.get(), shown / name, relative / name, device, counting, false);
        });
    }

    std::optional<std::vector<fs::path>> m_mounts;
    size_t m_foldersCounted = 0;
    SideFileSweep m_sweep;
    /// The folders gone through, so that one mounted below itself is gone through once.
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

} // namespace

std::optional<fs::path> WhereLinksLead(const fs::path& path)
{
    // As many as the system follows in one open.
    constexpr int kMostLinks = 40;
    std::error_code error;
    fs::path target = path;
    // A link to nothing is followed by hand: the system's resolution stops at the link itself.
    for (int links = 0; fs::is_symlink(fs::symlink_status(target, error)); ++links) {
        const fs::path next = fs::read_symlink(target, error);
        if (error || links == kMostLinks)
            return std::nullopt;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    target = fs::weakly_canonical(target, error);
    if (error)
        return std::nullopt;
    return target;
}

fs::path FileBehindLink(const fs::path& path, bool& outside)
{
    outside = false;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)))
        return path;
    const std::optional<fs::path> target = WhereLinksLead(path);
    if (!target)
        return path;
    const fs::path root = fs::weakly_canonical(StateRoot(), error);
    const fs::path inside = target->lexically_relative(root);
    outside = error || inside.empty() || *inside.begin() == "..";
    return *target;
}

std::error_code ReplaceFile(const fs::path& path, std::string_view content)
{
    const fs::path beside = FolderOf(path);
    if (const Descriptor own = OwnSideFolderFor(beside)) {
        bool made = false;
        const std::error_code error = ReplaceThrough(own.get(), path, content, made);
        // One file system can be mounted at two places, and a rename does not cross from one to the other.
        if (made && error != std::errc::cross_device_link)
            return error;
    }
    const Descriptor folder(open(beside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return LastError();
    bool made = false;
    return ReplaceThrough(folder.get(), path, content, made);
}

SideFileSweep RemoveAbandonedSideFiles(const fs::path& stateFolder)
{
    Sweeper sweeper(MountsBelow(stateFolder));
    if (const Descriptor root(open(stateFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); root)
        sweeper.FileSystem(root.get(), stateFolder, fs::path());
    return sweeper.Result();
}

} // namespace util
