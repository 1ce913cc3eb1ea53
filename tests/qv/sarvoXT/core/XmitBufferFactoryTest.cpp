// The transmit pool: its blocks, their completions and the pruning timer.
#include "AceFixture.h"

#include "qv/sarvoXT/qvsxtcor/XmitBufferFactory.h"
#include "tests/support/Environment.h"

#include <ace/Select_Reactor.h>

#include <atomic>

namespace {

using namespace qv::sarvoXT::XTCore;

class Completion : public SendCompletion
{
public:
    void addRef() override { ++count; }
    void release() override { --count; }
    void signal(bool written) override { signals.push_back(written); }

    int count = 0;
    std::vector<bool> signals;
};

class XmitBufferFactoryTest : public test::AceTest
{
protected:
    void SetUp() override
    {
        test::AceTest::SetUp();
        reactor = std::make_unique<ACE_Reactor>(new ACE_Select_Reactor, true);
    }
    void TearDown() override
    {
        StopReactor();
        test::AceTest::TearDown();
    }
};

TEST_F(XmitBufferFactoryTest, BlocksComeBackLastInFirstOutWithTheirPositionsReset)
{
    XmitBufferFactory pool(reactor.get());
    EXPECT_EQ(pool.pooled(), 5u);
    std::vector<XmitBuffer*> taken;
    for (int i = 0; i < 6; ++i)
        taken.push_back(pool.getBuffer());
    for (XmitBuffer* block : taken) {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->size(), 8192u);
        block->wr_ptr(100);
        block->rd_ptr(100);
        pool.returnBuffer(block);
    }
    EXPECT_EQ(pool.pooled(), 6u);
    XmitBuffer* again = pool.getBuffer();
    EXPECT_EQ(again, taken.back());
    EXPECT_EQ(again->length(), 0u);
    EXPECT_EQ(again->rd_ptr(), again->base());
    pool.returnBuffer(again);

    pool.handle_timeout(ACE_Time_Value::zero, nullptr);
    EXPECT_EQ(pool.pooled(), 5u);
}

TEST_F(XmitBufferFactoryTest, ACompletionIsSignalledOnceAndToldWhetherTheBlockWentOut)
{
    XmitBufferFactory pool(reactor.get());
    Completion completion;
    XmitBuffer* written = pool.getBuffer();
    written->completion(&completion);
    written->wr_ptr(50);
    written->rd_ptr(50);
    XmitBuffer* discarded = pool.getBuffer();
    discarded->completion(&completion);
    discarded->wr_ptr(50);
    discarded->rd_ptr(20);
    EXPECT_EQ(completion.count, 2);

    pool.returnBuffer(written);
    pool.returnBuffer(discarded);
    EXPECT_EQ(completion.signals, (std::vector<bool>{true, false}));
    EXPECT_EQ(completion.count, 0);
    XmitBuffer* next = pool.getBuffer();
    EXPECT_EQ(next->completion(), nullptr);
    pool.returnBuffer(next);
    EXPECT_EQ(completion.signals.size(), 2u);
}

TEST_F(XmitBufferFactoryTest, PruningCutsTwentyAndHurriesWhileSurplusIsLeft)
{
    XmitBufferFactory pool(reactor.get());
    std::vector<XmitBuffer*> taken;
    for (int i = 0; i < 35; ++i)
        taken.push_back(pool.getBuffer());
    for (XmitBuffer* block : taken)
        pool.returnBuffer(block);
    ASSERT_EQ(pool.pooled(), 35u);
    pool.handle_timeout(ACE_Time_Value::zero, nullptr);
    EXPECT_EQ(pool.pooled(), 15u);
    pool.handle_timeout(ACE_Time_Value::zero, nullptr);
    EXPECT_EQ(pool.pooled(), 5u);
    pool.handle_timeout(ACE_Time_Value::zero, nullptr);
    EXPECT_EQ(pool.pooled(), 5u);
}

TEST_F(XmitBufferFactoryTest, WithNothingToCacheEveryReturnedBlockIsSurplus)
{
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nXmitBufferFactory_BuffersToCache=0\n"
                                          "XmitBufferFactory_PruningTimerSecs=1\n");
    RunReactor();
    XmitBufferFactory pool(reactor.get());
    EXPECT_EQ(pool.pooled(), 0u);
    pool.returnBuffer(pool.getBuffer());
    EXPECT_EQ(pool.pooled(), 1u);
    // The timer runs on the reactor.
    EXPECT_TRUE(test::Eventually([&] { return pool.pooled() == 0; }));
    reactor->cancel_timer(&pool, 1);
}

} // namespace
