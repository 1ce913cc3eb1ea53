#include "tests/support/OwnProcess.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test {

bool HandedToAProcessOfItsOwn()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() <= 1)
        return false;

    const testing::TestInfo& info = *unit.current_test_info();
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    // The new process has a root folder of its own: the test program's main makes one for every process.
    ChildProcess child({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name});
    const int exitCode = child.Wait();
    EXPECT_EQ(exitCode, 0) << name << " failed in a process of its own:\n" << child.Output();
    return true;
}

} // namespace test
