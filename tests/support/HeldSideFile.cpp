// Preloaded into a program of a test: the first side file that the program makes for a write is locked at once
// through a second open file, as by a sweep that met it before its writer's lock and then hangs, and held until the
// program ends.

// Each call is defined under its own name: with 64-bit offsets asked for, the headers would rename openat.
#undef _FILE_OFFSET_BITS

#include "tests/support/OpenMode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr const char* kSideMark = ".replacing-";

std::atomic<bool> g_taken{false};

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

/// Holds the lock of the side file `name`, taken relative to the folder open as `at`, that was just made as
/// `descriptor`, when it is the first.
int HoldTheFirst(int descriptor, int at, const char* name)
{
    if (descriptor < 0 || std::strstr(name, kSideMark) == nullptr || g_taken.exchange(true))
        return descriptor;
    const int held = Next<int (*)(int, const char*, int, ...)>("openat")(at, name, O_RDONLY | O_CLOEXEC);
    if (held >= 0 && flock(held, LOCK_EX | LOCK_NB) != 0)
        close(held);
    return descriptor;
}

} // namespace

extern "C" {

int openat(int at, const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    const int descriptor = Next<int (*)(int, const char*, int, ...)>("openat")(at, path, flags, mode);
    return (flags & O_CREAT) != 0 ? HoldTheFirst(descriptor, at, path) : descriptor;
}

int openat64(int at, const char* path, int flags, ...)
{
    QV_OPEN_MODE(flags)
    const int descriptor = Next<int (*)(int, const char*, int, ...)>("openat64")(at, path, flags, mode);
    return (flags & O_CREAT) != 0 ? HoldTheFirst(descriptor, at, path) : descriptor;
}

} // extern "C"
