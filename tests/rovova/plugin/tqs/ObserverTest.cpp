// The store-change listener on its own: what a batch of store callbacks posts onto the engine's queue, and that no
// callback lets a failure reach the store or touches the plug-in once it is detached.
#include "qv/rovova/plugin/tqs/Message.h"
#include "qv/rovova/plugin/tqs/ObserverImpl.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace qv::tagger;
using namespace qv::tagger::config::tqs;
using qv::bxl::Guid;

namespace {

// The hexadecimal values do not fit a signed 32-bit integer as they stand; the casts give the
// negative codes that QueryInterface returns.
constexpr int32_t kFail = int32_t(0x80004005);
constexpr int32_t kNoInterface = int32_t(0x80004002);
// The listener turns property ids into attribute numbers: the tests below expect 5 for the name, 4
// for the access list and 0 for an id it does not know.
constexpr uint32_t kNameProperty = 0xB8C00009;
constexpr uint32_t kACLProperty = 0xE2C0000A;

/// One posted message as the engine would keep it: its kind, the object it names and the attributes it carries.
struct Posted
{
    uint32_t kind;
    Guid id;
    std::set<Attribute> attributes;
    // Memberwise equality lets a test compare a batch as one vector, order included.
    friend bool operator==(const Posted&, const Posted&) = default;
};

// The result is copied into a std::string before the temporary that c_str() points into is gone.
std::string Text(const Guid& id)
{
    qv::bxl::WideString text;
    id.toString(text);
    return qv::bxl::WideToAnsi(text).c_str();
}

// gtest prints a failed comparison through this. It shows the number of attributes and not their
// values, so {4} and {5} look alike in the output.
std::ostream& operator<<(std::ostream& out, const Posted& posted)
{
    return out << "{" << posted.kind << ", " << Text(posted.id) << ", " << posted.attributes.size() << "}";
}

/// A queue service that records what is posted and can refuse it.
class RecordingQueues final : public message::IQueueFactory
{
public:
    // The poster is a member of the queue service, so release() counts the call and frees nothing;
    // the tests read the count to see when the listener lets go of it.
    class Poster final : public message::IPoster
    {
    public:
        explicit Poster(RecordingQueues& queues) : m_queues(queues) {}
        void post(const message::IMessage* message) override { m_queues.record(*message); }
        void release() override { ++m_queues.postersReleased; }

    private:
        RecordingQueues& m_queues;
    };

    uint32_t serveAll() override { return 0; }
    uint32_t pendingCount(uint32_t) const override { return 0; }
    message::IPoster* getPoster(uint32_t) override { return &m_poster; }
    uint32_t serve(uint32_t) override { return 0; }
    uint32_t queueCount() const override { return created - destroyed; }
    // Ids count up from 1. The receiver is dropped, so nothing posted here comes back to the
    // listener; a test that wants delivery calls receive() itself.
    uint32_t createQueue(uint32_t, message::IReceiver*) override { return ++created; }
    void destroyQueue(uint32_t) override { ++destroyed; }

    std::vector<Posted> posted;
    bool refuse = false;
    uint32_t created = 0;
    uint32_t destroyed = 0;
    uint32_t postersReleased = 0;

private:
    // Copies out what the tests compare, because the message belongs to the poster's caller and
    // may be gone after post() returns. The payload's type, not what(), picks the branch; a begin
    // or end message carries a bool, matches none, and keeps the null id and an empty set.
    void record(const message::IMessage& message)
    {
        // Throwing before anything is stored keeps posted empty, which shows that a refused
        // message left no trace.
        if (refuse)
            throw std::runtime_error("queue full");
        Posted entry{message.what(), Guid(), {}};
        if (const auto* removed = dynamic_cast<const message::Message<Guid, true>*>(&message))
            entry.id = removed->payload();
        else if (const auto* added = dynamic_cast<const message::Message<Object, true>*>(&message))
            entry.id = added->payload().getID();
        else if (const auto* modified =
                     dynamic_cast<const message::Message<ObserverImpl::CommittedData, true>*>(&message)) {
            entry.id = modified->payload().object.getID();
            entry.attributes = modified->payload().attributes;
        }
        posted.push_back(entry);
    }

