// An element write and a start of the list's session, stepped into each other: each case is a host process of its
// own, so that the board writing into a buffer given up fails the case, not the program.
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class ListChange : public testing::TestWithParam<const char*>
{};

TEST_P(ListChange, TheUnitRunsOnTheBuffersItHoldsAndTheListNames)
{
    const test::TemporaryRoot root;
    test::ChildProcess host(
        {test::BuildPath("bin/vexa_list_change_host"), test::BuildPath("modules/vexa.out"), GetParam()});
    const std::optional<int> code = host.WaitAtMost(test::kPatience);
    ASSERT_TRUE(code.has_value()) << host.Output();
    EXPECT_EQ(*code, 0) << host.Output();
    EXPECT_NE(host.Output().find("passed"), std::string::npos) << host.Output();
}

INSTANTIATE_TEST_SUITE_P(Driver, ListChange,
                         testing::Values("element_write_racing_a_start", "start_racing_an_element_write",
                                         "start_between_a_write_and_its_step_down"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
