// A buffer array handed from one setup to the next, as an application does after a stop or a change of region: each
// acquisition gets whole frames into the array's buffers, the driver's buffers are freed once, and the caller's are
// left to the caller. Each case is a process of its own, a plain C host that loads the module with dlopen, so that a
// write into freed memory fails one case rather than the program.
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

class ReusedArray : public testing::TestWithParam<Case>
{};

TEST_P(ReusedArray, GetsWholeFramesAndEndsCleanly)
{
    const test::TemporaryRoot root;
    test::WriteRootFile("platform.ini", "[board]\ncount = " + std::to_string(GetParam().boards) + "\n");
    test::ChildProcess host(
        {test::BuildPath("bin/vexa_buffer_array_host"), test::BuildPath("modules/vexa.out"), GetParam().name});
    const std::optional<int> code = host.WaitAtMost(test::kPatience);
    ASSERT_TRUE(code.has_value()) << host.Output();
    EXPECT_EQ(*code, 0) << host.Output();
    EXPECT_NE(host.Output().find("passed"), std::string::npos) << host.Output();
}

constexpr Case kCases[] = {
    {"ring_thrice", "a ring set up three times on one array that started empty"},
    {"sequence_twice", "a synchronous sequence set up twice on one array"},
    {"ring_of_growing_region", "a ring of 240 lines, then of 480 and of 240 again on one array"},
    {"ring_then_sequence", "a ring, a sequence and a ring on one array"},
    {"caller_buffers", "rings and a sequence on the caller's own buffers, which it uses and frees after the close"},
    {"caller_buffers_marked_for_release",
     "rings on the caller's own buffers, after the session's list was disposed of with its buffers"},
    {"mixed_buffers", "rings and a sequence on an array of caller buffers and empty entries"},
    {"snap_into_ring_buffer", "a snap into a buffer of the stopped ring, then the ring again"},
    {"lists_sharing_a_buffer", "two lists that both free one buffer, given in turn to the session"},
    {"disposed_list_in_use", "a list disposed of with its buffers while the session still holds it"},
    {"buffer_of_a_closed_session",
     "a buffer made for one board's session, listed for another's, after the first closed", 2},
    {"buffer_disposed_while_listed", "a buffer disposed of while the session holds a list that frees it"},
    {"rings_on_buffers_disposed_of_after_each",
     "rings on one array whose buffers the caller disposes of after each, asking for new ones"},
    {"grab_of_growing_region", "a grab of 240 lines, then a grab of 480 into the buffer that the first gave"},
    {"snap_of_growing_region", "a snap of 240 lines, then a snap of 480 into the buffer that the first gave"},
    {"ring_of_another_session_that_closes",
     "img1's ring on the array of img0's stopped ring, acquiring after img0 closes", 2},
    {"ring_of_another_session_closed_first",
     "img1's ring on the array of img0's stopped ring, closed before img0 runs its ring again", 2},
    {"rings_of_two_sessions_first_closes_while_acquiring",
     "img1's ring on the array of img0's earlier ring, img0 on new buffers, img0 closed while both acquire", 2},
    {"rings_of_two_sessions_second_closes_while_acquiring",
     "img1's ring on the array of img0's earlier ring, img0 on new buffers, img1 closed while both acquire", 2},
};

INSTANTIATE_TEST_SUITE_P(Driver, ReusedArray, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
