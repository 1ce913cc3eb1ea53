#include "platform/rpc/Pdu.h"

namespace rpc::pdu {
namespace {

constexpr size_t kLengthOffset = 8;
constexpr uint8_t kHighestMinor = 1;

// A count of context elements or results is one byte followed by three reserved ones.
constexpr size_t kListPadding = 3;

NdrReader BodyReader(std::span<const uint8_t> pdu, const Header& header)
{
    NdrReader reader(pdu.first(std::min<size_t>(pdu.size(), header.fragmentLength)), header.representation.integers);
    reader.ReadBytes(kHeaderSize);
    return reader;
}

/// The fragment sizes and the association group that open bind, bind_ack and their alter_context kin.
template <typename Body>
void ReadAssociation(NdrReader& reader, Body& body)
{
    body.maxTransmit = reader.Read<uint16_t>();
    body.maxReceive = reader.Read<uint16_t>();
    body.associationGroup = reader.Read<uint32_t>();
}

template <typename Body>
void WriteAssociation(NdrWriter& writer, const Body& body)
{
    writer.Write<uint16_t>(body.maxTransmit);
    writer.Write<uint16_t>(body.maxReceive);
    writer.Write<uint32_t>(body.associationGroup);
}

} // namespace

uint8_t PeekVersion(std::span<const uint8_t> bytes)
{
    return bytes.empty() ? 0 : bytes[0];
}

std::optional<Header> ReadHeader(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize || bytes[0] != kVersion || bytes[1] > kHighestMinor)
        return std::nullopt;
    Header header;
    header.minor = bytes[1];
    header.type = static_cast<Type>(bytes[2]);
    header.flags = bytes[3];
    header.representation = DataRepresentation::FromLabel(bytes.subspan<4, 4>());
    NdrReader reader(bytes.subspan(kLengthOffset), header.representation.integers);
    header.fragmentLength = reader.Read<uint16_t>();
    header.authLength = reader.Read<uint16_t>();
    header.callId = reader.Read<uint32_t>();
    if (header.fragmentLength < kHeaderSize || header.authLength > header.fragmentLength - kHeaderSize)
        return std::nullopt;
    return header;
}

std::optional<Bind> ReadBind(std::span<const uint8_t> pdu, const Header& header)
{
    NdrReader reader = BodyReader(pdu, header);
    Bind bind;
    ReadAssociation(reader, bind);
    const auto count = reader.Read<uint8_t>();
    reader.ReadBytes(kListPadding);
    for (unsigned index = 0; index < count && reader.Ok(); ++index) {
        ContextElement element;
        element.id = reader.Read<uint16_t>();
        const auto transfers = reader.Read<uint8_t>();
        reader.ReadBytes(1); // reserved
        element.abstract = reader.ReadSyntax();
        for (unsigned transfer = 0; transfer < transfers && reader.Ok(); ++transfer)
            element.transfers.push_back(reader.ReadSyntax());
        bind.contexts.push_back(std::move(element));
    }
    if (!reader.Ok())
        return std::nullopt;
    return bind;
}

std::optional<BindAck> ReadBindAck(std::span<const uint8_t> pdu, const Header& header)
{
    NdrReader reader = BodyReader(pdu, header);
    BindAck ack;
    ReadAssociation(reader, ack);
    const auto addressLength = reader.Read<uint16_t>();
    const auto address = util::AsText(reader.ReadBytes(addressLength));
    ack.secondaryAddress = std::string(address.substr(0, address.find('\0')));
    reader.Align(4);
    const auto count = reader.Read<uint8_t>();
    reader.ReadBytes(kListPadding);
    for (unsigned index = 0; index < count && reader.Ok(); ++index) {
        ContextAnswer answer;
        answer.result = static_cast<ContextResult>(reader.Read<uint16_t>());
        answer.reason = static_cast<RejectReason>(reader.Read<uint16_t>());
        answer.transfer = reader.ReadSyntax();
        ack.answers.push_back(answer);
    }
    if (!reader.Ok())
        return std::nullopt;
    return ack;
}

std::optional<Request> ReadRequest(std::span<const uint8_t> pdu, const Header& header)
{
    NdrReader reader = BodyReader(pdu, header);
    Request request;
    reader.Read<uint32_t>(); // the allocation hint: only a hint, and never trusted for memory
    request.contextId = reader.Read<uint16_t>();
    request.operation = reader.Read<uint16_t>();
    if (header.flags & flag::kObjectUuid)
        reader.ReadUuid();
    if (!reader.Ok() || reader.Position() > size_t{header.fragmentLength} - header.authLength)
        return std::nullopt;
    request.stub =
        pdu.subspan(reader.Position(), size_t{header.fragmentLength} - header.authLength - reader.Position());
    return request;
}

std::optional<Response> ReadResponse(std::span<const uint8_t> pdu, const Header& header)
{
    NdrReader reader = BodyReader(pdu, header);
    Response response;
    reader.Read<uint32_t>();
    response.contextId = reader.Read<uint16_t>();
    reader.ReadBytes(2); // cancel count, reserved
    if (header.type == Type::fault) {
        response.faultStatus = reader.Read<uint32_t>();
        reader.Read<uint32_t>(); // reserved
    }
    if (!reader.Ok() || reader.Position() > size_t{header.fragmentLength} - header.authLength)
        return std::nullopt;
    response.stub =
        pdu.subspan(reader.Position(), size_t{header.fragmentLength} - header.authLength - reader.Position());
    return response;
}

