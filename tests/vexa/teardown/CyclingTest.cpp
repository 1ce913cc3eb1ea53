// The driver loaded and unloaded a hundred times in one process, each time with an interface, a session, a running
// ring and interface files in use: every unload gives back its descriptors and threads and unmaps the module, and a
// sanitizer build finds nothing leaked when the process ends. The host is a plain C program that checks the counts
// and the mappings itself after each unload (CyclingHost.c).
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(Cycling, AHundredLoadsAndUnloadsLeaveNothingBehind)
{
    const test::TemporaryRoot root;
    test::ChildProcess host({test::BuildPath("bin/vexa_cycling_host"), test::BuildPath("modules/vexa.out"), "100"});
    const auto code = host.WaitAtMost(std::chrono::minutes(8));
    ASSERT_TRUE(code.has_value()) << host.Output();
    EXPECT_EQ(*code, 0) << host.Output();
    EXPECT_NE(host.Output().find("cycled 100 times"), std::string::npos) << host.Output();
}

} // namespace
