// The configuration server's interface IRemote: its id, the server stubs that unmarshal each call for the manager
// routines, and the client stubs that marshal a call on a binding. Streams are any structure with the fields size,
// data and cursor, whose blocks come from MIDL_user_allocate and go back through MIDL_user_free.
#pragma once

#include "platform/rpc/ByteStreamNdr.h"
#include "platform/rpc/Client.h"
#include "platform/rpc/Interface.h"

#include <cstring>
#include <string>

/// The memory callbacks of the interface's marshalled data, supplied by the module that uses the stubs.
void* MIDL_user_allocate(size_t size);
void MIDL_user_free(void* pointer);

namespace rpc::remote {

using Handle = Binding*; // null in the manager routines: the server has no per-call binding to offer

const SyntaxId& InterfaceId();

/// Operation numbers.
enum Operation : uint16_t
{
    kOpen,
    kCommand,
    kPing,
    kClose,
    kCheckPassword,
    kQueryVersion,
};

template <typename Stream>
struct Managers
{
    int32_t (*open)(Handle, int32_t engine, char* clientName, char* interfaceName, int32_t* session);
    int32_t (*command)(Handle, int32_t session, int32_t code, Stream* input, Stream* output);
    int32_t (*ping)(Handle, int32_t session);
    int32_t (*close)(Handle, int32_t session);
    int32_t (*checkPassword)(Handle, int32_t first, int32_t second);
    int32_t (*queryVersion)(Handle, int32_t* version);
};

namespace detail {

/// Releases a stream's blocks when a call ends, however it ends.
template <typename Stream>
struct StreamBlocks
{
    Stream stream{};
    void* cursorBlock = nullptr; // the cursor's byte as it arrived; the manager may move the cursor itself

