// Preloaded into a program of a test: the first side file that the program makes for a write is locked at once
// through a second open file, as by a sweep that met it before its writer's lock and then hangs, and held until the
// program ends.

// Each call is defined under its own name: with 64-bit offsets asked for, the headers would rename mkostemp.
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr const char* kSideMark = ".replacing-";

std::atomic<bool> g_taken{false};

int HoldTheFirst(int descriptor, const char* name)
{
    if (descriptor < 0 || std::strstr(name, kSideMark) == nullptr || g_taken.exchange(true))
        return descriptor;
    const int held = open(name, O_RDONLY | O_CLOEXEC);
    if (held >= 0 && flock(held, LOCK_EX | LOCK_NB) != 0)
        close(held);
    return descriptor;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int mkostemp(char* pattern, int flags)
{
    return HoldTheFirst(Next<int (*)(char*, int)>("mkostemp")(pattern, flags), pattern);
}

int mkostemp64(char* pattern, int flags)
{
    return HoldTheFirst(Next<int (*)(char*, int)>("mkostemp64")(pattern, flags), pattern);
}

} // extern "C"
