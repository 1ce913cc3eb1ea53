// A PDU as a peer of the remote-procedure-call runtime sends it: the common header, then the body of its type; a
// request's stub data goes to the server stub of its operation on the configuration interface, and a reply's to
// the client's reading of its result.
#include "fuzz/Input.h"

#include "platform/rpc/Pdu.h"
#include "platform/rpc/Remote.h"

#include <cstdlib>
#include <cstring>
#include <exception>

void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}

namespace {

struct Stream
{
    uint32_t size = 0;
    uint8_t* data = nullptr;
    uint8_t* cursor = nullptr;
};

using rpc::remote::Handle;

/// The managers check what the stubs promise them: terminated texts, and a stream whose size has its data.
int32_t Open(Handle, int32_t, char* clientName, char* interfaceName, int32_t* session)
{
    *session = int32_t(std::strlen(clientName) + std::strlen(interfaceName));
    return 0;
}

int32_t Command(Handle, int32_t, int32_t code, Stream* input, Stream* output)
{
    fuzz::Check(input->size == 0 || input->data != nullptr, "a stream with a size has its data");
    if (input->size > 0)
        std::memset(input->data, 0, input->size);
    // An answer of its own, so that the stub marshals and frees one.
    if (code & 1) {
        output->data = static_cast<uint8_t*>(MIDL_user_allocate(4));
        std::memset(output->data, 0xA5, 4);
        output->size = 4;
    }
    return 0;
}

int32_t Session(Handle, int32_t)
{
    return 0;
}

int32_t CheckPassword(Handle, int32_t, int32_t)
{
    return 0;
}

int32_t QueryVersion(Handle, int32_t* version)
{
    *version = 1;
    return 0;
}

const rpc::ServerInterface& Interface()
{
    static const rpc::ServerInterface interface = rpc::remote::MakeServerInterface<Stream>({
        .open = &Open,
        .command = &Command,
        .ping = &Session,
        .close = &Session,
        .checkPassword = &CheckPassword,
        .queryVersion = &QueryVersion,
    });
    return interface;
}

void Serve(const rpc::pdu::Request& request, util::ByteOrder order)
{
    const auto& procedures = Interface().procedures;
    if (request.operation >= procedures.size())
        return;
    rpc::NdrReader in(request.stub, order);
    rpc::NdrWriter out(order);
    try {
        procedures[request.operation](in, out);
    } catch (const rpc::Fault&) {
    }
}

void ReadReply(const rpc::pdu::Response& response, util::ByteOrder order)
{
    rpc::NdrReader reply(response.stub, order);
    try {
        rpc::remote::detail::StreamBlocks<Stream> blocks;
        rpc::remote::detail::Unmarshal(reply, blocks);
        rpc::remote::detail::Result(reply);
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> pdu(data, size);
    const std::optional<rpc::pdu::Header> header = rpc::pdu::ReadHeader(pdu);
    if (!header) {
        rpc::pdu::PeekVersion(pdu);
        return 0;
    }
    // The server reads a body once its whole fragment has arrived.
    if (header->fragmentLength > size)
        return 0;
    const std::span<const uint8_t> fragment = pdu.first(header->fragmentLength);
    const util::ByteOrder order = header->representation.integers;
    using rpc::pdu::Type;
    switch (header->type) {
    case Type::bind:
    case Type::alterContext: rpc::pdu::ReadBind(fragment, *header); break;
    case Type::bindAck:
    case Type::alterContextResponse: rpc::pdu::ReadBindAck(fragment, *header); break;
    case Type::request:
        if (const auto request = rpc::pdu::ReadRequest(fragment, *header))
            Serve(*request, order);
        break;
    case Type::response:
    case Type::fault:
        if (const auto response = rpc::pdu::ReadResponse(fragment, *header))
            ReadReply(*response, order);
        break;
    default: break;
    }
    return 0;
}
