#include "velnor/qv/rovova/wb/qualityerror/QualityError.h"

#include <array>
#include <string_view>
#include <vector>

namespace qv::tagger::wb::qualityerror {
namespace {

/// Bits that are no error and produce no code; they may stand beside any known quality.
constexpr uint32_t kLimitBitsLow = 0x20000F00;
/// High words from this on are unknown.
constexpr uint32_t kFirstUnknownHigh = 16;
constexpr uint32_t kLowBit31 = 0x80000000;
/// Low bits whose quality has no value yet; a good quality with them is not warned about.
constexpr uint32_t kNoValueBitsLow = 0x00000040 | 0x00020000;

struct Table
{
    uint32_t errorMaskHigh = 0;
    uint32_t errorMaskLow = 0;
    std::vector<QualityInfo> rows;
};

// Table order, not bit order, decides which condition is reported: several rows may meet one quality.
Table BuildTable()
{
    Table table;
    table.rows = {
        {0, 0x00400000, kCodeProcessFailure, false},
        {0, 0x00000020, kCodeNonexistent, false},
        {0, 0x40000000, kCodeSubscriptionFailure, false},
        {0, 0x00200000, kCodeDisconnected, false},
        {0, 0x01000000, kCodeAccessDenied, false},
        {0, 0x00000008, kCodeServerFailure, false},
        {0, 0x00000010, kCodeCommunicationFailure, false},
        {0, 0x00000004, kCodeDeviceError, false},
        {0, 0x00010000, kCodeLinkFailure, false},
        {0, 0x00000002, kCodeSensorFailure, false},
        {0, 0x02000000, kCodeInvalidUrl, false},
        {0, 0x00000080, kCodeInactive, false},
        {0, 0x00004000, kCodeSubnormal, false},
        {0, 0x00008000, kCodeMathException, false},
        {0, 0x00040000, kCodeDnsFailure, false},
        {0, 0x00080000, kCodeHostUnreachable, false},
        {0, 0x00100000, kCodeServiceLookupFailure, false},
        {0, 0x00800000, kCodeResolveUrlFailure, false},
        {0, 0x04000000, kCodeAppDefined, false},
        {0, 0x08000000, kCodeAppDefined, false},
        {0, 0x10000000, kCodeAppDefined, false},
        {0, 0x00000040, kCodeNoKnownValue, true},
        {0, 0x00020000, kCodeConnecting, true},
        {0, 0x00002000, kCodeUnitLimitsExceeded, true},
        {0, 0x00000001, kCodeStale, true},
        {0, 0x00001000, kCodeSensorInaccurate, true},
        {0x00000001, 0, kCodeReadBufferFull, true},
        {0x00000002, 0, kCodeReadBufferOverflowed, true},
        {0x00000004, 0, kCodeWriteBufferFull, true},
        {0x00000008, 0, kCodeWriteBufferOverflowed, true},
        {0xFFFFFFFF, kLowBit31, 0, true},
    };
    for (const QualityInfo& row : table.rows) {
        if (row.keepStatus)
            continue;
        table.errorMaskHigh |= row.maskHigh;
        table.errorMaskLow |= row.maskLow;
    }
    return table;
}

const Table& TheTable()
{
    static const Table table = BuildTable();
    return table;
}

// Phrases of the low-word bits 0 to 30; bit 31 has none.
constexpr std::array<std::string_view, 32> kLowPhrases = {
    "stale.",
    "sensor failure.",
    "device error.",
    "server failure.",
    "communication failure.",
    "nonexistant.",
    "no known value.",
    "inactive.",
    "forced.",
    "low limited.",
    "high limited.",
    "constant.",
    "sensor inaccurate.",
    "engineering unit limits exceeded.",
    "subnormal.",
    "math exception.",
    "communications link failure.",
    "connecting.",
    "DNS failure.",
    "host unreachable.",
    "service lookup failure.",
    "disconnected.",
    "process failure.",
    "resolve URL failure.",
    "access denied.",
    "invalid URL.",
    "app defined #1.",
    "app defined #2.",
    "app defined #3.",
    "in alarm.",
    "subscription failure.",
    "",
};

constexpr std::array<std::string_view, 5> kHighPhrases = {
    "client read buffer full.",        "client read buffer overflowed.", "server write buffer full.",
    "server write buffer overflowed.", "network buffers full",
};

std::u16string Widen(std::string_view text)
{
    return {text.begin(), text.end()};
}

int BitIndex(uint64_t bit)
{
    int index = 0;
    while (bit > 1) {
        bit >>= 1;
        ++index;
    }
    return index;
}

// The phrase of one 64-bit mask bit; empty when it has none.
std::u16string PieceOf(uint64_t bit)
{
    const int index = BitIndex(bit);
    if (index < 32)
        return Widen(kLowPhrases[static_cast<size_t>(index)]);
    const size_t high = static_cast<size_t>(index - 32);
    return high < kHighPhrases.size() ? Widen(kHighPhrases[high]) : std::u16string();
}

void Append(std::u16string& out, const std::u16string& piece, const std::u16string& separator)
{
    if (piece.empty())
        return;
    if (!out.empty())
        out += separator;
    out += piece;
}

// Walks the bits from the lowest up to the highest one set, joining their phrases.
template <typename Quality>
std::u16string& Describe(std::u16string& out, Quality quality, const std::u16string& separator)
{
    out.clear();
    if (quality == 0)
        return out = u"good.";
    for (Quality mask = 1; mask != 0 && mask <= quality; mask = static_cast<Quality>(mask << 1)) {
        if ((quality & mask) != 0)
            Append(out, PieceOf(mask), separator);
    }
    return out;
}

} // namespace

bool IsKnownQuality(uint32_t high, uint32_t low)
{
    return high < kFirstUnknownHigh && (low & ~kLimitBitsLow) == 0;
}

bool IsLimitOnlyQuality(uint32_t low)
{
    return (low & ~kLimitBitsLow) == 0;
}

bool IsQualityGood(uint64_t quality, uint32_t status)
{
    const Table& table = TheTable();
    const auto high = static_cast<uint32_t>(quality >> 32);
    const auto low = static_cast<uint32_t>(quality);
    return static_cast<int32_t>(status) >= 0 && (high & table.errorMaskHigh) == 0 && (low & table.errorMaskLow) == 0;
}

int32_t SarvoQualityToWBErrorCode(uint64_t quality, uint32_t status)
{
    const auto signedStatus = static_cast<int32_t>(status);
    if (signedStatus < 0)
        return signedStatus;
    const auto high = static_cast<uint32_t>(quality >> 32);
    const auto low = static_cast<uint32_t>(quality);
    for (const QualityInfo& row : TheTable().rows) {
        if ((row.maskHigh & high) == 0 && (row.maskLow & low) == 0)
            continue;
        if (row.keepStatus && signedStatus != 0)
            return signedStatus;
        return row.code;
    }
    return IsKnownQuality(high, low) ? 0 : kCodeAppDefined;
}

std::u16string QualityBitToString(uint32_t bit)
{
    if (bit == 0)
        return u"good.";
    if ((bit & (bit - 1)) != 0)
        return {};
    return PieceOf(bit);
}

std::u16string& QualityToString(std::u16string& out, uint64_t quality, const std::u16string& separator)
{
    return Describe(out, quality, separator);
}

std::u16string& QualityToString32(std::u16string& out, uint32_t quality, const std::u16string& separator)
{
    return Describe(out, quality, separator);
}

int IsHighWordSmall(const uint32_t& high, uint32_t low)
{
    return (high >= kFirstUnknownHigh || (low & kLowBit31) != 0) ? 1 : 0;
}

void ApplyGoodWarning(uint32_t high, uint32_t low, int32_t& code)
{
    const Table& table = TheTable();
    if (code < 0 || (high & table.errorMaskHigh) != 0 || (low & table.errorMaskLow) != 0)
        return;
    if ((low & kNoValueBitsLow) == 0)
        code = kWarningGoodWithQuality;
}

void MapConnectionWarning(int32_t status, int32_t& code)
{
    if (code < 0)
        return;
    if (status == kStatusConnectionA)
        code = kWarningConnectionA;
    else if (status == kStatusConnectionB)
        code = kWarningConnectionB;
}

} // namespace qv::tagger::wb::qualityerror
