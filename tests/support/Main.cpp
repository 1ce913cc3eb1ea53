#include "tests/support/Environment.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    const test::TemporaryRoot root;
    return RUN_ALL_TESTS();
}
