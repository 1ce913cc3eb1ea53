// Preloaded into a program of a test, makes the C library's file calls fail as a file system would that the test
// cannot set up without privileges:
//
//   QV_TEST_REFUSE_LOCKS=ENOLCK       flock fails so everywhere (ENOLCK, EOPNOTSUPP or ENOSYS), as on file systems
//                                     that keep no locks
//   QV_TEST_FAILING_FOLDER=/a/folder  below that folder (by the path named, not resolved)
//   QV_TEST_FAILING_ERROR=ENOSPC      writing to a file fails so, as on a full disk,
//                          EROFS      every call that would change the folder's content fails so, as on a
//                                     read-only file system, or
//                          EXDEV      a rename into or out of the folder fails so, as between two mounts of one
//                                     file system
//
// Only calls that a program makes through the dynamic linker are seen: the C library's own inner calls are not.

// Each call is defined under its own name: with 64-bit offsets asked for, the headers would rename open to open64.
#undef _FILE_OFFSET_BITS

#include "tests/support/OpenMode.h"
#include <dirent.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Failures
{
    int lockError = 0;
    std::string folder;
    int writeError = 0;    ///< ENOSPC: writes to files below the folder fail
    int readOnlyError = 0; ///< EROFS: changes below the folder fail
    int crossingError = 0; ///< EXDEV: renames across the folder's edge fail
};

/// The errors that the settings can name.
constexpr struct
{
    std::string_view name;
    int error;
} kNamedErrors[] = {
    {"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOSYS", ENOSYS},
    {"ENOSPC", ENOSPC}, {"EROFS", EROFS},           {"EXDEV", EXDEV},
};

/// The error that `name` names; 0 for none.
int ErrorNamed(const char* name)
{
    for (const auto& named : kNamedErrors)
        if (name != nullptr && named.name == name)
            return named.error;
    return 0;
}

const Failures& TheFailures()
{
    static const Failures failures = [] {
        Failures made;
        made.lockError = ErrorNamed(std::getenv("QV_TEST_REFUSE_LOCKS"));
        if (const char* folder = std::getenv("QV_TEST_FAILING_FOLDER"); folder && *folder) {
            made.folder = folder;
            while (made.folder.size() > 1 && made.folder.back() == '/')
                made.folder.pop_back();
            const int error = ErrorNamed(std::getenv("QV_TEST_FAILING_ERROR"));
            (error == EROFS ? made.readOnlyError : error == EXDEV ? made.crossingError : made.writeError) = error;
        }
        return made;
    }();
    return failures;
}

/// The next definition of the C library's function `name`, the one this file stands in front of.
template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Below(const std::string& path)
{
    const std::string& folder = TheFailures().folder;
    return !folder.empty() && path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

/// The absolute form of `path`, taken relative to the folder open as `at`.
std::string Absolute(int at, const char* path)
{
    if (path == nullptr)
        return {};
    if (path[0] == '/')
        return path;
    char base[PATH_MAX] = {};
    if (at == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return path;
    } else {
        const std::string link = "/proc/self/fd/" + std::to_string(at);
        if (readlink(link.c_str(), base, sizeof base - 1) < 0)
            return path;
    }
    return std::string(base) + "/" + path;
}

/// Fails a change of `path` on a read-only folder; true when it does, with errno set.
bool RefuseChange(int at, const char* path)
{
    if (TheFailures().readOnlyError == 0 || !Below(Absolute(at, path)))
        return false;
    errno = TheFailures().readOnlyError;
    return true;
}

/// Fails a rename from one side of the folder's edge to the other; true when it does, with errno set.
bool RefuseCrossing(int fromAt, const char* from, int toAt, const char* to)
{
    if (TheFailures().crossingError == 0 || Below(Absolute(fromAt, from)) == Below(Absolute(toAt, to)))
        return false;
    errno = TheFailures().crossingError;
    return true;
}

bool ChangesContent(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

/// Fails a write to the open file on a full disk; true when it does, with errno set.
bool RefuseWrite(int descriptor)
{
    if (TheFailures().writeError == 0)
        return false;
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    if (readlink(link.c_str(), path, sizeof path - 1) < 0 || !Below(path))
        return false;
    errno = TheFailures().writeError;
    return true;
}

bool FopenChanges(const char* mode)
{
    return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr;
}

} // namespace

extern "C" {

int flock(int descriptor, int operation)
{
    if (const int error = TheFailures().lockError) {
        errno = error;
        return -1;
    }
    return Next<int (*)(int, int)>("flock")(descriptor, operation);
}

int open(const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    if (ChangesContent(flags) && RefuseChange(AT_FDCWD, path))
        return -1;
    return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    if (ChangesContent(flags) && RefuseChange(AT_FDCWD, path))
        return -1;
    return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int at, const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    if (ChangesContent(flags) && RefuseChange(at, path))
        return -1;
    return Next<int (*)(int, const char*, int, ...)>("openat")(at, path, flags, mode);
}

int openat64(int at, const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    if (ChangesContent(flags) && RefuseChange(at, path))
        return -1;
    return Next<int (*)(int, const char*, int, ...)>("openat64")(at, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    if (FopenChanges(mode) && RefuseChange(AT_FDCWD, path))
        return nullptr;
    return Next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    if (FopenChanges(mode) && RefuseChange(AT_FDCWD, path))
        return nullptr;
    return Next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

int mkdir(const char* path, mode_t mode)
{
    if (RefuseChange(AT_FDCWD, path))
        return -1;
    return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

int rename(const char* from, const char* to)
{
    if (RefuseChange(AT_FDCWD, from) || RefuseChange(AT_FDCWD, to) || RefuseCrossing(AT_FDCWD, from, AT_FDCWD, to))
        return -1;
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromAt, const char* from, int toAt, const char* to)
{
    if (RefuseChange(fromAt, from) || RefuseChange(toAt, to) || RefuseCrossing(fromAt, from, toAt, to))
        return -1;
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromAt, from, toAt, to);
}

int unlink(const char* path)
{
    if (RefuseChange(AT_FDCWD, path))
        return -1;
    return Next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int at, const char* path, int flags)
{
    if (RefuseChange(at, path))
        return -1;
    return Next<int (*)(int, const char*, int)>("unlinkat")(at, path, flags);
}

int rmdir(const char* path)
{
    if (RefuseChange(AT_FDCWD, path))
        return -1;
    return Next<int (*)(const char*)>("rmdir")(path);
}

ssize_t write(int descriptor, const void* bytes, size_t size)
{
    if (RefuseWrite(descriptor))
        return -1;
    return Next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, size);
}

ssize_t writev(int descriptor, const struct iovec* vector, int count)
{
    if (RefuseWrite(descriptor))
        return -1;
    return Next<ssize_t (*)(int, const struct iovec*, int)>("writev")(descriptor, vector, count);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset)
{
    if (RefuseWrite(descriptor))
        return -1;
    return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(descriptor, bytes, size, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t size, off64_t offset)
{
    if (RefuseWrite(descriptor))
        return -1;
    return Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(descriptor, bytes, size, offset);
}

} // extern "C"
