// An element write and a start of the list's session, stepped into each other: each case is a host process of its
// own, so that the board writing into a buffer given up fails the case, not the program.
#include "tests/vexa/bufferarrays/HostCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ListChange = test::NamedHostCase;

TEST_P(ListChange, TheUnitRunsOnTheBuffersItHoldsAndTheListNames)
{
    test::ExpectTheHostPasses("vexa_list_change_host", GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Driver, ListChange,
                         testing::Values("element_write_racing_a_start", "start_racing_an_element_write",
                                         "start_between_a_write_and_its_step_down"),
                         test::CaseName);

} // namespace
