// The pattern every proxy operation follows, and the field writers and readers it uses.
#pragma once

#include "vexacfgs/source/Remote/RemoteDeviceConfigSession.h"
#include "vexacfgs/source/Sessions/ConfigCommandCode.h"

namespace remote_detail {

inline constexpr uint32_t kImageEngine = 1;

inline bool IsImageCommand(uint32_t code)
{
    return code == kCommandSnapImage || code == kCommandGrabImage || code == kCommandCopyImage;
}

inline ConfigStatus Put(ByteStream_struct& stream, const char* text)
{
    return SuperKSLString(text ? text : "").Save(stream);
}

inline ConfigStatus Put(ByteStream_struct& stream, bool flag)
{
    return ByteStreamWrite(stream, flag);
}

template <util::Scalar T>
ConfigStatus Put(ByteStream_struct& stream, T value)
{
    return ByteStreamWrite<T>(stream, value);
}

/// Writes the fields in order, stopping at the first that cannot be written.
template <typename... Fields>
ConfigStatus PutAll(ByteStream_struct& stream, const Fields&... fields)
{
    ConfigStatus status = kCfgOk;
    ((status = status == kCfgOk ? Put(stream, fields) : status), ...);
    return status;
}

/// Reads the fields in order into their targets; a field the reply does not hold ends the reading.
template <typename... Fields>
ConfigStatus GetAll(ByteStream_struct& stream, Fields&... fields)
{
    ConfigStatus status = kCfgOk;
    ((status = status == kCfgOk ? ByteStreamRead(fields, stream) : status), ...);
    return status;
}

} // namespace remote_detail

template <typename Write, typename Read>
ConfigStatus RemoteDeviceConfigSession::Call(uint32_t code, Write write, Read read)
{
    OwnedByteStream in;
    OwnedByteStream out;
    ConfigStatus status = write(static_cast<ByteStream_struct&>(in));
    if (status != kCfgOk)
        return status;
    status = RemoteCommand(code, &in, &out, remote_detail::IsImageCommand(code) ? remote_detail::kImageEngine : 0);
    if (status != kCfgOk)
        return status;
    return read(static_cast<ByteStream_struct&>(out));
}
