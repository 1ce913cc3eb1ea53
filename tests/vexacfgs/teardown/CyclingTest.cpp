// The configuration server loaded and unloaded with the driver a hundred times in one process, each time with a tool's
// session open over RPC and a live grab running: every unload gives back its descriptors and threads and unmaps both
// modules, and a sanitizer build finds nothing leaked when the process ends. The host checks the counts and the
// mappings itself after each unload (ServerHost.cpp). Under an emulator a cycle takes close to a second, each RPC round
// trip and grabbed frame run instruction by instruction, so a hundred take minutes on a loaded machine; a quarter of
// them still shows the counts staying flat from cycle to cycle.
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

#ifdef QV_EMULATED
constexpr int kCycles = 25;
#else
constexpr int kCycles = 100;
#endif

TEST(Cycling, RepeatedLoadsAndUnloadsWithASessionAndALiveGrabLeaveNothingBehind)
{
    const test::TemporaryRoot root;
    test::ChildProcess host({test::BuildPath("bin/vexacfgs_server_host"), "cycle", std::to_string(kCycles),
                             std::to_string(test::FreePort())});
    const auto code = host.WaitAtMost(std::chrono::minutes(8));
    ASSERT_TRUE(code.has_value()) << host.Output();
    EXPECT_EQ(*code, 0) << host.Output();
    EXPECT_NE(host.Output().find("cycled " + std::to_string(kCycles) + " times"), std::string::npos) << host.Output();
}

} // namespace
