// The protocol data units of connection-oriented RPC 5.0 over a byte stream: their common header and the bodies of
// bind, bind_ack, bind_nak, alter_context, request, response and fault.
#pragma once

#include "platform/rpc/Ndr.h"

#include <optional>
#include <string>
#include <vector>

namespace rpc::pdu {

enum class Type : uint8_t
{
    request = 0,
    response = 2,
    fault = 3,
    bind = 11,
    bindAck = 12,
    bindNak = 13,
    alterContext = 14,
    alterContextResponse = 15,
    shutdown = 17,
    cancel = 18,
    orphaned = 19,
};

namespace flag {
inline constexpr uint8_t kFirstFragment = 0x01;
inline constexpr uint8_t kLastFragment = 0x02;
inline constexpr uint8_t kDidNotExecute = 0x20;
inline constexpr uint8_t kObjectUuid = 0x80;
} // namespace flag

inline constexpr uint8_t kVersion = 5;
inline constexpr size_t kHeaderSize = 16;
/// Header, allocation hint, context id and operation number (or cancel count): where stub data starts.
inline constexpr size_t kCallHeaderSize = 24;
inline constexpr size_t kFaultSize = 32;
/// Every peer must take fragments of this size; a negotiated size is never below it.
inline constexpr uint16_t kMinimumFragment = 1432;
/// What this runtime offers in a bind, for both directions.
inline constexpr uint16_t kOwnFragment = 5840;
/// The most stub data of one call, in either direction. Memory for a call grows only as its bytes arrive.
inline constexpr size_t kMaxMessageSize = 16 * 1024 * 1024;

struct Header
{
    uint8_t minor = 0;
    Type type = Type::request;
    uint8_t flags = 0;
    DataRepresentation representation;
    uint16_t fragmentLength = 0;
    uint16_t authLength = 0;
    uint32_t callId = 0;
};

/// The first kHeaderSize bytes of a PDU; nothing when they are no header of version 5 or a length is impossible.
std::optional<Header> ReadHeader(std::span<const uint8_t> bytes);
/// The version alone, for a reply to a peer that speaks another one.
uint8_t PeekVersion(std::span<const uint8_t> bytes);

struct ContextElement
{
    uint16_t id = 0;
    SyntaxId abstract;
    std::vector<SyntaxId> transfers;
};

/// The body of bind and alter_context.
struct Bind
{
    uint16_t maxTransmit = kOwnFragment;
    uint16_t maxReceive = kOwnFragment;
    uint32_t associationGroup = 0;
    std::vector<ContextElement> contexts;
};

enum class ContextResult : uint16_t
{
    accepted = 0,
    userRejection = 1,
    providerRejection = 2,
};

enum class RejectReason : uint16_t
{
    notSpecified = 0,
    abstractSyntaxNotSupported = 1,
    transferSyntaxesNotSupported = 2,
};

struct ContextAnswer
{
    ContextResult result = ContextResult::accepted;
    RejectReason reason = RejectReason::notSpecified;
    SyntaxId transfer; // zero when rejected
};

/// The body of bind_ack and alter_context_resp.
struct BindAck
{
    uint16_t maxTransmit = 0;
    uint16_t maxReceive = 0;
    uint32_t associationGroup = 0;
    std::string secondaryAddress; // the server's port as text; empty in alter_context_resp
    std::vector<ContextAnswer> answers;
};

enum class NakReason : uint16_t
{
    notSpecified = 0,
    protocolVersionNotSupported = 4,
    authenticationNotRecognized = 8,
};

/// The body of request, as far as the runtime reads it.
struct Request
{
    uint16_t contextId = 0;
    uint16_t operation = 0;
    std::span<const uint8_t> stub;
};

/// The body of response and fault.
struct Response
{
    uint16_t contextId = 0;
    uint32_t faultStatus = 0; // fault only
    std::span<const uint8_t> stub;
};

std::optional<Bind> ReadBind(std::span<const uint8_t> pdu, const Header& header);
std::optional<BindAck> ReadBindAck(std::span<const uint8_t> pdu, const Header& header);
std::optional<Request> ReadRequest(std::span<const uint8_t> pdu, const Header& header);
std::optional<Response> ReadResponse(std::span<const uint8_t> pdu, const Header& header);

/// A PDU under construction: the header is written first and its length filled in by Finish.
class Builder
{
public:
    Builder(Type type, uint8_t flags, uint32_t callId, const DataRepresentation& representation, uint8_t minor = 0);
    NdrWriter& Body() { return m_writer; }
    std::vector<uint8_t> Finish();

private:
    NdrWriter m_writer;
};

std::vector<uint8_t> EncodeBind(Type type, uint32_t callId, const Bind& bind);
std::vector<uint8_t> EncodeBindAck(Type type, uint32_t callId, const BindAck& ack, const DataRepresentation& to,
                                   uint8_t minor);
std::vector<uint8_t> EncodeBindNak(uint32_t callId, NakReason reason, const DataRepresentation& to, uint8_t minor);
std::vector<uint8_t> EncodeFault(uint32_t callId, uint16_t contextId, uint32_t status, bool didNotExecute,
                                 const DataRepresentation& to, uint8_t minor);

/// The whole stub split into request or response fragments of at most `maxFragment` bytes each, one after another.
/// Every fragment but the last carries a multiple of eight stub bytes.
struct Call
{
    Type type = Type::request;
    uint32_t callId = 0;
    uint16_t contextId = 0;
    uint16_t operation = 0; // request only
    DataRepresentation representation;
    uint8_t minor = 0;
};
std::vector<uint8_t> EncodeFragments(const Call& call, std::span<const uint8_t> stub, uint16_t maxFragment);

} // namespace rpc::pdu
