/*
 * Drives the control environment through the interface that a variable server uses, with a
 * recording server attached in place of a real one. Tests look items up, set or write values and
 * release items, then compare the pushed changes with the values and flags the environment keeps.
 * Values are stored by name, ignoring case, while a lookup ties a name to a point id and so
 * decides whether changes are pushed. The fixture attaches the server before each test and
 * detaches it afterwards.
 */
#include "hosts/realtime/ControlEnvironment.h"

#include "qv/security/AccessToken.h"

#include <gtest/gtest.h>
#include <vector>

using namespace qv::sarvoXT::dhvServer;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using qv::bxl::WideString;
using realtime::ControlEnvironment;

namespace {

/// Records what the host pushes.
class RecordingServer final
    : public qv::bxl::RefCountedImplementation<IDHVXTServer, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    // One pushed change. The value is kept as text, so the record does not depend on the pointer
    // passed to the callback.
    struct Change
    {
        int32_t pointId;
        uint32_t mask;
        WideString text;
    };

    void onDataChange(int32_t pointId, uint32_t mask, const VarData* value, uint64_t, const StatusChain* valueStatus,
                      const qv::bxl::AbsTime* timestamp, StatusChain& status) override
    {
        EXPECT_TRUE(value && timestamp && valueStatus);
        changes.push_back({pointId, mask, value->toUnicodeString()});
        // The host reads the outcome of its push from this chain, so the recorder reports success.
        status.setCode(0);
    }
    void onAttributeChange(int32_t, const ITEMDETAILS&, StatusChain&) override {}
    void onAccessChange(int32_t, StatusChain&) override {}
    void onServerErrorChange(const StatusChain&, StatusChain&) override {}
    void setServerAttribute(int32_t, const VarData&, StatusChain&) override {}
    VarData getServerAttribute(int32_t, StatusChain&) override { return {}; }
    void block(StatusChain&) override {}
    void flush(StatusChain&) override {}
    void shutdown(StatusChain&) override {}

    std::vector<Change> changes;
};

struct Fixture : ::testing::Test
{
    Fixture()
    {
        environment->attach(server);
        token = new qv::security::AccessToken(qv::bxl::Guid(), {}, 0x7F000001);
    }
    // Detaching first means the environment no longer has this server attached while the fixture's
    // members are destroyed.
    ~Fixture() override { environment->attach(nullptr); }

    uint32_t Lookup(const char16_t* name, int32_t pointId)
    {
        StatusChain status;
        // The status starts as a failure, so the zero expected below shows that the lookup itself
        // set success.
        status.setCode(int32_t(0x80004005));
        SubscriptionOptions options{options_bit::kLookup, 0x0009, 0, 0, 0};
        const uint32_t handle = environment->lookupItem(WideString(name), pointId, &options, status);
        EXPECT_EQ(status.code(), 0);
        return handle;
    }

    SmartPtr<ControlEnvironment> environment = new ControlEnvironment;
    SmartPtr<RecordingServer> serverObject = new RecordingServer;
    // The same object as serverObject, seen through the interface that attach takes. The other
    // pointer gives the tests access to the recorded changes.
    SmartPtr<IDHVXTServer> server = serverObject.get();
    SmartPtr<qv::security::IAccessToken> token;
};

} // namespace

TEST_F(Fixture, AnItemIsMadeOnFirstLookupAndKeptUnderEverySpelling)
{
    const uint32_t handle = Lookup(u"Tank/Level", 4);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(Lookup(u"tank/LEVEL", 4), handle);
    EXPECT_NE(Lookup(u"Tank/Other", 5), handle);
    // The repeated spelling counts as a lookup too, although it made no new item: three calls, two
    // items.
    EXPECT_EQ(environment->counters().lookups, 3u);
    EXPECT_EQ(environment->subscriptionFlags(WideString(u"TANK/level")), 0x0009);
    EXPECT_TRUE(serverObject->changes.empty()) << "an item without a value publishes nothing";
}

TEST_F(Fixture, ALookedUpValueBecomesThePointsInitialData)
{
    // A value can be set before any lookup. It is kept under its name and pushed once a point id
    // is tied to that name.
    environment->setValue(WideString(u"Tank/Level"), VarData(u"12"));
    EXPECT_TRUE(serverObject->changes.empty()) << "nobody subscribes yet";
    Lookup(u"Tank/Level", 7);
    ASSERT_EQ(serverObject->changes.size(), 1u);
    EXPECT_EQ(serverObject->changes[0].pointId, 7);
    // The first push carries all three parts, since the point has nothing yet to which a partial
    // change could be applied.
    EXPECT_EQ(serverObject->changes[0].mask, change_bit::kValue | change_bit::kTimestamp | change_bit::kStatus);
    EXPECT_EQ(serverObject->changes[0].text, WideString(u"12"));

    environment->setValue(WideString(u"Tank/Level"), VarData(u"13"));
    ASSERT_EQ(serverObject->changes.size(), 2u);
    EXPECT_EQ(serverObject->changes[1].text, WideString(u"13"));
}

TEST_F(Fixture, WritesNeedATokenAndArePublished)
{
    const uint32_t handle = Lookup(u"Valve", 3);
    StatusChain status;
    EXPECT_EQ(environment->getItemAccess(handle, token, status), item_access::kRead | item_access::kWrite);
    // A missing token is an answer, not an error: no access bits, with the status still at
    // success.
    EXPECT_EQ(environment->getItemAccess(handle, nullptr, status), 0);
    EXPECT_EQ(status.code(), 0);

    // Without a token the write ends with the access-denied code 0x80070005, and the item still
    // has no value afterwards.
    environment->writeItem(handle, VarData(u"open"), nullptr, status);
    EXPECT_EQ(uint32_t(status.code()), 0x80070005u);
    EXPECT_FALSE(environment->value(WideString(u"Valve")));

    // The chain still holds the refusal from the previous call, so a zero here means the
    // successful write has overwritten it.
    environment->writeItem(handle, VarData(u"open"), token, status);
    EXPECT_EQ(status.code(), 0);
    ASSERT_TRUE(environment->value(WideString(u"valve")));
    EXPECT_EQ(environment->value(WideString(u"Valve"))->toUnicodeString(), WideString(u"open"));
    ASSERT_EQ(serverObject->changes.size(), 1u);
    EXPECT_EQ(serverObject->changes[0].pointId, 3);

    environment->writeItem(99, VarData(u"x"), token, status);
    EXPECT_TRUE(status.failed());
}

TEST_F(Fixture, AReleasedItemKeepsItsValueButPublishesNoMore)
{
    const uint32_t handle = Lookup(u"Valve", 3);
    StatusChain status;
    // With kFlags the given flags replace those of the lookup, so 0x0009 becomes 0x0001.
    SubscriptionOptions options{options_bit::kFlags, 0x0001, 0, 0, 0};
    environment->updateSubscriptionOptions(handle, options, status);
    EXPECT_EQ(environment->subscriptionFlags(WideString(u"Valve")), 0x0001);

    environment->releaseItem(handle, status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(environment->counters().releases, 1u);
    EXPECT_EQ(environment->subscriptionFlags(WideString(u"Valve")), 0);
    // The name outlives its subscription: the new value is stored and can be read, but no point is
    // left to push it to.
    environment->setValue(WideString(u"Valve"), VarData(u"shut"));
    EXPECT_TRUE(serverObject->changes.empty());
    EXPECT_EQ(environment->value(WideString(u"Valve"))->toUnicodeString(), WideString(u"shut"));

    environment->releaseItem(42, status);
    EXPECT_TRUE(status.failed());
}
