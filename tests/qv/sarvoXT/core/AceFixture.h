// ACE started around each test, and a reactor whose event loop runs on a thread of its own.
#pragma once

#include <ace/ACE.h>
#include <ace/Init_ACE.h>
#include <ace/Reactor.h>
#include <ace/TP_Reactor.h>

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace test {

class AceTest : public ::testing::Test
{
protected:
    // The options load anew each time ACE starts: each test begins with the defaults, whatever an earlier one wrote.
    void SetUp() override
    {
        for (const char* left : {"disk/qv-rt.ini", "disk/c/qv-rt.ini"})
            RemoveRootFile(left);
        ACE::init();
    }
    void TearDown() override
    {
        StopReactor();
        ACE::fini();
    }

    void RunReactor()
    {
        reactor = std::make_unique<ACE_Reactor>(new ACE_TP_Reactor, true);
        loop = std::thread([this] {
            reactor->owner(ACE_Thread::self());
            reactor->run_reactor_event_loop();
        });
    }
    void StopReactor()
    {
        if (loop.joinable()) {
            reactor->end_reactor_event_loop();
            loop.join();
        }
        reactor.reset();
    }

    std::unique_ptr<ACE_Reactor> reactor;
    std::thread loop;
};

} // namespace test
