/*
 * Writes the bodies of the server's messages and reads those of the client's requests. Each writer
 * appends its fields to the buffer and returns a byte of flags that says which variant or which
 * optional parts the body contains. Each reader takes its fields from the cursor in wire order and
 * leaves it behind the last one, so the order of statements in both is the protocol itself.
 * FlagChanges then turns the two change bytes of a modify request into new subscription flags.
 */
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"

#include "hosts/wirebench/VariantHost.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/sarvoXT/dhvServer/protocol/WireWriter.h"

namespace qv::sarvoXT::dhvServer {

namespace {

/// One row of MODIFY_SUBSCRIPTION's change masks.
struct FlagChangeRow
{
    // Picks mask1 when true and mask0 when false. The select bit says that the flag is to change,
    // the value bit what it changes to.
    bool secondByte;
    uint8_t select;
    uint8_t value;
    uint16_t flag;
};

constexpr FlagChangeRow kFlagChangeRows[] = {
    {false, 0x80, 0x04, subscription_flag::kValues},      {false, 0x40, 0x02, subscription_flag::k0002},
    {false, 0x20, 0x01, subscription_flag::k0004},        {true, 0x80, 0x40, subscription_flag::kWriterClaim},
    {true, 0x20, 0x10, subscription_flag::kWriteReplies}, {true, 0x08, 0x04, subscription_flag::kPrivileged},
};

/// The variant interface of the host raises its own error for a short form; the message reader speaks ours.
wirebench::IVarDataFlexData* ReadFlexData(const char*& cursor, const char* end)
{
    // Only the host's OutOfSpace is translated, so callers can treat a short FlexData form like
    // any other truncated message; other exceptions pass through.
    try {
        return DeserializeVarDataFlexData(cursor, end);
    } catch (const wirebench::OutOfSpace&) {
        throw bxl::exception::DeserializationError(__FILE__, __LINE__);
    }
}

} // namespace

uint8_t WriteSubscribeReply(bxl::AutoBuffer& buffer, uint32_t clientHandle, uint32_t pointId,
                            const bxl::StatusChain& status)
{
    AppendLittle(buffer, clientHandle);
    // The two outcomes have different bodies: a failure carries the status, a success the point id
    // in its place. Only the returned flag tells them apart, 0 for failure.
    if (status.failed()) {
        AppendSerialized(buffer, status);
        return 0;
    }
    AppendLittle(buffer, pointId);
    return kSubscribeReplySucceeded;
}

uint8_t WriteItemDetails(bxl::AutoBuffer& buffer, uint32_t clientHandle, const ItemDetails& details)
{
    AppendLittle(buffer, clientHandle);
    details.serialize(buffer);
    return 0;
}

// The status is written on success as well, unlike in the subscribe reply, so the body has one
// layout and the flags are 0.
uint8_t WriteWriteReply(bxl::AutoBuffer& buffer, uint32_t clientHandle, uint32_t requestId,
                        const bxl::StatusChain& status)
{
    AppendLittle(buffer, clientHandle);
    AppendLittle(buffer, requestId);
    AppendSerialized(buffer, status);
    return 0;
}

// The mask argument alone decides what is written; data.mask is not looked at, so the caller must
// ask only for fields it has filled. A mask of 0x05 gives the handle, the timestamp and then the
// value, with kTimestamp and kValue returned. The order is fixed and does not follow the values of
// the data bits.
uint8_t WriteDataUpdate(bxl::AutoBuffer& buffer, uint32_t clientHandle, uint32_t mask, const DataRecord& data)
{
    uint8_t flags = 0;
    AppendLittle(buffer, clientHandle);
    if (mask & data_bit::kEventFlags) {
        AppendLittle(buffer, data.eventFlags);
        flags |= update_flag::kEventFlags;
    }
    if (mask & data_bit::kStatus) {
        AppendSerialized(buffer, data.status);
        flags |= update_flag::kStatus;
    }
    if (mask & data_bit::kTimestamp) {
        AppendSerialized(buffer, data.timestamp);
        flags |= update_flag::kTimestamp;
    }
    if (mask & data_bit::kValue) {
        data.value.appendFramedTo(buffer);
        flags |= update_flag::kValue;
    }
    return flags;
}

uint8_t WriteServerStatus(bxl::AutoBuffer& buffer, const bxl::StatusChain& status)
{
    AppendSerialized(buffer, status);
    return 0;
}

uint8_t WriteUnsubscribeReply(bxl::AutoBuffer& buffer, uint32_t clientHandle, const bxl::StatusChain& status)
{
    AppendLittle(buffer, clientHandle);
    AppendSerialized(buffer, status);
    return 0;
}

uint8_t WriteUnknownMessage(bxl::AutoBuffer& buffer, uint8_t type)
{
    AppendLittle(buffer, type);
    return 0;
}

SubscribeRequest ReadSubscribe(const char*& cursor, const char* end)
{
    SubscribeRequest request;
    bxl::deserialize(request.clientHandle, cursor, end);
    request.itemName.deserialize(cursor, end);
    bxl::deserialize(request.flags, cursor, end);
    return request;
}

SubscriptionAddress ReadAddress(const char*& cursor, const char* end)
{
    SubscriptionAddress address;
    // The point id comes before the client handle here, while a subscribe request starts with the
    // handle.
    bxl::deserialize(address.pointId, cursor, end);
    bxl::deserialize(address.clientHandle, cursor, end);
    return address;
}

FlagChanges ReadFlagChanges(const char*& cursor, const char* end)
{
    FlagChanges changes;
    bxl::deserialize(changes.mask0, cursor, end);
    bxl::deserialize(changes.mask1, cursor, end);
    return changes;
}

uint16_t FlagChanges::applyTo(uint16_t flags) const
{
    for (const FlagChangeRow& row : kFlagChangeRows) {
        const uint8_t byte = row.secondByte ? mask1 : mask0;
        // With mask0 at 0x84, bit 0x80 selects kValues and 0x04 turns it on; 0x80 alone turns it
        // off. 0x04 without 0x80 is ignored, and the flag keeps its state.
        if (!(byte & row.select))
            continue;
        flags = (byte & row.value) ? uint16_t(flags | row.flag) : uint16_t(flags & ~row.flag);
    }
    return flags;
}

std::vector<VarData> ReadWriteValues(WriteEncoding encoding, const char*& cursor, const char* end)
{
    uint32_t count = 0;
    bxl::deserialize(count, cursor, end);
    // The count comes from the peer: values are read one by one, never reserved for.
    std::vector<VarData> values;
    for (uint32_t i = 0; i < count; ++i) {
        // The encoding applies to the whole list. Anything other than Variant is read as FlexData
        // without a type on the wire, so the type is set by hand below.
        if (encoding == WriteEncoding::Variant) {
            VarData value;
            value.deserializeFramed(cursor, end, true);
            values.push_back(std::move(value));
        } else {
            wirebench::VarDataValue raw;
            raw.type = k_vtFlexData;
            raw.value.guts = ReadFlexData(cursor, end);
            values.push_back(VarData::Adopt(raw));
        }
    }
    return values;
}

} // namespace qv::sarvoXT::dhvServer
