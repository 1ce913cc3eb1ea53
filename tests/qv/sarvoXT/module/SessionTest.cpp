// A user change of a domain session, as the peer of the core's sockets sees it on the wire.
#include "ModuleHost.h"

#include "hosts/security/DomainSession.h"
#include "hosts/security/auth/ComObject.h"
#include "hosts/security/credentials/Credentials.h"
#include "qv/sarvoXT/Status.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace host;
using fixture::Frame;
using fixture::RawListener;
using fixture::RawPeer;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using qv::security::ICredentials;
namespace client = qv::security::domain::client;
namespace st = qv::sarvoXT::status;

constexpr uint32_t k_Loopback = 0x7F000001;

/// The host's session object: it offers the security domain's session.
class HostSession final : public qv::security::host::ComObject<HostSession, ISarvoSession, &IID_IUnknown>
{
public:
    explicit HostSession(client::IDomainSession* domain) : domain_(domain) {}
    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override
    {
        if (id == client::IID_IDOMAINSESSION)
            return domain_->QueryInterface(id, object);
        return ComObject::QueryInterface(id, object);
    }

private:
    ComPtr<client::IDomainSession> domain_;
};

ComPtr<client::IDomainSession> NewDomainSession()
{
    ComPtr<client::IDomainSession> session(client::CreateDomainSession({}));
    session->Release(); // the holder took its own
    return session;
}

ComPtr<ISarvoSession> SessionOf(const ComPtr<client::IDomainSession>& domain)
{
    ComPtr<ISarvoSession> session(new HostSession(domain.get()));
    session->Release();
    return session;
}

SmartPtr<ICredentials> User(const char16_t* name)
{
    return SmartPtr<ICredentials>(
        new qv::security::host::Credentials(name, qv::bxl::Guid(), k_Loopback, {7, 7}, false));
}

Bytes WireForm(const SmartPtr<ICredentials>& credentials)
{
    Bytes bytes(credentials->serializedSize());
    char* cursor = reinterpret_cast<char*>(bytes.data());
    credentials->serialize(cursor, cursor + bytes.size());
    return bytes;
}

TEST(Sessions, AUserChangeReachesThePeersOfThatSessionsSocketsOnly)
{
    Core core;
    const uint16_t port = test::FreePort();
    RawListener listener(port);
    const ComPtr<client::IDomainSession> first = NewDomainSession();
    const ComPtr<client::IDomainSession> second = NewDomainSession();

    std::vector<SmartPtr<Owner>> owners;
    for (const auto* domain : {&first, &first, &second}) {
        qv::sarvoXT::ServiceInfo service;
        service.name = qv::bxl::AnsiToWide("far");
        service.type = qv::bxl::AnsiToWide("service");
        service.address = k_Loopback;
        service.port = port;
        SmartPtr<Owner> owner(new Owner(false));
        StatusChain status;
        owner->setSocket(core.core->connect(service, 1, SessionOf(*domain),
                                            SmartPtr<qv::sarvoXT::ISocketOwner>(owner.get()), status));
        ASSERT_EQ(status.code(), st::k_Success);
        owners.push_back(owner);
    }

    // One stream for the three sockets; each asks with its session's credentials, which have no user yet.
    RawPeer peer = listener.accept();
    const std::optional<Bytes> auth = peer.readMessage();
    ASSERT_TRUE(auth);
    const uint16_t coreConnection = uint16_t((*auth)[10] << 8 | (*auth)[11]);
    peer.send(Frame(k_AuthResponse, 77, coreConnection));
    std::vector<uint16_t> coreSockets;
    for (uint16_t granted = 501; granted <= 503; ++granted) {
        const std::optional<Bytes> request = peer.readMessage();
        ASSERT_TRUE(request);
        ASSERT_EQ((*request)[8], k_ServiceConnect);
        EXPECT_EQ((*request)[7], 1); // flag: credentials follow
        EXPECT_EQ(Bytes(request->end() - 4, request->end()), (Bytes{0, 0, 0, 0}));
        const uint16_t coreSocket = uint16_t((*request)[14 + 4 + 11] | (*request)[14 + 4 + 12] << 8);
        coreSockets.push_back(coreSocket);
        peer.send(Frame(
            k_ServiceConnectResponse, 77, coreConnection,
            {0, 0, 0, 0, uint8_t(coreSocket), uint8_t(coreSocket >> 8), uint8_t(granted), uint8_t(granted >> 8), 1}));
    }
    for (const auto& owner : owners)
        ASSERT_TRUE(
            test::Eventually([&] { return owner->states() == std::vector<uint32_t>{qv::sarvoXT::k_CONNECTED}; }));

    // The first session's two sockets tell their peers, in the header's ids, with flags 0.
    const SmartPtr<ICredentials> alice = User(u"alice");
    first->changeUser(alice);
    std::set<uint16_t> told;
    for (int i = 0; i < 2; ++i) {
        const std::optional<Bytes> change = peer.readMessage();
        ASSERT_TRUE(change);
        ASSERT_EQ((*change)[8], k_UserChange);
        EXPECT_EQ((*change)[6], 0);
        EXPECT_EQ((*change)[7], 0);
        EXPECT_EQ(Bytes(change->begin() + 14, change->end()), WireForm(alice));
        told.insert(uint16_t((*change)[12] << 8 | (*change)[13]));
    }
    EXPECT_EQ(told, (std::set<uint16_t>{501, 502}));

    // The next message comes from the second session alone.
    const SmartPtr<ICredentials> bob = User(u"bob");
    second->changeUser(bob);
    const std::optional<Bytes> change = peer.readMessage();
    ASSERT_TRUE(change);
    ASSERT_EQ((*change)[8], k_UserChange);
    EXPECT_EQ(uint16_t((*change)[12] << 8 | (*change)[13]), 503);
    EXPECT_EQ(Bytes(change->begin() + 14, change->end()), WireForm(bob));

    // The first session keeps its callbacks while one of its sockets lives, and loses them with the last one. A
    // released socket tells its peer first.
    const auto next = [&](uint8_t type) -> uint16_t {
        const std::optional<Bytes> message = peer.readMessage();
        if (!message || (*message)[8] != type)
            return 0;
        return uint16_t((*message)[12] << 8 | (*message)[13]);
    };
    owners[0]->setSocket({});
    EXPECT_EQ(next(k_ServiceDisconnect), 501);
    first->changeUser(User(u"carol"));
    EXPECT_EQ(next(k_UserChange), 502);
    owners[1]->setSocket({});
    EXPECT_EQ(next(k_ServiceDisconnect), 502);
    first->changeUser(User(u"dave"));
    second->changeUser(User(u"eve"));
    EXPECT_EQ(next(k_UserChange), 503);

    owners[2]->setSocket({});
}

} // namespace
