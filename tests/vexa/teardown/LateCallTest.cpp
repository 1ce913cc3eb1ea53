// A call that reaches the driver after its teardown, as a thread of an ending program makes one: the driver does not
// quietly build its state again, which would hide the fault and leak at every unload. A debug or sanitizer build
// stops the program at the first such use; a release build reports each holder once and goes on. Each case is a
// process of its own, a plain C host that loads the module with dlopen and calls it from a handler that runs after
// the module's teardown at exit.
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <string_view>

namespace {

struct Case
{
    const char* call;
    /// What the call reaches first after the teardown.
    const char* state;
    /// Whether that state refuses the call, rather than being built again.
    bool refused;
    /// What it reaches next, refused too, or null.
    const char* then = nullptr;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.call << " after teardown";
}

class LateCall : public testing::TestWithParam<Case>
{};

TEST_P(LateCall, IsCaughtAndNotQuietlyBuiltAgain)
{
    const test::TemporaryRoot root;
    test::ChildProcess host(
        {test::BuildPath("bin/vexa_late_call_host"), test::BuildPath("modules/vexa.out"), GetParam().call});
    ASSERT_TRUE(host.AwaitOutput("in use")) << host.Output();
    const int code = host.Wait();
    const std::string report = std::string("vexa: the ") + GetParam().state + " was used after the module's teardown";
    const std::string& output = host.Output();
#ifdef QV_FAIL_FAST
    EXPECT_EQ(code, 128 + SIGABRT) << output;
    EXPECT_EQ(test::Occurrences(output, report), 1u) << output;
    EXPECT_EQ(test::Occurrences(output, "late call 1:"), 0u) << output;
#else
    // The host calls twice; the second use finds the state built again, or refused again, and is not reported again.
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(test::Occurrences(output, report), 1u) << output;
    const char* const goesOn = GetParam().refused ? "; the call is refused" : "; it is built again and never freed";
    EXPECT_EQ(test::Occurrences(output, report + goesOn), 1u) << output;
    // Neither call is served, whichever way the state went.
    EXPECT_EQ(test::Occurrences(output, ": 0x00000000"), 0u) << output;
    if (GetParam().then != nullptr) {
        const std::string refused =
            std::string("vexa: the ") + GetParam().then + " was used after the module's teardown; the call is refused";
        EXPECT_EQ(test::Occurrences(output, refused), 1u) << output;
    }
    EXPECT_EQ(test::Occurrences(output, "used after the module's teardown"), GetParam().then != nullptr ? 2u : 1u)
        << output;
    EXPECT_EQ(test::Occurrences(output, "late call 2:"), 1u) << output;
    EXPECT_EQ(test::Occurrences(test::ReadRootFile("system.log"), report), 1u);
#endif
}

constexpr Case kCases[] = {
    // The interface-file manager is built again, and the kernel call that follows finds no dispatcher.
    {"names", "interface-file manager", false, "kernel-side dispatcher"},
    {"open", "interface-file manager", false, "kernel-side dispatcher"},
    {"close", "board registry", false},
    {"buffer", "buffer manager", true},
    {"list", "buffer-list container", true},
};

std::string Name(const testing::TestParamInfo<Case>& info)
{
    return info.param.call;
}

INSTANTIATE_TEST_SUITE_P(Driver, LateCall, testing::ValuesIn(kCases), Name);

} // namespace
