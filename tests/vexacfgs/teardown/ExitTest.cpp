// A configuration server that its host leaves with a tool's session open and a live grab running, so that its
// teardown runs at exit: it ends cleanly, and an event that reaches it after that teardown, as a framework that is late
// sends one, does not quietly use its session table and device lists again once they are gone. A debug or sanitizer
// build stops the program at the first such use; a release build reports each holder once and goes on (ServerHost.cpp).
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The teardown at exit closes the session and ends the grab while the images it holds are still there: before, the
// image library's registry went first, and the grab thread wrote into an image freed under it.
TEST(Exit, WithASessionOpenAndALiveGrabRunningEndsCleanly)
{
    const test::TemporaryRoot root;
    test::ChildProcess host({test::BuildPath("bin/vexacfgs_server_host"), "leave", std::to_string(test::FreePort())});
    ASSERT_TRUE(host.AwaitOutput("in use")) << host.Output();
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_EQ(test::Occurrences(host.Output(), "used after the module's teardown"), 0u) << host.Output();
}

TEST(LateUnload, IsCaughtAndNotQuietlyServedFromStateThatIsGone)
{
    const test::TemporaryRoot root;
    test::ChildProcess host({test::BuildPath("bin/vexacfgs_server_host"), "late", std::to_string(test::FreePort())});
    ASSERT_TRUE(host.AwaitOutput("in use")) << host.Output();
    const int code = host.Wait();
    const std::string& output = host.Output();
    // The unload closes the sessions first, then drops the device lists' enumeration.
    const std::string sessions = "vexacfgs: the session map was used after the module's teardown";
    const std::string lists = "vexacfgs: the table of device lists was used after the module's teardown";
#ifdef QV_FAIL_FAST
    // The first use stops the program before the event returns.
    EXPECT_EQ(code, 128 + SIGABRT) << output;
    const std::pair<std::string, size_t> expected[] = {{sessions, 1}, {"late unload 1:", 0}};
#else
    // The second event finds both built again, and reports nothing more.
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(test::Occurrences(test::ReadRootFile("system.log"), sessions), 1u);
    const std::pair<std::string, size_t> expected[] = {{sessions, 1},
                                                       {lists, 1},
                                                       {"used after the module's teardown", 2},
                                                       {"late unload 1: 0", 1},
                                                       {"late unload 2: 0", 1}};
#endif
    for (const auto& [text, count] : expected)
        EXPECT_EQ(test::Occurrences(output, text), count) << text << "\n" << output;
}

} // namespace
