// Memory that the board may still write, given up by the caller in a sequence of public calls: it stays until no
// write can reach it, a call that would leave it unheld is refused, and whatever the caller gives up is freed once.
// Each case is a process of its own, a plain C host that loads the module with dlopen, so that a write into freed
// memory fails one case rather than the program.
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct Case
{
    /// The host's name for the case, which is the test's too.
    const char* name;
    const char* what;
    /// The simulated boards on the bus; the second is "img1".
    int boards = 1;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class HeldMemory : public testing::TestWithParam<Case>
{};

TEST_P(HeldMemory, StaysWhileTheBoardMayWriteItAndIsFreedOnce)
{
    const test::TemporaryRoot root;
    test::WriteRootFile("platform.ini", "[board]\ncount = " + std::to_string(GetParam().boards) + "\n");
    test::ChildProcess host(
        {test::BuildPath("bin/vexa_held_memory_host"), test::BuildPath("modules/vexa.out"), GetParam().name});
    const std::optional<int> code = host.WaitAtMost(test::kPatience);
    ASSERT_TRUE(code.has_value()) << host.Output();
    EXPECT_EQ(*code, 0) << host.Output();
    EXPECT_NE(host.Output().find("passed"), std::string::npos) << host.Output();
}

constexpr Case kCases[] = {
    {"one_list_two_sessions",
     "a list running in img0's session and configured in img1's: no element write while img0 runs, and the buffer "
     "img0's board writes stays when the caller disposes of it",
     2},
    {"one_list_two_sessions_first_stopped",
     "a list stopped in img0's session and configured in img1's, then written: img0 programs the board again before "
     "it runs",
     2},
    {"two_addresses_in_one_element",
     "an element listing driver buffer A that frees driver buffer B: the list's end frees B and leaves A"},
    {"two_addresses_in_one_element_acquired",
     "the same element acquired into, its list let go as the interface closes: B is freed and A left"},
    {"replaced_snap_buffer",
     "a snap buffer that a larger snap replaced, snapped into again: refused, untouched, and still the caller's"},
    {"replaced_grab_buffer",
     "a grab buffer that a larger grab replaced, grabbed into again: refused, untouched, and still the caller's"},
};

INSTANTIATE_TEST_SUITE_P(Driver, HeldMemory, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
