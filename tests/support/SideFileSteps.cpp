// Preloaded into a program of a test, steps in at the moments of a write or a sweep that a test cannot reach from
// outside:
//
//   QV_TEST_KILL_AFTER_SIDE_FILE_BELOW=/a/folder   the program kills itself as soon as it has made a side file
//                                                  ("NAME.replacing-XXXXXX") below that folder, as a power cut or a
//                                                  SIGKILL would stop a writer before its rename
//   QV_TEST_SWAP_SIDE_FOLDER_FOR=/another/folder   just after the program first looks for the mark of a side-file
//                                                  folder, that folder is moved aside (to NAME.moved) and a link to
//                                                  the other folder put in its place, as someone else could
//
// Only calls that a program makes through the dynamic linker are seen: the C library's own inner calls are not.

// Each call is defined under its own name: with 64-bit offsets asked for, the headers would rename open to open64.
#undef _FILE_OFFSET_BITS

#include "tests/support/OpenMode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kMark = ".qv-side-files";

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// The path of the open file `descriptor`; empty when it cannot be told.
std::string PathOf(int descriptor)
{
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    return readlink(link.c_str(), path, sizeof path - 1) < 0 ? std::string() : std::string(path);
}

/// Ends the program when `descriptor` is a side file just made below the folder that the setting names.
void KillAfterSideFile(int descriptor)
{
    static const std::string folder = Setting("QV_TEST_KILL_AFTER_SIDE_FILE_BELOW");
    if (descriptor < 0 || folder.empty())
        return;
    const std::string path = PathOf(descriptor);
    const size_t slash = path.rfind('/');
    if (path.starts_with(folder + "/") && slash != std::string::npos &&
        path.find(".replacing-", slash) != std::string::npos)
        kill(getpid(), SIGKILL);
}

/// Swaps the folder that holds `mark` for a link, once, when `mark` names a side-file folder's mark.
void SwapAfterLookingAt(const std::string& mark)
{
    static const std::string other = Setting("QV_TEST_SWAP_SIDE_FOLDER_FOR");
    static std::atomic<bool> swapped{false};
    const size_t slash = mark.rfind('/');
    if (other.empty() || slash == std::string::npos || std::string_view(mark).substr(slash + 1) != kMark ||
        swapped.exchange(true))
        return;
    const std::string folder = mark.substr(0, slash);
    Next<int (*)(const char*, const char*)>("rename")(folder.c_str(), (folder + ".moved").c_str());
    symlink(other.c_str(), folder.c_str());
}

/// `path` taken relative to the folder open as `at`.
std::string Absolute(int at, const char* path)
{
    if (path == nullptr || path[0] == '/' || at == AT_FDCWD)
        return path ? path : "";
    return PathOf(at) + "/" + path;
}

} // namespace

extern "C" {

int openat(int at, const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    const int descriptor = Next<int (*)(int, const char*, int, ...)>("openat")(at, path, flags, mode);
    KillAfterSideFile(descriptor);
    return descriptor;
}

int openat64(int at, const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    const int descriptor = Next<int (*)(int, const char*, int, ...)>("openat64")(at, path, flags, mode);
    KillAfterSideFile(descriptor);
    return descriptor;
}

int fstatat(int at, const char* path, struct stat* status, int flags)
{
    const int result = Next<int (*)(int, const char*, struct stat*, int)>("fstatat")(at, path, status, flags);
    SwapAfterLookingAt(Absolute(at, path));
    return result;
}

int fstatat64(int at, const char* path, struct stat64* status, int flags)
{
    const int result = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64")(at, path, status, flags);
    SwapAfterLookingAt(Absolute(at, path));
    return result;
}

int lstat(const char* path, struct stat* status)
{
    const int result = Next<int (*)(const char*, struct stat*)>("lstat")(path, status);
    SwapAfterLookingAt(Absolute(AT_FDCWD, path));
    return result;
}

int lstat64(const char* path, struct stat64* status)
{
    const int result = Next<int (*)(const char*, struct stat64*)>("lstat64")(path, status);
    SwapAfterLookingAt(Absolute(AT_FDCWD, path));
    return result;
}

} // extern "C"
