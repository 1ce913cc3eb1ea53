/*
 * Writes failed checks to stderr and returns, so the caller carries on.
 */
#include "vexacfgs/source/ConfigSession/AssertionReport.h"

#include <cstdio>

void ReportAssertion(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
}
