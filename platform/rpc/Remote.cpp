#include "platform/rpc/Remote.h"

namespace rpc::remote {

const SyntaxId& InterfaceId()
{
    static const SyntaxId id{*Uuid::Parse("3dfb19d3-55b8-49a2-bc76-139c0bbd5969"), 1, 3};
    return id;
}

namespace detail {

Reply Invoke(Handle binding, Operation operation, const NdrWriter& request)
{
    if (!binding)
        throw CallFailed(status::kInvalidBinding, "no binding");
    return binding->Call(InterfaceId(), operation, request.Bytes());
}

int32_t Result(NdrReader& reply)
{
    const auto result = reply.Read<int32_t>();
    if (!reply.Ok())
        throw CallFailed(status::kBadStubData, "malformed reply");
    return result;
}

} // namespace detail

int32_t ConfigOpen(Handle binding, int32_t engine, const char* clientName, const char* interfaceName, int32_t* session)
{
    NdrWriter request;
    request.Write<int32_t>(engine);
    request.WriteString(clientName ? clientName : "");
    request.WriteString(interfaceName ? interfaceName : "");
    const Reply reply = detail::Invoke(binding, kOpen, request);
    NdrReader reader = reply.Reader();
    const auto opened = reader.Read<int32_t>();
    const int32_t result = detail::Result(reader);
    *session = opened;
    return result;
}

namespace {

int32_t CallWithSession(Handle binding, Operation operation, int32_t session)
{
    NdrWriter request;
    request.Write<int32_t>(session);
    const Reply reply = detail::Invoke(binding, operation, request);
    NdrReader reader = reply.Reader();
    return detail::Result(reader);
}

} // namespace

int32_t ConfigPing(Handle binding, int32_t session)
{
    return CallWithSession(binding, kPing, session);
}

int32_t ConfigClose(Handle binding, int32_t session)
{
    return CallWithSession(binding, kClose, session);
}

int32_t ConfigCheckPassword(Handle binding, int32_t first, int32_t second)
{
    NdrWriter request;
    request.Write<int32_t>(first);
    request.Write<int32_t>(second);
    const Reply reply = detail::Invoke(binding, kCheckPassword, request);
    NdrReader reader = reply.Reader();
    return detail::Result(reader);
}

int32_t ConfigQueryVersion(Handle binding, int32_t* version)
{
    const Reply reply = detail::Invoke(binding, kQueryVersion, NdrWriter());
    NdrReader reader = reply.Reader();
    const auto answered = reader.Read<int32_t>();
    const int32_t result = detail::Result(reader);
    *version = answered;
    return result;
}

} // namespace rpc::remote
