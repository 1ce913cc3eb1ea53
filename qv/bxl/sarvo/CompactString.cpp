#include "qv/bxl/sarvo/CompactString.h"

#include "qv/bxl/Exception.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cstring>

namespace qv::bxl::sarvo::compatibility {

namespace {

constexpr const char* kSource = "qv/bxl/sarvo/compatibility";

// The first byte: bit 1 wide, bit 2 a header longer than one byte, bit 3 (with bit 2) a four-byte header; the length
// follows the header bits.
constexpr uint8_t kWideBit = 0x02;
constexpr uint8_t kTwoByteHeader = 0x04;
constexpr uint8_t kFourByteBit = 0x08;
constexpr uint8_t kFourByteHeader = kTwoByteHeader | kFourByteBit;
constexpr unsigned kOneByteShift = 3;
constexpr unsigned kTwoByteShift = 4;
constexpr unsigned kFourByteShift = 5;
constexpr uint32_t kKindMask = 15;
constexpr uint32_t kKindLimit = 13;
constexpr uint32_t kOneByteLimit = 32;
constexpr uint32_t kTwoByteLimit = 4096;
constexpr uint32_t kFourByteLimit = 0x8000000;
constexpr uint32_t kNarrowLimit = 0xFF;

/// A wide text ends in a zero unit, a narrow one in a zero byte.
constexpr uint32_t TerminatorSize(bool wide)
{
    return wide ? sizeof(char16_t) : sizeof(char);
}

/// Size and payload of the encoding at `e`, read from as many bytes as its header has.
struct Layout
{
    uint32_t header = 0; ///< 0 for an invalid first byte
    uint32_t payload = 0;
    bool wide = false;