    Poster m_poster{*this};
};

class RecordingRx final : public ObserverRx
{
public:
    void notifyObjectAdded(const Object& object) override { calls.push_back("added " + ::Text(object.getID())); }
    void notifyObjectRemoved(const Guid& id) override { calls.push_back("removed " + Text(id)); }
    void notifyObjectModified(const Object& object, const std::set<Attribute>& attributes) override
    {
        calls.push_back("modified " + Text(object.getID()) + " " + std::to_string(attributes.size()));
    }
    void notifyBeginObservation() override { calls.push_back("begin"); }
    void notifyEndObservation() override { calls.push_back("end"); }

    std::vector<std::string> calls;
};

// Gives the id under which the plug-in's own client talks to the store. QueryInterface hands out a
// reference that the caller owns, so the pointer goes to Adopt. The void pointer may be cast to
// the interface that was asked for and to no other.
Guid SessionOf(Configuration& c)
{
    void* found = nullptr;
    c.getStorage()->QueryInterface(IID_ItqsConfiguration3, &found);
    const ItqsConfiguration3Ptr configuration = Adopt(static_cast<ItqsConfiguration3*>(found));
    Guid id;
    configuration->GetSessionID(&id);
    return id;
}

class Listener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ObserverImpl::create(observer, &rx, &queues, 7, configuration.get());
        // Two folders, low holding the smaller id.
        low = std::make_unique<Folder>(*configuration);
        high = std::make_unique<Folder>(*configuration);
        // A batch posts its changes in ascending id order, but the two ids are known at run time
        // only. Sorting the folders here lets the tests write down a fixed order.
        if (high->getID() < low->getID())
            std::swap(low, high);
    }

    // Runs before the members are destroyed, so the listener is detached while the queues, the
    // receiver and the configuration still exist. After a test that has detached already, observer
    // is null here, and detachObserver has to accept that.
    void TearDown() override { detachObserver(observer); }

    // Low() and High() lend a pointer without adding a reference for the caller; it holds while
    // the folder does.
    ItqsObject* Low() { return low->getInterface().get(); }
    ItqsObject* High() { return high->getInterface().get(); }

    /// Runs one batch from another session and gives what it posted.
    std::vector<Posted> Batch(const std::function<void()>& callbacks)
    {
        // What an earlier batch posted is cleared, so the result is this batch alone. The null
        // session id differs from the plug-in's own and so stands for another client.
        queues.posted.clear();
        EXPECT_EQ(observer->BeginNotifications3(Guid()), 0);
        callbacks();
        EXPECT_EQ(observer->EndNotifications3(Guid()), 0);
        return queues.posted;
    }

    void Commit(ItqsObject* object, std::vector<uint32_t> properties)
    {
        EXPECT_EQ(observer->NotifyObjectCommitted(nullptr, object, uint32_t(properties.size()), properties.data()), 0);
    }

    // Held by pointer so that a test can end the session early. It is declared before the folders
    // made from it, which are therefore destroyed first.
    std::unique_ptr<Configuration> configuration = std::make_unique<Configuration>();
    RecordingQueues queues;
    RecordingRx rx;
    ObserverImpl* observer = nullptr;
    std::unique_ptr<Folder> low;
    std::unique_ptr<Folder> high;
};

