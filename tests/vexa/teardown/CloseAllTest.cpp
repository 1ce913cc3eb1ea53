// An open and a close-all stepped into each other, and an open of a board whose unit a close has just taken from a
// waiting thread: each case is a host process of its own, so that work that goes on on a destroyed board or unit fails
// the case, not the program.
#include "tests/vexa/bufferarrays/HostCase.h"

#include <gtest/gtest.h>

namespace {

using CloseAllDuringAnOpen = test::NamedHostCase;

TEST_P(CloseAllDuringAnOpen, TheOpenGoesOnOnALiveBoardAndTheNextCloseAllEndsIt)
{
    test::ExpectTheHostPasses("vexa_close_all_host", GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Driver, CloseAllDuringAnOpen, testing::Values("open_of_a_new_board_racing_close_all"),
                         test::CaseName);

using ReopenDuringAWait = test::NamedHostCase;

TEST_P(ReopenDuringAWait, TheClosedUnitOutlivesTheThreadThatTheCloseWokeFromItsWait)
{
    test::ExpectTheHostPasses("vexa_close_all_host", GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Driver, ReopenDuringAWait,
                         testing::Values("callers_wait_ended_by_a_close_of_its_interface",
                                         "callers_wait_ended_by_a_close_all",
                                         "callers_wait_timed_out_as_a_close_of_its_interface_ends_it",
                                         "callers_wait_timed_out_as_a_close_all_ends_it",
                                         "queued_wait_ended_by_a_close_of_its_interface",
                                         "queued_wait_ended_by_a_close_all"),
                         test::CaseName);

} // namespace
