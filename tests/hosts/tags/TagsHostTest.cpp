/*
 * Tests the message queues, the item ids and the credentials factory of the tags host. The queue
 * tests post short-lived messages through a poster, have the queue hand its own copies to a
 * receiver while it is served, and check order, serving thread and freed copies. Those copies are
 * counted in one static counter that the queue tests share, so a test that leaked a message would
 * also upset the counts of later ones.
 */
#include "hosts/tags/CredentialsFactory.h"
#include "hosts/tags/ItemIds.h"
#include "hosts/tags/MessageQueues.h"
#include "tests/support/Environment.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace qv::tagger;
using qv::tagger::host::ItemIds;
using qv::tagger::host::MessageQueues;

namespace {

/// Counts its live copies, so a test sees that the queue copies and frees them.
class NumberMessage final : public message::IMessage
{
public:
    // Atomic because copies are made on the posting thread and freed on the serving one, which may
    // differ.
    static inline std::atomic<int> live{0};

    explicit NumberMessage(uint32_t value) : m_value(value) { ++live; }
    // Written out because the implicit copy constructor would leave `live` alone while the
    // destructor still lowers it, and the count would drop below zero.
    NumberMessage(const NumberMessage& other) : m_value(other.m_value) { ++live; }
    ~NumberMessage() override { --live; }

    // The caller owns the new object; the base's virtual destructor lets it be deleted as an
    // `IMessage`.
    IMessage* copy() const override { return new NumberMessage(*this); }
    uint32_t what() const override { return m_value; }

private:
    uint32_t m_value;
};

class RecordingReceiver final : public message::IReceiver
{
public:
    int32_t receive(const message::IMessage* message) override
    {
        // The vectors have no lock, so they are read only while no other thread serves the queue.
        kinds.push_back(message->what());
        threads.push_back(std::this_thread::get_id());
        return 0;
    }