    uint32_t terminator() const { return TerminatorSize(wide); }
    uint64_t total() const { return uint64_t(header) + payload + terminator(); }
};

/// The header size from the first byte alone, 0 when it is invalid.
uint32_t HeaderSize(uint8_t first)
{
    const uint32_t kind = (first >> 1) & kKindMask;
    if (kind > kKindLimit)
        return 0;
    if ((first & kTwoByteHeader) == 0)
        return 1;
    return (first & kFourByteBit) == 0 ? 2 : 4;
}

/// The encoding must hold its whole header.
Layout Decode(const uint8_t* e)
{
    Layout layout;
    layout.header = HeaderSize(e[0]);
    layout.wide = (e[0] & kWideBit) != 0;
    switch (layout.header) {
    case 1: layout.payload = e[0] >> kOneByteShift; break;
    case 2: layout.payload = boost::endian::load_little_u16(e) >> kTwoByteShift; break;
    case 4: layout.payload = boost::endian::load_little_u32(e) >> kFourByteShift; break;
    default: break;
    }
    return layout;
}

/// The characters of an encoding whose payload is present, as a terminated wide text.
std::unique_ptr<char16_t[]> Widen(const uint8_t* e, const Layout& layout)
{
    const uint8_t* payload = e + layout.header;
    const uint32_t count = layout.wide ? layout.payload / 2 : layout.payload;
    auto text = std::make_unique<char16_t[]>(size_t(count) + 1);
    for (uint32_t i = 0; i < count; ++i)
        text[i] = layout.wide ? char16_t(boost::endian::load_little_u16(payload + 2 * i)) : char16_t(payload[i]);
    return text;
}

uint32_t TextLength(const char16_t* text)
{
    return text ? uint32_t(std::char_traits<char16_t>::length(text)) : 0;
}

} // namespace

std::unique_ptr<char[]> NarrowIfPossible(const char16_t* text, uint32_t count)
{
    if (std::any_of(text, text + count, [](char16_t c) { return c > kNarrowLimit; }))
        return nullptr;
    auto narrow = std::make_unique<char[]>(size_t(count) + 1);
    std::transform(text, text + count, narrow.get(), [](char16_t c) { return char(uint8_t(c)); });
    return narrow;
}

bool SkipWideText(const uint8_t*& cursor, const uint8_t* end)
{
    for (const uint8_t* at = cursor; end - at >= 2; at += 2) {
        if (at[0] == 0 && at[1] == 0) {
            cursor = at + 2;
            return true;
        }
    }
    return false;
}

CompactString::CompactString(const char16_t* text) : CompactString(text, TextLength(text)) {}

CompactString::CompactString(const char16_t* text, uint32_t count)
{
    if (!text || count == 0)
        return;
    if (const auto narrow = NarrowIfPossible(text, count))
        encode(narrow.get(), false, count);
    else
        encode(text, true, count);
}

CompactString::CompactString(const char* text) : CompactString(text, text ? uint32_t(std::strlen(text)) : 0) {}

CompactString::CompactString(const char* text, uint32_t count)
{
    if (text && count != 0)
        encode(text, false, count);
}

CompactString::CompactString(const uint8_t* encoding, size_t available)
{
    if (!encoding || available == 0)
        return;
    const uint32_t header = HeaderSize(encoding[0]);
    if (header == 0 || header > available)
        return;
    const Layout layout = Decode(encoding);
    if (layout.total() > available)
        return;
    m_encoding = std::make_unique<uint8_t[]>(size_t(layout.total()));
    std::memcpy(m_encoding.get(), encoding, size_t(layout.total()));
}

CompactString::CompactString(std::unique_ptr<uint8_t[]> encoding) : m_encoding(std::move(encoding)) {}

CompactString::CompactString(const CompactString& other)
{
    if (other.isValid())
        *this = CompactString(other.m_encoding.get(), size_t(Decode(other.m_encoding.get()).total()));
}

CompactString& CompactString::operator=(const CompactString& other)
{
    if (&other != this) {
        CompactString copy(other);
        m_encoding = std::move(copy.m_encoding);
    }
    return *this;
}

void CompactString::encode(const void* characters, bool wide, uint32_t count)
{
    m_encoding.reset();
    const uint64_t length = wide ? uint64_t(count) * 2 : count;
    uint32_t header = 0;
    uint32_t value = 0;
    const uint32_t wideBit = wide ? kWideBit : 0;
    if (length < kOneByteLimit) {
        header = 1;
        value = uint32_t(length) << kOneByteShift | wideBit;
    } else if (length < kTwoByteLimit) {
        header = 2;
        value = uint32_t(length) << kTwoByteShift | kTwoByteHeader | wideBit;
    } else if (length < kFourByteLimit) {
        header = 4;
        value = uint32_t(length) << kFourByteShift | kFourByteHeader | wideBit;
    } else {
        return;
    }
    const uint32_t terminator = TerminatorSize(wide);
    auto encoding = std::make_unique<uint8_t[]>(header + size_t(length) + terminator);
    for (uint32_t i = 0; i < header; ++i)
        encoding[i] = uint8_t(value >> (8 * i));
    uint8_t* payload = encoding.get() + header;
    if (wide) {
        const auto* units = static_cast<const char16_t*>(characters);
        for (uint32_t i = 0; i < count; ++i)
            boost::endian::store_little_u16(payload + 2 * i, uint16_t(units[i]));
    } else {
        std::memcpy(payload, characters, count);
    }
    std::memset(payload + length, 0, terminator);
    m_encoding = std::move(encoding);
}

bool CompactString::isValid() const
{
    return m_encoding && HeaderSize(m_encoding[0]) != 0;
}

bool CompactString::isWide() const
{
    return isValid() && Decode(m_encoding.get()).wide;
}

uint32_t CompactString::headerSize() const
{
    return m_encoding ? HeaderSize(m_encoding[0]) : 0;
}

uint32_t CompactString::payloadBytes() const
{
    return isValid() ? Decode(m_encoding.get()).payload : 0;
}

uint32_t CompactString::charCount() const
{
    return isWide() ? payloadBytes() / 2 : payloadBytes();
}

uint32_t CompactString::totalSize() const
{
    if (!isValid())
        return 0;
    const Layout layout = Decode(m_encoding.get());
    return layout.payload == 0 ? 0 : uint32_t(layout.total());
}

uint32_t CompactString::writtenSize() const
{
    return isValid() ? uint32_t(Decode(m_encoding.get()).total()) : 2;
}

std::unique_ptr<char16_t[]> CompactString::toWide() const
{
    if (!isValid() || payloadBytes() == 0)
        return nullptr;
    return Widen(m_encoding.get(), Decode(m_encoding.get()));
}

std::unique_ptr<char[]> CompactString::toNarrow() const
{
    if (!isValid() || isWide() || payloadBytes() == 0)
        return nullptr;
    const uint32_t count = payloadBytes();
    auto text = std::make_unique<char[]>(size_t(count) + 1);
    std::memcpy(text.get(), m_encoding.get() + headerSize(), count);
    return text;
}

void CompactString::writeTo(AutoBuffer& buffer) const
{
    if (!isValid()) {
        buffer.append(kEmptyCompactText, 2);
        return;
    }
    buffer.append(m_encoding.get(), writtenSize());
}

void WriteUnicode(AutoBuffer& buffer, const char16_t* text)
{
    if (!text || !*text) {
        buffer.append(kEmptyCompactText, sizeof kEmptyCompactText);
        return;
    }
    CompactString(text).writeTo(buffer);
}

WideString ReadUnicode(const uint8_t*& cursor, const uint8_t* end)
{
    const size_t available = cursor <= end ? size_t(end - cursor) : 0;
    if (available >= sizeof kEmptyCompactText &&
        std::equal(cursor, cursor + sizeof kEmptyCompactText, kEmptyCompactText)) {
        cursor += sizeof kEmptyCompactText;
        return WideString();
    }
    const uint32_t header = available == 0 ? 0 : HeaderSize(cursor[0]);
    if (header == 0 || header > available)
        throw exception::DeserializationError(kSource, __LINE__);
    const Layout layout = Decode(cursor);
    if (layout.total() > available)
        throw exception::DeserializationError(kSource, __LINE__);
    WideString result;
    if (layout.payload != 0) {
        const auto text = Widen(cursor, layout);
        result = WideString(text.get(), layout.wide ? layout.payload / 2 : layout.payload);
    }
    // Even an empty encoding moves the cursor, by its header and terminator.
    cursor += layout.total();
    return result;
}

} // namespace qv::bxl::sarvo::compatibility
