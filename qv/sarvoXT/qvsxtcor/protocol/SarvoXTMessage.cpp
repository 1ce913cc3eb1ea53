#include "qv/sarvoXT/qvsxtcor/protocol/SarvoXTMessage.h"

#include "platform/util/ByteOrder.h"

namespace qv::sarvoXT::XTCore {

namespace {
// Offsets of the header fields.
constexpr uint32_t k_SyncAt = 0;
constexpr uint32_t k_LengthAt = 2;
constexpr uint32_t k_FlagsAt = 6;
constexpr uint32_t k_TypeAt = 8;
constexpr uint32_t k_FixedAt = 9;
constexpr uint32_t k_SourceAt = 10;
constexpr uint32_t k_DestinationAt = 12;
constexpr auto k_Big = util::ByteOrder::big;
} // namespace

void SarvoXTMessage::writeHeader(uint8_t* out) const
{
    util::Store(out + k_SyncAt, sync_, k_Big);
    util::Store(out + k_LengthAt, bodyLength_, k_Big);
    util::Store(out + k_FlagsAt, flags_, k_Big);
    out[k_TypeAt] = type_;
    out[k_FixedAt] = fixedByte_;
    util::Store(out + k_SourceAt, sourceID_, k_Big);
    util::Store(out + k_DestinationAt, destinationID_, k_Big);
}

void SarvoXTMessage::readHeader(const uint8_t* in)
{
    sync_ = util::Load<uint16_t>(in + k_SyncAt, k_Big);
    bodyLength_ = util::Load<uint32_t>(in + k_LengthAt, k_Big);
    flags_ = util::Load<uint16_t>(in + k_FlagsAt, k_Big);
    type_ = in[k_TypeAt];
    fixedByte_ = in[k_FixedAt];
    sourceID_ = util::Load<uint16_t>(in + k_SourceAt, k_Big);
    destinationID_ = util::Load<uint16_t>(in + k_DestinationAt, k_Big);
    headerLength_ = k_HeaderSize;
}

} // namespace qv::sarvoXT::XTCore
