#include "tests/support/Environment.h"

#include <gmock/gmock.h>

// Tests of exhausted memory ask for impossible sizes on purpose: the allocator is to answer null, as it does
// without the sanitizer, instead of ending the test.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

// The C library's newlocale never frees the list of folders it builds from LOCPATH, a few bytes a call; only the
// tests of a comma locale set LOCPATH.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    const test::TemporaryRoot root;
    return RUN_ALL_TESTS();
}