Builder::Builder(Type type, uint8_t flags, uint32_t callId, const DataRepresentation& representation, uint8_t minor)
    : m_writer(representation.integers)
{
    m_writer.Write<uint8_t>(kVersion);
    m_writer.Write<uint8_t>(minor);
    m_writer.Write<uint8_t>(static_cast<uint8_t>(type));
    m_writer.Write<uint8_t>(flags);
    m_writer.WriteBytes(representation.Label());
    m_writer.Write<uint16_t>(0); // the fragment length, filled in by Finish
    m_writer.Write<uint16_t>(0); // no authentication
    m_writer.Write<uint32_t>(callId);
}

std::vector<uint8_t> Builder::Finish()
{
    m_writer.Overwrite<uint16_t>(kLengthOffset, static_cast<uint16_t>(m_writer.Size()));
    return m_writer.Take();
}

std::vector<uint8_t> EncodeBind(Type type, uint32_t callId, const Bind& bind)
{
    Builder builder(type, flag::kFirstFragment | flag::kLastFragment, callId, DataRepresentation{});
    NdrWriter& body = builder.Body();
    WriteAssociation(body, bind);
    body.Write<uint8_t>(static_cast<uint8_t>(bind.contexts.size()));
    body.WriteBytes(std::array<uint8_t, kListPadding>{});
    for (const ContextElement& element : bind.contexts) {
        body.Write<uint16_t>(element.id);
        body.Write<uint8_t>(static_cast<uint8_t>(element.transfers.size()));
        body.Write<uint8_t>(0); // reserved
        body.WriteSyntax(element.abstract);
        for (const SyntaxId& transfer : element.transfers)
            body.WriteSyntax(transfer);
    }
    return builder.Finish();
}

std::vector<uint8_t> EncodeBindAck(Type type, uint32_t callId, const BindAck& ack, const DataRepresentation& to,
                                   uint8_t minor)
{
    Builder builder(type, flag::kFirstFragment | flag::kLastFragment, callId, to, minor);
    NdrWriter& body = builder.Body();
    WriteAssociation(body, ack);
    if (ack.secondaryAddress.empty()) {
        body.Write<uint16_t>(0);
    } else {
        body.Write<uint16_t>(static_cast<uint16_t>(ack.secondaryAddress.size() + 1));
        body.WriteBytes(util::AsBytes(ack.secondaryAddress));
        body.Write<uint8_t>(0); // its terminator, which the length counts
    }
    body.Align(4);
    body.Write<uint8_t>(static_cast<uint8_t>(ack.answers.size()));
    body.WriteBytes(std::array<uint8_t, kListPadding>{});
    for (const ContextAnswer& answer : ack.answers) {
        body.Write<uint16_t>(static_cast<uint16_t>(answer.result));
        body.Write<uint16_t>(static_cast<uint16_t>(answer.reason));
        body.WriteSyntax(answer.transfer);
    }
    return builder.Finish();
}

std::vector<uint8_t> EncodeBindNak(uint32_t callId, NakReason reason, const DataRepresentation& to, uint8_t minor)
{
    Builder builder(Type::bindNak, flag::kFirstFragment | flag::kLastFragment, callId, to, minor);
    NdrWriter& body = builder.Body();
    body.Write<uint16_t>(static_cast<uint16_t>(reason));
    body.Write<uint8_t>(1); // the versions this runtime speaks: 5.0 alone
    body.Write<uint8_t>(kVersion);
    body.Write<uint8_t>(0); // minor version
    return builder.Finish();
}

std::vector<uint8_t> EncodeFault(uint32_t callId, uint16_t contextId, uint32_t status, bool didNotExecute,
                                 const DataRepresentation& to, uint8_t minor)
{
    const uint8_t flags = flag::kFirstFragment | flag::kLastFragment | (didNotExecute ? flag::kDidNotExecute : 0);
    Builder builder(Type::fault, flags, callId, to, minor);
    NdrWriter& body = builder.Body();
    body.Write<uint32_t>(0); // allocation hint
    body.Write<uint16_t>(contextId);
    body.Write<uint8_t>(0); // cancel count
    body.Write<uint8_t>(0); // reserved
    body.Write<uint32_t>(status);
    body.Write<uint32_t>(0);
    return builder.Finish();
}

std::vector<uint8_t> EncodeFragments(const Call& call, std::span<const uint8_t> stub, uint16_t maxFragment)
{
    constexpr size_t kStubAlignment = 8;
    const size_t capacity =
        (std::max(maxFragment, kMinimumFragment) - kCallHeaderSize) / kStubAlignment * kStubAlignment;
    std::vector<uint8_t> fragments;
    fragments.reserve(stub.size() + (stub.size() / capacity + 1) * kCallHeaderSize);
    size_t offset = 0;
    do {
        const size_t length = std::min(capacity, stub.size() - offset);
        const uint8_t flags =
            (offset == 0 ? flag::kFirstFragment : 0) | (offset + length == stub.size() ? flag::kLastFragment : 0);
        Builder builder(call.type, flags, call.callId, call.representation, call.minor);
        NdrWriter& body = builder.Body();
        body.Write<uint32_t>(static_cast<uint32_t>(stub.size() - offset));
        body.Write<uint16_t>(call.contextId);
        if (call.type == Type::request) {
            body.Write<uint16_t>(call.operation);
        } else {
            body.Write<uint8_t>(0); // cancel count
            body.Write<uint8_t>(0); // reserved
        }
        body.WriteBytes(stub.subspan(offset, length));
        const auto fragment = builder.Finish();
        fragments.insert(fragments.end(), fragment.begin(), fragment.end());
        offset += length;
    } while (offset < stub.size());
    return fragments;
}

} // namespace rpc::pdu
