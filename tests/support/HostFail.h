/* How the plain C hosts of the driver's tests end when an export or a module they need is not there. */
#ifndef TESTS_SUPPORT_HOST_FAIL_H
#define TESTS_SUPPORT_HOST_FAIL_H

#include <stdio.h>

/* Ends the host with 1 after saying what was not found or why. */
static inline int Fail(const char* what, const char* why)
{
    fprintf(stderr, "%s: %s\n", what, why != NULL ? why : "not found");
    return 1;
}

#endif
