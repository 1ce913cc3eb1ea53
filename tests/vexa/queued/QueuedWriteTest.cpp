// Memory given up while a queued request or another board may still write it, or with an interface that closes:
// each case is a process of its own, a host that loads the module with dlopen on two boards, so that a write into
// freed memory fails one case rather than the program, and the leak checker sees what the driver left at its unload.
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class QueuedWrite : public testing::TestWithParam<const char*>
{};

TEST_P(QueuedWrite, NothingIsWrittenIntoMemoryGivenUp)
{
    const test::TemporaryRoot root;
    test::WriteRootFile("platform.ini", "[board]\ncount = 2\n");
    test::ChildProcess host(
        {test::BuildPath("bin/vexa_queued_write_host"), test::BuildPath("modules/vexa.out"), GetParam()});
    const std::optional<int> code = host.WaitAtMost(test::kPatience);
    ASSERT_TRUE(code.has_value()) << host.Output();
    EXPECT_EQ(*code, 0) << host.Output();
    EXPECT_NE(host.Output().find("passed"), std::string::npos) << host.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Driver, QueuedWrite,
    testing::Values("queued_copy_into_a_disposed_buffer", "cancelled_copies_into_caller_memory",
                    "stopped_and_closed_copies_into_caller_memory", "disposed_during_a_synchronous_copy",
                    "host_image_of_another_boards_running_list", "host_image_of_a_replaced_running_list",
                    "host_image_of_a_disposed_running_list", "host_list_given_up_by_close_all",
                    "host_list_taken_up_again_after_a_close", "host_list_taken_up_again_after_close_all",
                    "queued_copy_within_a_ring_buffer", "queued_copy_within_a_snapped_buffer",
                    "copy_in_progress_under_close_all", "grab_against_a_list_taking_its_image",
                    "host_list_goes_with_its_last_unit"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
