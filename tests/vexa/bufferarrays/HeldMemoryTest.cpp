// Memory that the board may still write, given up by the caller in a sequence of public calls: it stays until no
// write can reach it, a call that would leave it unheld is refused, and whatever the caller gives up is freed once.
// Each case is a process of its own, a plain C host that loads the module with dlopen, so that a write into freed
// memory fails one case rather than the program.
#include "tests/vexa/bufferarrays/HostCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Case = test::HostCase;

class HeldMemory : public testing::TestWithParam<Case>
{};

TEST_P(HeldMemory, StaysWhileTheBoardMayWriteItAndIsFreedOnce)
{
    test::ExpectTheHostPasses("vexa_held_memory_host", GetParam().name, GetParam().boards);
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
    {"setup_buffers_after_a_close_without_freeing",
     "a ring setup's buffers, its interface closed without freeing resources, handed to img1's sequence: img1's board "
     "writes them and each dispose answers 0",
     2},
    {"setup_buffers_left_at_unload",
     "a ring setup's buffers, its interface closed without freeing resources and the buffers never given back: the "
     "unload frees them"},
    {"ring_twice_on_one_array_closed_without_freeing",
     "a ring set up twice on one array, the second taking the first's buffers over, its interface closed without "
     "freeing resources: img1's board writes them and each dispose answers 0",
     2},
};

INSTANTIATE_TEST_SUITE_P(Driver, HeldMemory, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
