// A buffer array handed from one setup to the next, as an application does after a stop, a change of region or to
// another board's session, or a stopped setup started again after calls that take its session back down: each
// acquisition gets whole frames into the array's buffers, the driver's buffers are freed once, with the last list that
// holds them, and the caller's are left to the caller. And a driver buffer handed to
// an export that writes an image: it gets the image whole, or is refused untouched when it is too small. Each case is a
// process of its own, a plain C host that loads the module with dlopen, so that a write into freed memory fails one
// case rather than the program.
#include "tests/vexa/bufferarrays/HostCase.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using Case = test::HostCase;

void ExpectTheHostPasses(const std::string& name, int boards)
{
    test::ExpectTheHostPasses("vexa_buffer_array_host", name, boards);
}

class ReusedArray : public testing::TestWithParam<Case>
{};

TEST_P(ReusedArray, GetsWholeFramesAndEndsCleanly)
{
    ExpectTheHostPasses(GetParam().name, GetParam().boards);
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
    {"snap_into_smaller_ring_buffer",
     "a snap of 480 lines into a buffer of a stopped ring of 240, refused, then the ring again"},
    {"lists_sharing_a_buffer", "two lists that both free one buffer, given in turn to the session"},
    {"disposed_list_in_use", "a list disposed of with its buffers while the session still holds it"},
    {"buffer_of_a_closed_session",
     "a buffer made for one board's session, listed for another's, after the first closed", 2},
    {"buffer_disposed_while_listed", "a buffer disposed of while the session holds a list that frees it"},
    {"rings_on_buffers_disposed_of_after_each",
     "rings on one array whose buffers the caller disposes of after each, asking for new ones"},
    {"grab_of_growing_region", "a grab of 240 lines, then a grab of 480 into the buffer that the first gave"},
    {"snap_of_growing_region", "a snap of 240 lines, then a snap of 480 into the buffer that the first gave"},
    {"ring_started_again",
     "a stopped ring started again on its list after its region was written with its own value, after the software "
     "trigger was put on and taken off, at half the height, and paced by the software trigger"},
    {"ring_of_caller_buffers_started_again",
     "a stopped ring of the caller's buffers started again after its region was written and the trigger put on and "
     "taken off"},
    {"sequence_started_again",
     "a filled sequence started again on its list after its region was written and the trigger put on and taken off"},
    {"ring_started_again_at_its_region",
     "a ring made for 240 lines: its start at 480 refused, nothing written, and at 240 it starts on the same list"},
    {"grab_started_again", "a grab started again after its region was written and the trigger put on and taken off"},
    {"clear_of_a_short_buffer",
     "a list of a driver buffer a line short of the image: the session acquires nothing into it and clears nothing"},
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

// Every export that writes an image into a buffer it is handed, given a driver buffer: one of the image's size gets
// the image whole, one a line short is refused with 0xBFF6000E and keeps every byte it had.
class DriverBufferOfAWriter : public testing::TestWithParam<std::tuple<const char*, const char*>>
{};

TEST_P(DriverBufferOfAWriter, GetsTheWholeImageOrIsRefusedWhenItIsALineShort)
{
    ExpectTheHostPasses(std::string(std::get<0>(GetParam())) + "/" + std::get<1>(GetParam()), 1);
}

constexpr const char* kWriters[] = {
    "snap",
    "snap_area",
    "grab",
    "grab_area",
    "copy_buffer",
    "copy_area",
    "copy_area_through_pointer",
    "copy_buffer_by_number",
    "copy_oldest_buffer_by_number",
    "copy_area_by_number",
    "ring",
    "sequence",
    "list_of_the_caller",
};

INSTANTIATE_TEST_SUITE_P(Driver, DriverBufferOfAWriter,
                         testing::Combine(testing::ValuesIn(kWriters), testing::Values("exact", "short")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

} // namespace
