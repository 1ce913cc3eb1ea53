/*
 * Converts text between single-byte, 16-bit and UTF-8 forms, mostly into new zero-terminated
 * blocks that the caller owns. In `osdep` the shorter overloads work out a range and hand it to
 * one full form per direction, which checks the encoding name and then maps unit by unit. The
 * UTF-8 conversions run the same per-character routine twice: a counting pass sizes the block and,
 * when decoding, validates the input, then a writing pass fills it. The input must therefore stay
 * unchanged between the passes.
 */
#include "qv/bxl/TextConversion.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/StringBase.h"

#include <cstring>
#include <string>

namespace qv::bxl {

namespace osdep {

namespace {

constexpr uint32_t kLineEncoding = 51;
constexpr char16_t kLargestNarrow = 0xFF;

void CheckEncoding(const char* encoding, const char* source)
{
    // A null or empty name passes as the default. The comparison is exact, so "us-ascii" in lower
    // case is refused.
    if (encoding && *encoding && std::strcmp(encoding, "US-ASCII") != 0)
        throw exception::InvalidLocale(source, kLineEncoding);
}

} // namespace

std::unique_ptr<char16_t[]> AnsiToWide(const char* first, const char* last, const char* encoding, char16_t*& outLast)
{
    CheckEncoding(encoding, "qv/bxl/osdep/AnsiToWide");
    // With a null `first` the value of `last` is ignored. The extra element is the terminator,
    // already zero because make_unique value-initializes the array.
    const size_t count = first ? size_t(last - first) : 0;
    auto block = std::make_unique<char16_t[]>(count + 1);
    // The step through uint8_t prevents sign extension: where char is signed, byte 0xE9 would
    // otherwise widen to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < count; ++i)
        block[i] = char16_t(uint8_t(first[i]));
    // Points at the terminator inside the block, so it is valid only as long as the returned block
    // lives.
    outLast = block.get() + count;
    return block;
}

std::unique_ptr<char16_t[]> AnsiToWide(const char* first, const char* last, const char* encoding)
{
    char16_t* outLast = nullptr;
    return AnsiToWide(first, last, encoding, outLast);
}

std::unique_ptr<char16_t[]> AnsiToWide(const char* text, int maxLength, const char* encoding)
{
    size_t count = 0;
    // The limit is tested before the character is read, so a buffer of exactly `maxLength`
    // characters needs no terminator. A zero or negative limit gives an empty block.
    while (text && int(count) < maxLength && text[count])
        ++count;
    return AnsiToWide(text, text + count, encoding);
}

std::unique_ptr<char[]> WideToAnsi(const char16_t* first, const char16_t* last, const char* encoding, char*& outLast)
{
    CheckEncoding(encoding, "qv/bxl/osdep/WideToAnsi");
    const size_t count = first ? size_t(last - first) : 0;
    auto block = std::make_unique<char[]>(count + 1);
    // One unit gives one byte, so a surrogate pair becomes two question marks and the length never
    // changes.
    for (size_t i = 0; i < count; ++i)
        block[i] = first[i] <= kLargestNarrow ? char(first[i]) : '?';
    outLast = block.get() + count;
    return block;
}

std::unique_ptr<char[]> WideToAnsi(const char16_t* first, const char16_t* last, const char* encoding)
{
    char* outLast = nullptr;
    return WideToAnsi(first, last, encoding, outLast);
}

std::unique_ptr<char[]> WideToAnsi(const char16_t* text, const char* encoding)
{
    const size_t count = text ? std::char_traits<char16_t>::length(text) : 0;
    return WideToAnsi(text, text + count, encoding);
}

} // namespace osdep

namespace {

constexpr const char* kUtf8Source = "qv/bxl/Utf8ToWide";
// These numbers go to InvalidSequence together with `kUtf8Source`; each belongs to one throw.
constexpr uint32_t kLineTwoBytes = 52;
constexpr uint32_t kLineThreeBytes = 61;
constexpr uint32_t kLineLongForm = 117;
constexpr uint32_t kLineCut = 139;

constexpr uint8_t kContinuationMask = 0xC0;
constexpr uint8_t kContinuation = 0x80;
constexpr uint8_t kLargestOneByte = 0x7F;
constexpr uint8_t kLastTwoByteLead = 0xDF;
constexpr uint8_t kLastOverlongLead = 0xC1;
constexpr uint8_t kThreeByteLead = 0xE0;
constexpr uint8_t kLastOverlongSecond = 0x9F;
constexpr uint8_t kFourByteLead = 0xF0;

bool IsContinuation(char c)
{
    return (uint8_t(c) & kContinuationMask) == kContinuation;
}

/// The length of the sequence that a lead byte opens, or 0 for a lead that no sequence may have.
size_t SequenceLength(char lead)
{
    const auto b = uint8_t(lead);
    if (b <= kLargestOneByte)
        return 1;
    // Bytes 0x80 to 0xC1 land here too, although none of them can open a sequence; decodeUTF8Char
    // refuses them by its test of the lead.
    if (b <= kLastTwoByteLead)
        return 2;
    if (b < kFourByteLead)
        return 3;
    return 0;
}

} // namespace

size_t encodeUTF8Char(char* out, uint32_t code, bool countOnly)
{
    // The largest code of each length: 7 bits in one byte, then 11, 16, 21, 26 and 31.
    static constexpr uint32_t kLimits[] = {0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF};
    static constexpr uint8_t kLeads[] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    size_t count = 1;
    // Stops at six when the code exceeds the last limit. For 0x20AC the first two limits are
    // exceeded and 0xFFFF is not, so the count is 3.
    while (count <= std::size(kLimits) && code > kLimits[count - 1])
        ++count;
    if (countOnly)
        return count;
    // Fills from the last byte back, six bits at a time. 0x20AC gives 0xAC, then 0x82, and the 2
    // that remains joins the lead as 0xE2.
    for (size_t i = count - 1; i > 0; --i) {
        out[i] = char(kContinuation | (code & 0x3F));
        code >>= 6;
    }
    out[0] = char(kLeads[count - 1] | code);
    return count;
}

size_t decodeUTF8Char(char16_t* out, const char* in, bool countOnly)
{
    char16_t c = 0;
    const auto lead = uint8_t(in[0]);
    size_t count = SequenceLength(in[0]);
    switch (count) {
    case 1: c = lead; break;
    case 2:
        // Leads 0xC0 and 0xC1 would spell codes below 0x80 in two bytes, so they are refused as
        // overlong.
        if (lead <= kLastOverlongLead || !IsContinuation(in[1]))
            throw exception::InvalidSequence(kUtf8Source, kLineTwoBytes);
        // Bytes 0xC3 0xA9 give (3 << 6) | 0x29, which is 0xE9.
        c = char16_t(((lead & 0x1F) << 6) | (uint8_t(in[1]) & 0x3F));
        break;
    case 3:
        // After lead 0xE0 a second byte up to 0x9F would spell a code below 0x800, which has a
        // shorter form.
        if (!IsContinuation(in[1]) || !IsContinuation(in[2]) ||
            (lead == kThreeByteLead && uint8_t(in[1]) <= kLastOverlongSecond))
            throw exception::InvalidSequence(kUtf8Source, kLineThreeBytes);
        c = char16_t(((lead & 0x0F) << 12) | ((uint8_t(in[1]) & 0x3F) << 6) | (uint8_t(in[2]) & 0x3F));
        break;
    default: throw exception::InvalidSequence(kUtf8Source, kLineLongForm);
    }
    if (!countOnly)
        *out = c;
    return count;
}

size_t getWideLengthOfUTF8(const char* utf8, size_t byteCount)
{
    if (!utf8)
        return 0;
    size_t characters = 0;
    // Each turn advances by at least one byte or throws, and `at` never passes `byteCount`, so the
    // subtraction below cannot wrap.
    for (size_t at = 0; at < byteCount; ++characters) {
        const size_t length = SequenceLength(utf8[at]);
        // A bad lead is refused by the decoder itself; a good one must not reach past the input.
        if (length > byteCount - at)
            throw exception::InvalidSequence(kUtf8Source, kLineCut);
        at += decodeUTF8Char(nullptr, utf8 + at, true);
    }
    return characters;
}

std::unique_ptr<char16_t[]> Utf8ToWide(const char* utf8, size_t byteCount)
{
    const size_t characters = getWideLengthOfUTF8(utf8, byteCount);
    auto block = std::make_unique<char16_t[]>(characters + 1);
    // No bounds test is needed here, because the counting pass has already shown that this many
    // whole sequences fit in the input. Zero bytes are characters like the others and do not end
    // the loop.
    for (size_t at = 0, i = 0; i < characters; ++i)
        at += decodeUTF8Char(&block[i], utf8 + at, false);
    return block;
}

uint32_t getUTF8Length(const char16_t* first, const char16_t* last)
{
    uint32_t bytes = 0;
    // A 16-bit unit never needs more than three bytes.
    for (const char16_t* c = first; first && c != last; ++c)
        bytes += uint32_t(encodeUTF8Char(nullptr, *c, true));
    return bytes;
}

uint32_t getUTF8Length(const char16_t* text)
{
    return text ? getUTF8Length(text, text + std::char_traits<char16_t>::length(text)) : 0;
}

std::unique_ptr<char[]> WideToUtf8(const char16_t* first, const char16_t* last)
{
    auto block = std::make_unique<char[]>(getUTF8Length(first, last) + 1);
    char* out = block.get();
    for (const char16_t* c = first; first && c != last; ++c)
        out += encodeUTF8Char(out, *c, false);
    return block;
}

std::unique_ptr<char[]> WideToUtf8(const char16_t* text)
{
    return text ? WideToUtf8(text, text + std::char_traits<char16_t>::length(text)) : WideToUtf8(nullptr, nullptr);
}

WideString AnsiToWide(const char* text)
{
    return WideString(text);
}

WideString AnsiToWide(const NarrowString& text)
{
    return WideString(text);
}

NarrowString WideToAnsi(const WideString& text)
{
    return NarrowString(text);
}

NarrowString WideToAnsi(const char16_t* text)
{
    return NarrowString(text);
}

} // namespace qv::bxl
