#include "qv/sarvoXT/qvsxtcor/connection/ConnectionEvent.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::sarvoXT::XTCore;

TEST(ConnectionEventTest, TypesHaveTheirNamesAndOthersAreUnknown)
{
    const std::pair<int, const char*> cases[] = {
        {-1, "INVALID_EVENT_TYPE"}, {7, "RECV_AUTH_RESPONSE"},        {22, "PEER_DISCONNECTED"},
        {0, "INACTIVITY_TIMEOUT"},  {23, ">> UNKNOWN EVENT TYPE <<"}, {-2, ">> UNKNOWN EVENT TYPE <<"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_STREQ(typeDisplayString(EventType(type)), name) << type;
}

} // namespace
