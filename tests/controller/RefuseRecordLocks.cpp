// Preloaded into a program of a test, makes fcntl's record locks fail as on a file system that keeps none, which a
// test cannot mount without privileges:
//
//   QV_TEST_REFUSE_LOCKS=ENOLCK     taking a record lock fails so (or EOPNOTSUPP, or ENOSYS), on every file
//
// Every other call of fcntl goes on to the C library unchanged.

// Both names are defined: with 64-bit offsets asked for, the headers would rename fcntl to fcntl64.
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string_view>

namespace {

using Fcntl = int (*)(int, int, ...);

int RefusalError()
{
    static const int error = [] {
        const char* name = std::getenv("QV_TEST_REFUSE_LOCKS");
        const std::string_view text = name != nullptr ? name : "";
        if (text == "ENOLCK")
            return ENOLCK;
        if (text == "EOPNOTSUPP")
            return EOPNOTSUPP;
        if (text == "ENOSYS")
            return ENOSYS;
        return 0;
    }();
    return error;
}

bool TakesALock(int command)
{
    switch (command) {
    case F_SETLK:
    case F_SETLKW:
#if F_SETLK64 != F_SETLK
    case F_SETLK64:
    case F_SETLKW64:
#endif
    case F_OFD_SETLK:
    case F_OFD_SETLKW: return true;
    default: return false;
    }
}

} // namespace

// The argument is taken as a pointer whatever the command, as the C library's own fcntl takes it.
extern "C" int fcntl64(int descriptor, int command, ...)
{
    static const auto next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl64"));
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (TakesALock(command) && RefusalError() != 0) {
        errno = RefusalError();
        return -1;
    }
    return next(descriptor, command, argument);
}

// The C library's fcntl64 takes every command of fcntl, with its own kind of argument.
extern "C" int fcntl(int descriptor, int command, ...) __attribute__((alias("fcntl64")));
