// Session buffers of an interface closed without freeing its resources: the ones the driver handed out stay the
// caller's, the ones it never did go with the unit. Each case is a process of its own that loads the module with
// dlopen and counts the platform's memory blocks.
#include "tests/vexa/bufferarrays/HostCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Case = test::HostCase;

class SessionBuffer : public testing::TestWithParam<Case>
{};

TEST_P(SessionBuffer, GoesWithTheUnitUnlessHandedOut)
{
    test::ExpectTheHostPasses("vexa_session_buffer_host", GetParam().name, GetParam().boards);
}

constexpr Case kCases[] = {
    {"failed_snap_buffer", "a snap into null that times out, then the interface closed keeping its resources: nothing "
                           "is left"},
    {"failed_snap_area_buffer", "the same through the area snap"},
    {"failed_snap_buffer_replaced",
     "a failed snap's buffer replaced by a larger snap's: only the larger, handed out, is left, the caller's"},
    {"handed_out_then_taken_back",
     "a snap buffer handed out, then set back to null by a failed snap: it stays the caller's to dispose of"},
    {"failed_ring_setup_buffers",
     "a ring setup into null entries that fails and sets them back to null, then the interface closed keeping its "
     "resources: nothing is left"},
    {"grab_buffer_handed_out",
     "a grab into null, then the interface closed keeping its resources: the grab's buffer stays the caller's to write "
     "and to dispose of, also once a new unit of the interface closed freeing its own"},
};

INSTANTIATE_TEST_SUITE_P(Driver, SessionBuffer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
