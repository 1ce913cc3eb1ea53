#include "platform/rpc/Client.h"

#include "platform/rpc/Pdu.h"
#include "platform/rpc/Socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace rpc {
namespace {

constexpr uint16_t kContextId = 0;
constexpr size_t kReceiveChunk = 16 * 1024;

[[noreturn]] void Raise(Status status, const char* what)
{
    throw CallFailed(status, what);
}

void Check(Status status, const char* what)
{
    if (status != status::kOk)
        Raise(status, what);
}

} // namespace

class Binding::Connection
{
public:
    Connection(Socket socket, const SyntaxId& interface) : m_socket(std::move(socket)), m_interface(interface) {}

    const SyntaxId& Interface() const { return m_interface; }

    /// False when the server has closed the connection, or sent something unasked, while it was idle.
    bool StillUsable() const
    {
        if (!m_received.empty())
            return false;
        pollfd entry{.fd = m_socket.Descriptor(), .events = POLLIN};
        return poll(&entry, 1, 0) == 0;
    }

    void Bind(Clock::time_point deadline)
    {
        pdu::Bind bind;
        bind.contexts.push_back({.id = kContextId, .abstract = m_interface, .transfers = {NdrSyntax()}});
        Check(SendAll(m_socket, pdu::EncodeBind(pdu::Type::bind, m_nextCall++, bind), deadline), "bind not sent");
        const auto bytes = ReceivePdu(deadline);
        const auto header = pdu::ReadHeader(bytes);
        if (header->type == pdu::Type::bindNak)
            Raise(status::kProtocolError, "bind refused");
        const auto ack = header->type == pdu::Type::bindAck ? pdu::ReadBindAck(bytes, *header) : std::nullopt;
        if (!ack || ack->answers.size() != 1)
            Raise(status::kProtocolError, "no bind_ack");
        const pdu::ContextAnswer& answer = ack->answers.front();
        if (answer.result != pdu::ContextResult::accepted) {
            Raise(answer.reason == pdu::RejectReason::transferSyntaxesNotSupported ? status::kUnsupportedTransferSyntax
                                                                                   : status::kUnknownInterface,
                  "interface refused");
        }
        m_maxTransmit = std::max(ack->maxReceive, pdu::kMinimumFragment);
    }

    /// The reply, or the status of a fault, after which the connection can carry the next call.
    Reply Call(uint16_t operation, std::span<const uint8_t> stub, Clock::time_point deadline, uint32_t& faultStatus)
    {
        faultStatus = 0;
        const pdu::Call call{.type = pdu::Type::request,
                             .callId = m_nextCall++,
                             .contextId = kContextId,
                             .operation = operation,
                             .representation = DataRepresentation{}};
        Check(SendAll(m_socket, pdu::EncodeFragments(call, stub, m_maxTransmit), deadline), "request not sent");

        Reply reply;
        for (bool first = true;; first = false) {
            const auto bytes = ReceivePdu(deadline);
            const auto header = pdu::ReadHeader(bytes);
            if (header->callId != call.callId)
                Raise(status::kProtocolError, "reply to another call");
            if (header->type != pdu::Type::response && header->type != pdu::Type::fault)
                Raise(status::kProtocolError, "unexpected PDU");
            const auto response = pdu::ReadResponse(bytes, *header);
            if (!response)
                Raise(status::kProtocolError, "malformed reply");
            if (header->type == pdu::Type::fault) {
                faultStatus = response->faultStatus != 0 ? response->faultStatus : fault::kCallFailed;
                return {};
            }
            if (first) {
                reply.order = header->representation.integers;
                if (!header->representation.Supported())
                    Raise(status::kProtocolError, "unsupported data representation");
            }
            if (reply.stub.size() + response->stub.size() > pdu::kMaxMessageSize)
                Raise(status::kProtocolError, "reply too large");
            reply.stub.insert(reply.stub.end(), response->stub.begin(), response->stub.end());
            if (header->flags & pdu::flag::kLastFragment)
                return reply;
        }
    }

private:
    /// One whole PDU. The buffer grows only as bytes arrive; what follows the PDU stays for the next one.
    std::vector<uint8_t> ReceivePdu(Clock::time_point deadline)
    {
        Fill(pdu::kHeaderSize, deadline);
        const auto header = pdu::ReadHeader(m_received);
        if (!header)
            Raise(status::kProtocolError, "malformed PDU header");
        Fill(header->fragmentLength, deadline);
        std::vector<uint8_t> bytes(m_received.begin(), m_received.begin() + header->fragmentLength);
        m_received.erase(m_received.begin(), m_received.begin() + header->fragmentLength);
        return bytes;
    }

    void Fill(size_t count, Clock::time_point deadline)
    {
        while (m_received.size() < count) {
            uint8_t chunk[kReceiveChunk];
            size_t received = 0;
            Check(ReceiveSome(m_socket, chunk, deadline, received), "no reply");
            m_received.insert(m_received.end(), chunk, chunk + received);
        }
    }

    Socket m_socket;
    std::vector<uint8_t> m_received;
    SyntaxId m_interface;
    uint32_t m_nextCall = 1;
    uint16_t m_maxTransmit = pdu::kMinimumFragment;
};

Binding::Binding(std::string host, uint16_t port) : m_host(std::move(host)), m_port(port) {}
Binding::~Binding() = default;

void Binding::SetTimeout(std::chrono::milliseconds timeout)
{
    const std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

std::chrono::milliseconds Binding::Timeout() const
{
    const std::lock_guard lock(m_mutex);
    return m_timeout;
}

Reply Binding::Call(const SyntaxId& interface, uint16_t operation, std::span<const uint8_t> stub)
{
    if (stub.size() > pdu::kMaxMessageSize)
        Raise(status::kOutOfResources, "request too large");
    const auto deadline = Clock::now() + Timeout();
    auto connection = TakeConnection(interface, deadline);
    // On any other failure the connection closes with it: its state is no longer known.
    uint32_t faultStatus = 0;
    Reply reply = connection->Call(operation, stub, deadline, faultStatus);
    GiveBack(std::move(connection));
    if (faultStatus != 0)
        Raise(static_cast<Status>(faultStatus), "fault");
    return reply;
}

std::unique_ptr<Binding::Connection> Binding::TakeConnection(const SyntaxId& interface, Clock::time_point deadline)
{
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_idle, [](const auto& connection) { return !connection->StillUsable(); });
        const auto found =
            std::ranges::find_if(m_idle, [&](const auto& connection) { return connection->Interface() == interface; });
        if (found != m_idle.end()) {
            auto connection = std::move(*found);
            m_idle.erase(found);
            return connection;
        }
    }
    Status status = status::kOk;
    Socket socket = Connect(m_host, m_port, deadline, status);
    Check(status, "cannot connect");
    auto connection = std::make_unique<Connection>(std::move(socket), interface);
    connection->Bind(deadline);
    return connection;
}

void Binding::GiveBack(std::unique_ptr<Connection> connection)
{
    const std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(connection));
}

} // namespace rpc