TEST_F(Listener, ABatchPostsOneNetChangePerObjectBetweenItsBeginAndEnd)
{
    // The kinds seen here are 1 removed, 2 added, 3 modified, 4 end and 5 begin. The numbers do
    // not follow the order of posting: 5 opens a batch and 4 closes it.
    const Posted begin{5, Guid(), {}};
    const Posted end{4, Guid(), {}};
    const Guid a = low->getID();
    const Guid b = high->getID();

    // A batch without changes still posts its begin and end.
    EXPECT_EQ(Batch([] {}), (std::vector<Posted>{begin, end}));
    EXPECT_EQ(Batch([&] {
                  observer->NotifyObjectAdded(nullptr, Low());
                  Commit(Low(), {kNameProperty});
              }),
              (std::vector<Posted>{begin, {2, a, {}}, end}))
        << "a commit of an object added in the batch is part of the addition";
    EXPECT_EQ(Batch([&] {
                  Commit(Low(), {kNameProperty});
                  observer->NotifyObjectAdded(nullptr, Low());
              }),
              (std::vector<Posted>{begin, {2, a, {}}, end}));
    EXPECT_EQ(Batch([&] {
                  Commit(Low(), {kNameProperty});
                  Commit(Low(), {kACLProperty, 0x12345678});
              }),
              (std::vector<Posted>{begin, {3, a, {0, 4, 5}}, end}))
        << "attributes are the union, an unknown property counting as 0";
    // NotifyObjectRemoving cancels the addition pending for the object, leaving the removal alone.
    // NotifyObjectRemoved in the next case does not: there both are posted, the removal first.
    EXPECT_EQ(Batch([&] {
                  observer->NotifyObjectAdded(nullptr, Low());
                  observer->NotifyObjectRemoving(nullptr, Low());
              }),
              (std::vector<Posted>{begin, {1, a, {}}, end}));
    EXPECT_EQ(Batch([&] {
                  observer->NotifyObjectAdded(nullptr, Low());
                  observer->NotifyObjectRemoved(nullptr, a, nullptr);
              }),
              (std::vector<Posted>{begin, {1, a, {}}, {2, a, {}}, end}));
    // A commit that comes after the removal of its object is dropped. One that came before it is
    // kept, as the next case shows for a.
    EXPECT_EQ(Batch([&] {
                  observer->NotifyObjectRemoved(nullptr, a, nullptr);
                  Commit(Low(), {kNameProperty});
              }),
              (std::vector<Posted>{begin, {1, a, {}}, end}));
    // Four callbacks give four messages: both removals move to the front, a before b although b
    // was removed first, then the change of a and the addition of b.
    EXPECT_EQ(Batch([&] {
                  observer->NotifyObjectRemoved(nullptr, b, nullptr);
                  observer->NotifyObjectAdded(nullptr, High());
                  Commit(Low(), {kNameProperty});
                  observer->NotifyObjectRemoved(nullptr, a, nullptr);
              }),
              (std::vector<Posted>{begin, {1, a, {}}, {1, b, {}}, {3, a, {5}}, {2, b, {}}, end}))
        << "removals first, then additions and changes, each in ascending id order";
    // The addition of b arrives first but is posted last. Additions and changes share one order by
    // id and are not grouped by kind.
    EXPECT_EQ(Batch([&] {
                  observer->NotifyObjectAdded(nullptr, High());
                  Commit(Low(), {kNameProperty});
              }),
              (std::vector<Posted>{begin, {3, a, {5}}, {2, b, {}}, end}));
}

// The session given at the begin decides for the entire batch; the end is called with the null id
// and still posts nothing.
TEST_F(Listener, ABatchOfThePlugInsOwnSessionPostsNothing)
{
    EXPECT_EQ(observer->BeginNotifications3(SessionOf(*configuration)), 0);
    observer->NotifyObjectAdded(nullptr, Low());
    Commit(High(), {kNameProperty});
    EXPECT_EQ(observer->EndNotifications3(Guid()), 0);
    EXPECT_TRUE(queues.posted.empty());
    // The changes were not even collected, so they cannot leak into the next batch. That one posts
    // three messages: begin, the addition and end.
    EXPECT_TRUE(observer->pending().empty());

    EXPECT_EQ(Batch([&] { observer->NotifyObjectAdded(nullptr, Low()); }).size(), 3u) << "the next batch is posted";
}

