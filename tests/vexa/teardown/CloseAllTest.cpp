// An open and a close-all stepped into each other: each case is a host process of its own, so that an open that goes
// on on a destroyed board fails the case, not the program.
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

} // namespace
