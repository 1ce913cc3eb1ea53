// Memory given up while a queued request or another board may still write it, or with an interface that closes:
// each case is a process of its own, a host that loads the module with dlopen on two boards, so that a write into
// freed memory fails one case rather than the program, and the leak checker sees what the driver left at its unload.
#include "tests/vexa/bufferarrays/HostCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QueuedWrite = test::NamedHostCase;

TEST_P(QueuedWrite, NothingIsWrittenIntoMemoryGivenUp)
{
    test::ExpectTheHostPasses("vexa_queued_write_host", GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(Driver, QueuedWrite,
                         testing::Values("queued_copy_into_a_disposed_buffer", "cancelled_copies_into_caller_memory",
                                         "stopped_and_closed_copies_into_caller_memory",
                                         "disposed_during_a_synchronous_copy",
                                         "host_image_of_another_boards_running_list",
                                         "host_image_of_a_replaced_running_list",
                                         "host_image_of_a_disposed_running_list", "host_list_given_up_by_close_all",
                                         "host_list_taken_up_again_after_a_close",
                                         "host_list_taken_up_again_after_close_all", "queued_copy_within_a_ring_buffer",
                                         "queued_copy_within_a_snapped_buffer", "copy_in_progress_under_close_all",
                                         "grab_against_a_list_taking_its_image", "host_list_goes_with_its_last_unit"),
                         test::CaseName);

} // namespace
