/* What the plain C hosts of these tests share: binding an export by name and checking a status. */
#ifndef VEXA_TEARDOWN_HOST_SUPPORT_H
#define VEXA_TEARDOWN_HOST_SUPPORT_H

#include <stdint.h>
#include <stdio.h>

#include "tests/support/HostFail.h"

/* Binds the export `name` of the module `driver` to a local of the export's own type; the host fails without it. */
#define BIND(name)                                                                                                     \
    typedef __typeof__(&name) name##Function;                                                                          \
    name##Function name = (name##Function)dlsym(driver, #name);                                                        \
    if (name == NULL)                                                                                                  \
        return Fail(#name, dlerror());

/* The host fails with the call's name and status when the call returns an error. */
#define CHECK(call)                                                                                                    \
    do {                                                                                                               \
        int32_t status_ = (call);                                                                                      \
        if (status_ < 0) {                                                                                             \
            fprintf(stderr, "%s failed: 0x%08X\n", #call, (unsigned)status_);                                          \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)

#endif
