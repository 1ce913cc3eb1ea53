#include "qv/sarvoXT/qvsxtcor/connection/ConnectionEvent.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::vector<std::string> s_lines;

TEST(ConnectionEventTest, TraceLinesShowTheModeTheTypeAndTheLength)
{
    char logFile[k_LogFileNameSize] = {};
    traceTags().applyLine("ConnectionEvents : 31 : yes", logFile);
    traceTags().logTagNames = false;
    s_lines.clear();
    setTraceLineSink([](const char* line, const timespec&) { s_lines.emplace_back(line); });

    const ConnectionEvent bare(PEER_DISCONNECTED);
    const ConnectionEvent withRecord(RECVD_SVC_DISCONNECT_REQUEST, ServiceDisconnectRecord{7});
    for (int mode : {0, 1, 2, 3, 7})
        traceEvent(&bare, k_TagConnectionEvents, "Origin", 1001, mode);
    traceEvent(&withRecord, k_TagConnectionEvents, "Origin", 1002, k_EventPosted);
    traceEvent(&bare, k_TagConnectionEvents + 1, "Origin", 1001, k_EventPosted); // a tag that is not enabled

    setTraceLineSink(nullptr);
    traceTags().clear();
    traceTags().logTagNames = true;

    ASSERT_EQ(s_lines.size(), 6u);
    const auto tail = [](const std::string& line) {
        const std::string origin = " | Origin | ";
        const std::string body = line.substr(line.find(origin) + origin.size());
        return body.substr(0, body.find(" | this="));
    };
    EXPECT_EQ(tail(s_lines[0]), "EV_POST : cn=1001 | t=PEER_DISCONNECTED | len=0");
    EXPECT_EQ(tail(s_lines[1]), "EV_PROC : cn=1001 | t=PEER_DISCONNECTED | len=0");
    EXPECT_EQ(tail(s_lines[2]), "EV_SCHED: cn=1001 | t=PEER_DISCONNECTED | len=0");
    EXPECT_EQ(tail(s_lines[3]), "EV_CANCL: cn=1001 | t=PEER_DISCONNECTED | len=0");
    EXPECT_EQ(tail(s_lines[4]), "????????: cn=1001 | t=PEER_DISCONNECTED | len=0");
    EXPECT_EQ(tail(s_lines[5]), "EV_POST : cn=1002 | t=RECVD_SVC_DISCONNECT_REQUEST | len=2");
}

} // namespace
