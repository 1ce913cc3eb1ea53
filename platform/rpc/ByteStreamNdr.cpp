/*
 * Carries a byte stream as its size, two referents, then a counted byte array and a cursor byte,
 * each present only if its referent is non-null.
 */
#include "platform/rpc/ByteStreamNdr.h"

namespace rpc {

StreamView ReadByteStream(NdrReader& in)
{
    StreamView view;
    const auto size = in.Read<uint32_t>();
    view.hasData = in.ReadReferent() != 0;
    const bool hasCursor = in.ReadReferent() != 0;
    if (view.hasData) {
        const auto count = in.Read<uint32_t>();
        // Size and count must agree: 5 followed by 4 fails the read, and the caller gets an empty
        // view.
        if (count != size)
            in.Fail();
        view.bytes = in.ReadBytes(count);
    } else if (size != 0) {
        in.Fail();
    }
    if (hasCursor)
        view.cursorByte = in.Read<uint8_t>();
    if (!in.Ok())
        return {};
    return view;
}

void WriteByteStream(NdrWriter& out, std::span<const uint8_t> bytes, bool hasData, std::optional<uint8_t> cursorByte)
{
    // Bytes force a referent; hasData matters only when there are none.
    hasData = hasData || !bytes.empty();
    out.Write<uint32_t>(static_cast<uint32_t>(bytes.size()));
    out.WriteReferent(hasData);
    out.WriteReferent(cursorByte.has_value());
    if (hasData) {
        out.Write<uint32_t>(static_cast<uint32_t>(bytes.size()));
        out.WriteBytes(bytes);
    }
    if (cursorByte)
        out.Write<uint8_t>(*cursorByte);
}

} // namespace rpc
