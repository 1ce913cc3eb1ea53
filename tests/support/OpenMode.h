// For a shim that stands in front of the C library's open calls: the mode that a call was given.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

// An open's mode is passed only with O_CREAT or O_TMPFILE, whose bits include O_DIRECTORY's: a folder opened for
// reading has none to read. Declares `mode` in the calling function, whose last named parameter is `flags`.
#define QV_OPEN_MODE(flags)                                                                                            \
    mode_t mode = 0;                                                                                                   \
    if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) {                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = static_cast<mode_t>(va_arg(arguments, int));                                                            \
        va_end(arguments);                                                                                             \
    }
