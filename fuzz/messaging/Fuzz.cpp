// A peer's byte stream on a messaging connection, cut into pieces as TCP may deliver it: the receiver frames it, the
// control messages are handled by the protocol layer, and service data reaches a publish-subscribe client
// connection on a server without a core, as a subscriber's messages would.
#include "fuzz/Input.h"

#include "qv/sarvoXT/dhvServer/server/Connection.h"
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Receiver.h"
#include "qv/security/AccessToken.h"
#include "tests/qv/sarvoXT/protocol/FakeConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace qv::sarvoXT;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

namespace {

/// The most bytes one read hands over; the selector picks the piece size below it.
constexpr size_t kMaxPiece = 64;

class PieceSource final : public XTCore::ReceiveSource
{
public:
    PieceSource(std::span<const uint8_t> bytes, size_t piece) : m_bytes(bytes), m_piece(piece) {}

    long recv(char* buffer, size_t count, int& error) override
    {
        if (m_bytes.empty()) {
            error = EWOULDBLOCK;
            return -1;
        }
        const size_t n = std::min({count, m_piece, m_bytes.size()});
        std::memcpy(buffer, m_bytes.data(), n);
        m_bytes = m_bytes.subspan(n);
        return long(n);
    }

    bool empty() const { return m_bytes.empty(); }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_piece;
};

/// Takes every message as sent.
class Socket final : public qv::bxl::RefCountedImplementation<ISocket, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    void send(uint8_t, uint8_t, const qv::bxl::BufferWrapper&, bool, uint32_t, StatusChain& status) override
    {
        status.setCode(0);
    }
    void getStatus(uint32_t&, StatusChain&, StatusChain&) override {}
    VarData getAttribute(uint32_t, StatusChain&) override { return VarData(); }
    void setAttribute(uint32_t, const VarData&, StatusChain&) override {}
    uint8_t getServiceProtocolVersion(StatusChain&) override { return 1; }
    SmartPtr<ISocketOwner> getOwner(StatusChain&) override { return nullptr; }
    void flush(uint32_t, StatusChain&) override {}
};

/// Knows every item, grants reading and writing, and takes every write.
class Host final
    : public qv::bxl::RefCountedImplementation<dhvServer::IDHVXTControlEnvironment, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    uint32_t lookupItem(const qv::bxl::WideString&, int32_t, const dhvServer::SubscriptionOptions*,
                        StatusChain& status) override
    {
        status.setCode(0);
        return ++m_items;
    }
    void releaseItem(uint32_t, StatusChain& status) override { status.setCode(0); }
    void writeItem(uint32_t, const VarData& value, const SmartPtr<qv::security::IAccessToken>&,
                   StatusChain& status) override
    {
        value.toUnicodeString();
        status.setCode(0);
    }
    void updateSubscriptionOptions(uint32_t, const dhvServer::SubscriptionOptions&, StatusChain&) override {}
    uint16_t getItemAccess(uint32_t, const SmartPtr<qv::security::IAccessToken>&, StatusChain& status) override
    {
        status.setCode(0);
        return dhvServer::access_right::kRead | dhvServer::access_right::kWrite;
    }

private:
    uint32_t m_items = 0;
};

/// The options at their defaults, as a module without an options file has them.
bool LoadDefaults()
{
    XTCore::Options::load([](const char*) -> std::optional<std::string> { return std::nullopt; });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = LoadDefaults();
    (void)loaded;
    std::span<const uint8_t> input(data, size);
    const size_t piece = 1 + fuzz::TakeSelector(input) % kMaxPiece;

    SmartPtr<Host> host(new Host);
    SmartPtr<dhvServer::DHVXTServer> server(
        new dhvServer::DHVXTServer(SmartPtr<dhvServer::IDHVXTControlEnvironment>(host.get())));
    StatusChain status;
    SmartPtr<dhvServer::Connection> client = server->createConnection(SmartPtr<ISocket>(new Socket), 1, status);
    fuzz::Check(bool(client), "a server without a core takes a connection");
    client->onAccessTokenChange(new qv::security::AccessToken(qv::bxl::Guid(), {}, 0x7F000001), status);

    test::FakeConnection connection;
    connection.onService = [&] {
        const test::ServiceMessage& message = connection.service.back();
        StatusChain received;
        client->receive(message.type, uint8_t(message.flags),
                        qv::bxl::BufferWrapper(message.body.data(), message.body.data() + message.body.size()),
                        received);
        connection.service.clear();
    };
    XTCore::Receiver receiver;
    receiver.attach(connection);
    fuzz::Check(receiver.init() == 0, "the receiver starts");
    PieceSource source(input, piece);
    while (!source.empty() && receiver.receive(source) == 0) {
    }
    server->shutdown(status);
    return 0;
}
