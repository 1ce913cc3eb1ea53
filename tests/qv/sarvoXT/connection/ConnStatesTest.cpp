// The state that awaits the peer's AUTH once its stream is up, driven by the events that lead there.
#include "CoreFixture.h"

#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace fixture;
using namespace qv::sarvoXT::XTCore;

std::mutex s_lock;
std::vector<std::string> s_lines;

bool Traced(const std::string& text)
{
    std::lock_guard guard(s_lock);
    for (const std::string& line : s_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

/// A connection of the core without a stream, held by the test as well, in state NEW.
struct AwaitAuthMessage : ::testing::Test
{
    AwaitAuthMessage() : core(CoreOptions{.authSeconds = 2})
    {
        {
            std::lock_guard guard(s_lock);
            s_lines.clear();
        }
        setTraceLineSink([](const char* line, const timespec&) {
            std::lock_guard guard(s_lock);
            s_lines.emplace_back(line);
        });
        uint16_t id = 0;
        EXPECT_TRUE(core.manager().takeConnectionID(id));
        connection = new Connection(core.manager().reactor(), &core.manager(), id);
        connection->add_reference();
    }
    ~AwaitAuthMessage() override
    {
        connection->postEvent("test", INITIATE_SHUTDOWN);
        EXPECT_TRUE(test::Eventually([&] { return core.manager().numConnections() == 0; }));
        connection->remove_reference();
        setTraceLineSink(nullptr);
    }

    bool reaches(ConnState state)
    {
        return test::Eventually([&] { return connection->currentState() == state; });
    }

    Core core;
    Connection* connection = nullptr;
};

TEST_F(AwaitAuthMessage, IsEnteredWhenTheStreamComesUpAndAnswersTheAuthAsNewDoes)
{
    ASSERT_EQ(connection->currentState(), NEW);
    connection->postEvent("test", INBOUND_PEER_CONNECTED);
    ASSERT_TRUE(reaches(AWAIT_AUTH_MESSAGE));

    connection->postEvent("test", ALL_SOCKETS_CLOSED);
    ASSERT_TRUE(test::Eventually([] { return Traced("Received unexpected Event 20"); }));
    EXPECT_EQ(connection->currentState(), AWAIT_AUTH_MESSAGE);

    connection->post("test", AuthMessageRecord{.sourceID = 0x0200});
    ASSERT_TRUE(reaches(CONNECTED));
    EXPECT_EQ(connection->peerConnectionID(), 0x0200);
    EXPECT_FALSE(Traced("INACTIVITY_TIMEOUT in ConnStateAwaitAuthMessage"));
}

TEST_F(AwaitAuthMessage, APeerWithoutAuthEndsTheConnectionAfterTheAuthenticationTimeOut)
{
    connection->postEvent("test", INBOUND_PEER_CONNECTED);
    ASSERT_TRUE(reaches(AWAIT_AUTH_MESSAGE));
    EXPECT_TRUE(test::Eventually([&] { return core.manager().numConnections() == 0; }));
    EXPECT_TRUE(Traced("INACTIVITY_TIMEOUT in ConnStateAwaitAuthMessage"));
}

TEST_F(AwaitAuthMessage, ALostStreamEndsTheConnectionAtOnce)
{
    connection->postEvent("test", INBOUND_PEER_CONNECTED);
    ASSERT_TRUE(reaches(AWAIT_AUTH_MESSAGE));
    connection->postEvent("test", PEER_DISCONNECTED);
    EXPECT_TRUE(test::Eventually([&] { return core.manager().numConnections() == 0; }));
    EXPECT_FALSE(Traced("INACTIVITY_TIMEOUT in ConnStateAwaitAuthMessage"));
}

} // namespace