    StreamBlocks() = default;
    StreamBlocks(const StreamBlocks&) = delete;
    StreamBlocks& operator=(const StreamBlocks&) = delete;
    ~StreamBlocks()
    {
        MIDL_user_free(stream.data);
        MIDL_user_free(cursorBlock);
    }
};

// Inline, so that the callbacks are needed only by the module that uses the stubs.
inline void* AllocateCopy(std::span<const uint8_t> bytes)
{
    void* block = MIDL_user_allocate(bytes.size());
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

/// A stream from stub data, in blocks of its own; the reader has failed when it cannot be had.
template <typename Stream>
void Unmarshal(NdrReader& in, StreamBlocks<Stream>& blocks)
{
    const StreamView view = ReadByteStream(in);
    if (!in.Ok())
        return;
    if (view.hasData && !view.bytes.empty()) {
        blocks.stream.data = static_cast<decltype(blocks.stream.data)>(AllocateCopy(view.bytes));
        if (!blocks.stream.data)
            throw Fault(fault::kRemoteNoMemory);
        blocks.stream.size = static_cast<uint32_t>(view.bytes.size());
    }
    if (view.cursorByte) {
        blocks.cursorBlock = AllocateCopy(std::span(&*view.cursorByte, 1));
        if (!blocks.cursorBlock)
            throw Fault(fault::kRemoteNoMemory);
        blocks.stream.cursor = static_cast<decltype(blocks.stream.cursor)>(blocks.cursorBlock);
    }
}

template <typename Stream>
void Marshal(NdrWriter& out, const Stream& stream, bool withCursor)
{
    const auto* data = reinterpret_cast<const uint8_t*>(stream.data);
    const std::span<const uint8_t> bytes(data, data ? stream.size : 0);
    std::optional<uint8_t> cursorByte;
    const auto* cursor = reinterpret_cast<const uint8_t*>(stream.cursor);
    if (withCursor && cursor && data && cursor >= data && cursor < data + bytes.size())
        cursorByte = *cursor;
    WriteByteStream(out, bytes, data != nullptr, cursorByte);
}

Reply Invoke(Handle binding, Operation operation, const NdrWriter& request);
/// The status that ends every reply; the reply must have been read whole up to it.
int32_t Result(NdrReader& reply);

} // namespace detail

/// The server side of IRemote over the manager routines. Each stub reads all of its parameters and refuses the call
/// with a fault before its manager runs when they are malformed: a string without its terminator, a stream whose
/// count differs from its size or whose size comes without data, data that ends early. Output streams leave with a
/// null cursor; both streams' blocks are freed after the reply is marshalled.
template <typename Stream>
ServerInterface MakeServerInterface(const Managers<Stream>& managers)
{
    ServerInterface interface {
        .id = InterfaceId()
    };
    interface.procedures = {
        [open = managers.open](NdrReader& in, NdrWriter& out) {
            const auto engine = in.Read<int32_t>();
            std::string clientName = in.ReadString();
            std::string interfaceName = in.ReadString();
            RequireComplete(in);
            int32_t session = 0;
            const int32_t result = open(nullptr, engine, clientName.data(), interfaceName.data(), &session);
            out.Write<int32_t>(session);
            out.Write<int32_t>(result);
        },
        [command = managers.command](NdrReader& in, NdrWriter& out) {
            const auto session = in.Read<int32_t>();
            const auto code = in.Read<int32_t>();
            detail::StreamBlocks<Stream> input;
            detail::Unmarshal(in, input);
            RequireComplete(in);
            detail::StreamBlocks<Stream> output;
            const int32_t result = command(nullptr, session, code, &input.stream, &output.stream);
            detail::Marshal(out, output.stream, false);
            out.Write<int32_t>(result);
        },
        [ping = managers.ping](NdrReader& in, NdrWriter& out) {
            const auto session = in.Read<int32_t>();
            RequireComplete(in);
            out.Write<int32_t>(ping(nullptr, session));
        },
        [close = managers.close](NdrReader& in, NdrWriter& out) {
            const auto session = in.Read<int32_t>();
            RequireComplete(in);
            out.Write<int32_t>(close(nullptr, session));
        },
        [check = managers.checkPassword](NdrReader& in, NdrWriter& out) {
            const auto first = in.Read<int32_t>();
            const auto second = in.Read<int32_t>();
            RequireComplete(in);
            out.Write<int32_t>(check(nullptr, first, second));
        },
        [query = managers.queryVersion](NdrReader& in, NdrWriter& out) {
            RequireComplete(in);
            int32_t version = 0;
            const int32_t result = query(nullptr, &version);
            out.Write<int32_t>(version);
            out.Write<int32_t>(result);
        },
    };
    return interface;
}

// The client stubs. Each runs its procedure on the binding and returns the server's status; a call that does not
// complete (a fault, a time-out, a lost connection, a malformed reply) throws CallFailed.

int32_t ConfigOpen(Handle binding, int32_t engine, const char* clientName, const char* interfaceName, int32_t* session);
int32_t ConfigPing(Handle binding, int32_t session);
int32_t ConfigClose(Handle binding, int32_t session);
int32_t ConfigCheckPassword(Handle binding, int32_t first, int32_t second);
int32_t ConfigQueryVersion(Handle binding, int32_t* version);

/// The reply's bytes arrive in a block of MIDL_user_allocate that the caller frees; `output`'s former block is
/// not touched, and its cursor is left null.
template <typename Stream>
int32_t ConfigCommand(Handle binding, int32_t session, int32_t code, const Stream* input, Stream* output)
{
    NdrWriter request;
    request.Write<int32_t>(session);
    request.Write<int32_t>(code);
    detail::Marshal(request, *input, true);
    const Reply reply = detail::Invoke(binding, kCommand, request);
    NdrReader reader = reply.Reader();
    const StreamView view = ReadByteStream(reader);
    const int32_t result = detail::Result(reader);
    void* data = view.bytes.empty() ? nullptr : detail::AllocateCopy(view.bytes);
    if (!view.bytes.empty() && !data)
        throw CallFailed(status::kOutOfResources, "no memory for the reply");
    output->size = static_cast<uint32_t>(view.bytes.size());
    output->data = static_cast<decltype(output->data)>(data);
    output->cursor = nullptr;
    return result;
}

} // namespace rpc::remote