TEST_F(Listener, AnswersTheStoresObserverInterfacesOnly)
{
    // Starts out non-null, so the check below proves that a refused request clears it.
    void* found = this;
    // This interface is not supported either, yet the answer is kFail: the missing output pointer
    // is noticed before the id is looked at.
    EXPECT_EQ(observer->QueryInterface(IID_ItqsStorage, nullptr), kFail);
    EXPECT_EQ(observer->QueryInterface(IID_ItqsStorage, &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
    for (const Guid& id : {IID_IUnknown, IID_ItqsStorageObserver, IID_ItqsStorageObserver2, IID_ItqsStorageObserver3}) {
        ASSERT_EQ(observer->QueryInterface(id, &found), 0);
        EXPECT_EQ(found, static_cast<ItqsStorageObserver3*>(observer));
        // Each successful query adds a reference. Giving it back must leave 1, the reference from
        // create, or the count has drifted.
        EXPECT_EQ(observer->Release(), 1u);
    }
}

TEST_F(Listener, DeliversEachKindToItsReceiverOperationAndIgnoresOthers)
{
    const Guid a = low->getID();
    const std::string text = Text(a);
    message::Message<bool, true> begin(5, true);
    message::Message<Guid, true> removed(1, a);
    message::Message<Object, true> added(2, *low);
    message::Message<ObserverImpl::CommittedData, true> modified(3, {*low, {4, 5}, 3});
    message::Message<bool, true> end(4, true);
    // Kinds 0 and 6 lie just outside the known range 1 to 5. They and the null pointer are
    // answered with 0 and reach no operation of the receiver.
    message::Message<bool, true> zero(0, true);
    message::Message<bool, true> six(6, true);
    for (const message::IMessage* m : std::initializer_list<const message::IMessage*>{&zero, &begin, &removed, &added,
                                                                                      &modified, &end, &six, nullptr})
        EXPECT_EQ(observer->receive(m), 0);
    EXPECT_EQ(rx.calls, (std::vector<std::string>{"begin", "removed " + text, "added " + text,
                                                  "modified " + text + " 2", "end"}));
}

TEST_F(Listener, DetachingAnUnattachedListenerStillDestroysItsQueueAndLaterCallbacksTouchNothing)
{
    ObserverImpl* held = observer;
    held->AddRef(); // as a store that did not let go of it would
    detachObserver(observer);
    EXPECT_EQ(observer, nullptr);
    EXPECT_EQ(queues.queueCount(), 0u);

    // The plug-in's session and its objects are gone; a store that still calls must not reach them.
    ItqsObject* gone = Low();
    // From here gone points to an object the test no longer holds. The callbacks below may take
    // the pointer but must not look through it, which is why detaching has to come before these
    // resets.
    low.reset();
    high.reset();
    configuration.reset();
    EXPECT_EQ(held->BeginNotifications3(Guid()), 0);
    EXPECT_EQ(held->NotifyObjectAdded(nullptr, gone), 0);
    EXPECT_EQ(held->NotifyObjectRemoved(nullptr, Guid(), nullptr), 0);
    EXPECT_EQ(held->EndNotifications3(Guid()), 0);
    EXPECT_TRUE(queues.posted.empty());
    // Detaching destroys the queue but keeps the poster. The poster is released when the last
    // reference goes, here with held->Release(), after which held must not be used.
    EXPECT_EQ(queues.postersReleased, 0u);
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_EQ(queues.postersReleased, 1u);
}

TEST_F(Listener, NoCallbackLetsAFailureReachTheStore)
{
    EXPECT_EQ(observer->NotifyObjectAdded(nullptr, nullptr), 0);
    EXPECT_EQ(observer->NotifyObjectCommitted(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(observer->NotifyObjectRemoving(nullptr, nullptr), 0);
    // Each post now throws inside the listener. Begin and end must catch that and still answer 0,
    // since an exception must not cross a COM-style call into the store.
    queues.refuse = true;
    EXPECT_EQ(observer->BeginNotifications3(Guid()), 0);
    EXPECT_EQ(observer->EndNotifications3(Guid()), 0);
    EXPECT_TRUE(queues.posted.empty());
}

} // namespace
