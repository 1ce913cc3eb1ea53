/*
 * Runs a small body on threads made by the controller factory and checks identity, priority,
 * exceptions and refused parameters, then lets the current thread act for another process id. The
 * controller reaches the body through a pointer, so the body is declared first and outlives it.
 * What the body recorded is read only after join or destroy has waited for the thread.
 */
#include "platform/ksl/Thread.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// Notes which controller and thread it ran with. Both fields are atomic because the new thread
// writes them and the test thread reads them.
class Body final : public iThread
{
public:
    int32_t threadMain(iThreadController* controller) override
    {
        seenController = controller;
        threadId = tThreadUtility::getCurrentThreadId();
        if (fail)
            throw std::runtime_error("boom");
        return 0;
    }

    std::atomic<iThreadController*> seenController{nullptr};
    std::atomic<uint32_t> threadId{0};
    // Needs no atomic, since it is set before create starts the thread.
    bool fail = false;
};

} // namespace

TEST(Thread, RunsThreadMainOnAThreadOfItsOwnAndJoinWaitsForIt)
{
    Body body;
    tStatus status = 0;
    iThreadController* controller = tThreadControllerFactory::create({.thread = &body}, &status);
    ASSERT_NE(controller, nullptr);
    controller->join(&status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(controller->isRunning());
    EXPECT_EQ(body.seenController, controller);
    EXPECT_NE(body.threadId, 0u);
    EXPECT_NE(body.threadId, tThreadUtility::getCurrentThreadId());
    EXPECT_EQ(controller->getThreadId(), body.threadId);
    tThreadControllerFactory::destroy(controller);
}

TEST(Thread, AnExceptionEndsOnlyItsThread)
{
    Body body;
    body.fail = true;
    iThreadController* controller =
        tThreadControllerFactory::create({.thread = &body, .priority = kThreadPriorityHigh});
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getPriority(), kThreadPriorityHigh);
    // There is no join here, so destroy itself has to wait for the thread. Otherwise the checks
    // below could run before the body did.
    tThreadControllerFactory::destroy(controller);
    EXPECT_NE(body.threadId, 0u);
    EXPECT_NE(test::ReadRootFile("system.log").find("ksl: a thread ended by an exception: boom\n"), std::string::npos)
        << "reported in the system log";
}

TEST(Thread, RefusesABlockWithoutThreadOrOfAnotherVersion)
{
    Body body;
    // Each block has one thing wrong: the first has the default version but no thread, the second
    // a good thread but version 2.
    for (const tThreadControllerFactory::tParam param :
         {tThreadControllerFactory::tParam{}, tThreadControllerFactory::tParam{.version = 2, .thread = &body}}) {
        tStatus status = 0;
        EXPECT_EQ(tThreadControllerFactory::create(param, &status), nullptr);
        EXPECT_EQ(status, kKslStatusBadParameter);
    }
}

TEST(Process, AThreadCanActForAClientProcess)
{
    const uint32_t own = processGetID();
    EXPECT_NE(own, 0u);
    {
        const ksl::ActAsProcess client(own + 1);
        EXPECT_EQ(tProcessUtility::getCurrentProcessId(), own + 1);
        EXPECT_EQ(processGetID(), own + 1);
    }
    // The end of the scope above put the thread's own process id back.
    EXPECT_EQ(processGetID(), own);
}
