#include "hosts/security/Advertising.h"
#include "hosts/security/DomainSession.h"
#include "hosts/security/credentials/Credentials.h"
#include "platform/os/SymbolTable.h"
#include "qv/sarvoXT/ISarvoPublisher.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qv;
using namespace qv::security;
using namespace qv::security::domain::client;

namespace {

class Recorder : public bxl::RefCountedImplementation<ISessionChangeCallback, bxl::RefCountedThreadSafePolicy>
{
public:
    void userChanged(IDomainSession& session) override
    {
        ++calls;
        lastUser = session.credentials()->userName();
    }
    std::atomic<int> calls{0};
    bxl::WideString lastUser;
};

bxl::SmartPtr<ICredentials> User(const char16_t* name)
{
    return bxl::SmartPtr<ICredentials>(new host::Credentials(name, bxl::Guid(), 0x7F000001, {1, 2}, false));
}

AdvertiseNonSarvoServiceFunction* Advertiser()
{
    char* address = nullptr;
    if (symFindByName(sysSymTbl, k_AdvertiseNonSarvoServiceSymbol, &address, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<AdvertiseNonSarvoServiceFunction*>(address);
}

} // namespace

TEST(DomainSession, AUserChangeReachesOnlyThatSessionsCallbacks)
{
    ComPtr<IDomainSession> first(CreateDomainSession(User(u"alice")));
    first->Release(); // the holder took its own reference
    ComPtr<IDomainSession> second(CreateDomainSession({}));
    second->Release();
    EXPECT_TRUE(first->hasUser());
    EXPECT_FALSE(second->hasUser());

    void* found = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IDOMAINSESSION, &found), 0);
    EXPECT_EQ(found, static_cast<IDomainSession*>(first.get()));
    first->Release();
    EXPECT_NE(first->QueryInterface(IID_ISARVOPUBLISHER, &found), 0);

    bxl::SmartPtr<Recorder> ofFirst(new Recorder), ofSecond(new Recorder);
    ASSERT_EQ(RegisterForDomainSessionCallbacks(first.get(), bxl::SmartPtr<ISessionChangeCallback>(ofFirst.get())), 0);
    // A pair is registered once.
    RegisterForDomainSessionCallbacks(first.get(), bxl::SmartPtr<ISessionChangeCallback>(ofFirst.get()));
    RegisterForDomainSessionCallbacks(second.get(), bxl::SmartPtr<ISessionChangeCallback>(ofSecond.get()));

    first->changeUser(User(u"bob"));
    EXPECT_EQ(ofFirst->calls, 1);
    EXPECT_EQ(ofFirst->lastUser, bxl::WideString(u"bob"));
    EXPECT_EQ(ofSecond->calls, 0);

    UnregisterDomainSessionCallbacks(first.get(), bxl::SmartPtr<ISessionChangeCallback>(ofFirst.get()));
    first->changeUser({});
    EXPECT_EQ(ofFirst->calls, 1);
    EXPECT_FALSE(first->hasUser());
    UnregisterDomainSessionCallbacks(second.get(), bxl::SmartPtr<ISessionChangeCallback>(ofSecond.get()));
    EXPECT_NE(RegisterForDomainSessionCallbacks(nullptr, bxl::SmartPtr<ISessionChangeCallback>(ofFirst.get())), 0);
}

TEST(Advertising, AnEntryStandsUntilItsAdvertisementIsReleased)
{
    AdvertiseNonSarvoServiceFunction* advertise = Advertiser();
    ASSERT_NE(advertise, nullptr);
    const uint8_t reserved[8] = {};
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(advertise(u"Alpha", u"Beta", u"Vendor", u"1.0", reserved, 2, 5001, nullptr, &first), 0);
    ASSERT_EQ(advertise(u"Gamma", u"Delta", u"Vendor", u"2.0", reserved, 2, 5001, nullptr, &second), 0);
    EXPECT_LT(advertise(u"Bad", u"Kind", u"", u"", reserved, 3, 5001, nullptr, &second), 0);

    auto table = host::Advertisements();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].name, u"Alpha");
    EXPECT_EQ(table[0].type, u"Beta");
    EXPECT_EQ(table[0].version, u"1.0");
    EXPECT_EQ(table[0].port, 5001u);

    first->AddRef();
    first->Release();
    EXPECT_EQ(host::Advertisements().size(), 2u);
    first->Release();
    table = host::Advertisements();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].name, u"Gamma");
    second->Release();
    EXPECT_TRUE(host::Advertisements().empty());
}