    std::vector<uint32_t> kinds;
    std::vector<std::thread::id> threads;
};

TEST(MessageQueues, PostedCopiesAreDeliveredInOrderOnTheServingThread)
{
    MessageQueues queues;
    RecordingReceiver receiver;
    const uint32_t queue = queues.createQueue(7, &receiver);
    ASSERT_NE(queue, 0u);
    message::IPoster* poster = queues.getPoster(queue);

    // The store's thread posts; each message lives only for its post call.
    std::thread other([&] {
        for (uint32_t kind = 1; kind <= 50; ++kind) {
            NumberMessage message(kind);
            poster->post(&message);
        }
    });
    // Joined before the counts are read, so that all 50 posts are complete; posting only queues a
    // copy and calls no receiver.
    other.join();
    EXPECT_TRUE(receiver.kinds.empty());
    EXPECT_EQ(queues.pendingCount(queue), 50u);
    // The originals died with their loop passes, so these 50 are the queue's own copies.
    EXPECT_EQ(NumberMessage::live.load(), 50);

    EXPECT_EQ(queues.serveAll(), 50u);
    ASSERT_EQ(receiver.kinds.size(), 50u);
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(receiver.kinds[i], i + 1);
    for (auto id : receiver.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(NumberMessage::live.load(), 0);

    poster->release();
    EXPECT_EQ(queues.posterCount(), 0u);
}

TEST(MessageQueues, AServingThreadDeliversEachPostAsItComesUntilStopped)
{
    MessageQueues queues;
    /// Told by the receiver, on the serving thread, how many messages have come.
    std::atomic<size_t> delivered{0};
    struct Counting final : message::IReceiver
    {
        explicit Counting(std::atomic<size_t>& count) : count(count) {}
        int32_t receive(const message::IMessage*) override
        {
            threads.push_back(std::this_thread::get_id());
            // Raised after the thread id is stored, so whoever sees the new count knows that the
            // entry is in place.
            ++count;
            return 0;
        }
        std::atomic<size_t>& count;
        std::vector<std::thread::id> threads;
    } receiver(delivered);
    const uint32_t queue = queues.createQueue(7, &receiver);
    message::IPoster* poster = queues.getPoster(queue);

    // Declared after the queues and the receiver: if an ASSERT below returns early, the jthread's
    // destructor stops and joins the thread before they are destroyed.
    std::jthread serving([&](std::stop_token stop) { queues.serveUntil(stop); });
    // Taken now because `get_id` gives an empty id once the thread is joined.
    const std::thread::id servingThread = serving.get_id();
    // Each post is delivered before the next is made: the serving thread waits for posts, it does not poll.
    for (size_t posted = 1; posted <= 20; ++posted) {
        NumberMessage message(static_cast<uint32_t>(posted));
        poster->post(&message);
        ASSERT_TRUE(test::Eventually([&] { return delivered == posted; })) << posted;
    }
    serving.request_stop();
    serving.join();
    // One comparison checks both the number of deliveries and the thread of each; the join above
    // makes the plain vector readable here.
    EXPECT_EQ(receiver.threads, std::vector<std::thread::id>(20, servingThread));
    EXPECT_EQ(NumberMessage::live.load(), 0);
    poster->release();
}

TEST(MessageQueues, DestroyedQueueFreesItsMessagesAndIgnoresLaterPosts)
{
    MessageQueues queues;
    RecordingReceiver first;
    RecordingReceiver second;
    const uint32_t a = queues.createQueue(0, &first);
    const uint32_t b = queues.createQueue(0, &second);
    EXPECT_NE(a, b);
    message::IPoster* toA = queues.getPoster(a);
    message::IPoster* toB = queues.getPoster(b);
    NumberMessage one(1);
    NumberMessage two(2);
    toA->post(&one);
    toB->post(&two);

    // Frees the copy of `one` that waits on a, taking the live count from 4 to 3. The poster
    // outlives its queue and must still be released, but a post through it now keeps no copy.
    queues.destroyQueue(a);
    toA->post(&one);
    EXPECT_EQ(queues.queueCount(), 1u);
    EXPECT_EQ(NumberMessage::live.load(), 3); // the two on the stack and the copy waiting on b
    EXPECT_EQ(queues.serve(a), 0u);
    EXPECT_EQ(queues.serveAll(), 1u);
    EXPECT_TRUE(first.kinds.empty());
    EXPECT_EQ(second.kinds, std::vector<uint32_t>{2});
    toA->release();
    toB->release();
}

/// A receiver that posts while it is served: the new message is delivered in the same `serveAll`.
TEST(MessageQueues, ReceiverMayPostWhileServed)
{
    MessageQueues queues;
    struct Reposting final : message::IReceiver
    {
        message::IPoster* poster = nullptr;
        std::vector<uint32_t> kinds;
        int32_t receive(const message::IMessage* message) override
        {
            kinds.push_back(message->what());
            // Only kind 1 posts again; posting on every call would keep `serveAll` from ever
            // ending.
            if (message->what() == 1) {
                NumberMessage next(2);
                // Runs inside `receive`, so the queue must not hold a non-recursive lock over that
                // call, or this post would deadlock.
                poster->post(&next);
            }
            return 0;
        }
    } receiver;
    const uint32_t queue = queues.createQueue(0, &receiver);
    // Set afterwards because a poster needs a queue and the queue needs the receiver first.
    receiver.poster = queues.getPoster(queue);
    NumberMessage first(1);
    receiver.poster->post(&first);
    EXPECT_EQ(queues.serveAll(), 2u);
    EXPECT_EQ(receiver.kinds, (std::vector<uint32_t>{1, 2}));
    receiver.poster->release();
}

TEST(ItemIds, AreNeverZeroAndNeverShared)
{
    ItemIds ids;
    std::vector<uint32_t> given;
    for (int i = 0; i < 100; ++i)
        given.push_back(ids.allocate());
    // Sorting brings duplicates side by side for `adjacent_find` and would put a zero at the
    // front.
    std::sort(given.begin(), given.end());
    EXPECT_EQ(std::adjacent_find(given.begin(), given.end()), given.end());
    EXPECT_NE(given.front(), 0u);
    ids.release(given[3]);
    EXPECT_FALSE(ids.inUse(given[3]));
    EXPECT_TRUE(ids.inUse(given[4]));
    EXPECT_EQ(ids.count(), 99u);
    // Zero is no id, so releasing it must leave the count at 99.
    ids.release(0);
    EXPECT_EQ(ids.count(), 99u);
}

TEST(CredentialsFactory, BuildsEmptyCredentialsThatHoldNoPassword)
{
    auto factory = host::MakeCredentialsFactory();
    ASSERT_TRUE(factory);
    auto fresh = factory->defaultCredentials(0);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->userName().empty());
    // The empty form is the 32-bit size 0 alone.
    EXPECT_EQ(fresh->serializedSize(), 4u);
}

} // namespace
