#include "qv/rovova/plugin/tqs/Message.h"

#include "hosts/tags/MessageQueues.h"
#include "qv/bxl/Guid.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace qv::tagger::message;
using qv::bxl::Guid;

namespace {

TEST(Message, CopyKeepsKindAndPayloadAndIsCritical)
{
    const Guid removed{0x33333333, 3, 3, {8, 7, 6, 5, 4, 3, 2, 1}};
    Message<Guid, true> message(StoreMessageKind::ObjectRemoved, removed);
    std::unique_ptr<IMessage> copy(message.copy());
    EXPECT_EQ(copy->what(), 1u);
    auto* typed = dynamic_cast<Message<Guid, true>*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->payload(), removed);
    EXPECT_TRUE(typed->isCritical());
}

struct FailingCopy
{
    static inline bool fail = false;
    FailingCopy() = default;
    FailingCopy(const FailingCopy&)
    {
        if (fail)
            throw std::bad_alloc();
    }
};

// The new message's memory is freed when its payload cannot be copied (the leak check of the asan build sees it).
TEST(Message, FailedPayloadCopyPropagates)
{
    Message<FailingCopy, true> message(StoreMessageKind::ObjectModified, FailingCopy());
    FailingCopy::fail = true;
    EXPECT_THROW(std::unique_ptr<IMessage>(message.copy()), std::bad_alloc);
    FailingCopy::fail = false;
    EXPECT_NO_THROW(std::unique_ptr<IMessage>(message.copy()));
}

/// A message posted from the stack reaches the receiver through the host's queue as a copy of the same class.
TEST(Message, TravelsThroughTheHostQueue)
{
    qv::tagger::host::MessageQueues queues;
    struct Receiver final : IReceiver
    {
        std::vector<uint32_t> kinds;
        int32_t receive(const IMessage* message) override
        {
            if (dynamic_cast<const Message<bool, true>*>(message) != nullptr)
                kinds.push_back(message->what());
            return 0;
        }
    } receiver;
    const uint32_t queue = queues.createQueue(0, &receiver);
    IPoster* poster = queues.getPoster(queue);
    {
        Message<bool, true> begin(StoreMessageKind::BeginObservation, true);
        poster->post(&begin);
        Message<bool, true> end(StoreMessageKind::EndObservation, true);
        poster->post(&end);
    }
    queues.serveAll();
    EXPECT_EQ(receiver.kinds, (std::vector<uint32_t>{5, 4}));
    poster->release();
}

} // namespace
