// A controller in a second process, serving the configuration tool on a port of the test's, and a session of our own
// client on it.
#pragma once

#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace test {

class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = FreePort();
        SetRemotePort(port);
        GiveTheControllerItsOwnPort();
        controller = std::make_unique<ChildProcess>(std::vector<std::string>{BuildPath("bin/controller")});
        ASSERT_TRUE(controller->AwaitOutput("vexacfgs: serves the configuration tool on port " + std::to_string(port)))
            << controller->Output();
        ASSERT_TRUE(Eventually([&] {
            int32_t version = 0;
            return RemoteSession::RemoteQueryVersion("127.0.0.1", &version) == kCfgOk;
        }));
        int status = 0;
        session = std::make_unique<RemoteVEXAConfigSession>("tool", "127.0.0.1", "img0", status);
        ASSERT_EQ(status, 0);
    }

    void TearDown() override
    {
        session.reset();
        controller.reset();
    }

    /// Ends the controller at once, as a crash would.
    void KillController()
    {
        controller->Signal(SIGKILL);
        controller->Wait();
    }

    uint16_t port = 0;
    std::unique_ptr<ChildProcess> controller;
    std::unique_ptr<RemoteVEXAConfigSession> session;
};

} // namespace test
