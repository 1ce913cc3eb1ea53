#include "tests/support/OwnProcess.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {
namespace {

/// Above the time limit of any one test; a test that takes it has hung.
constexpr auto kOwnProcessLimit = 10 * kPatience;

} // namespace

bool HandedToAProcessOfItsOwn()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() <= 1)
        return false;

    const testing::TestInfo& info = *unit.current_test_info();
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    // The new process has a root folder of its own: the test program's main makes one for every process. It reports
    // each test it runs, whatever the settings of this one, so that a filter that ran nothing shows.
    std::vector<std::string> command{std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name,
                                     "--gtest_brief=0"};
    if (GTEST_FLAG_GET(also_run_disabled_tests))
        command.emplace_back("--gtest_also_run_disabled_tests");
    ChildProcess child(command);
    const std::optional<int> exitCode = child.WaitAtMost(kOwnProcessLimit);
    if (!exitCode) {
        ADD_FAILURE() << name << " did not end in a process of its own within "
                      << std::chrono::seconds(kOwnProcessLimit).count() << " s:\n"
                      << child.Output();
        return true;
    }
    EXPECT_EQ(*exitCode, 0) << name << " failed in a process of its own:\n" << child.Output();
    if (*exitCode != 0)
        return true;
    if (child.Output().find("[  SKIPPED ] " + name) != std::string::npos) {
        [&] { GTEST_SKIP() << name << " was skipped in a process of its own:\n" << child.Output(); }();
    } else {
        EXPECT_NE(child.Output().find("[       OK ] " + name), std::string::npos)
            << name << " did not run in a process of its own:\n"
            << child.Output();
    }
    return true;
}

} // namespace test
