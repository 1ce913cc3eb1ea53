// The compact text form of item details: a header of 1, 2 or 4 bytes with the payload length and the character
// width, the 8-bit or 16-bit little-endian characters, and a zero terminator.
#pragma once

#include "qv/bxl/AutoBuffer.h"
#include "qv/bxl/StringBase.h"

#include <cstdint>
#include <memory>

namespace qv::bxl::sarvo::compatibility {

/// The written form of an empty text.
inline constexpr uint8_t kEmptyCompactText[4] = {0, 0, 0, 0};

/// Owns one encoded text, or none.
class CompactString
{
public:
    CompactString() = default;
    /// 8-bit characters when every character is at most 255, else 16-bit; none for a null or empty text.
    explicit CompactString(const char16_t* text);
    CompactString(const char16_t* text, uint32_t count);
    explicit CompactString(const char* text);
    CompactString(const char* text, uint32_t count);
    /// A copy of the encoding at the start of the bytes; none when no valid encoding fits in them.
    CompactString(const uint8_t* encoding, size_t available);
    /// Takes over an encoding, which must be valid.
    explicit CompactString(std::unique_ptr<uint8_t[]> encoding);
    CompactString(const CompactString& other);
    CompactString& operator=(const CompactString& other);
    CompactString(CompactString&&) noexcept = default;
    CompactString& operator=(CompactString&&) noexcept = default;

    /// Replaces the content; nothing for a count whose payload exceeds the largest header.
    void encode(const void* characters, bool wide, uint32_t count);

    bool isValid() const;
    bool isWide() const;
    uint32_t headerSize() const;
    uint32_t payloadBytes() const;
    uint32_t charCount() const;
    /// 0 for no encoding or an empty one.
    uint32_t totalSize() const;
    /// What `writeTo` writes: 2 for no encoding.
    uint32_t writtenSize() const;

    /// New terminated texts, or null: for no or an empty encoding, and `toNarrow` for 16-bit characters.
    std::unique_ptr<char16_t[]> toWide() const;
    std::unique_ptr<char[]> toNarrow() const;

    void writeTo(AutoBuffer& buffer) const;

private:
    std::unique_ptr<uint8_t[]> m_encoding;
};

/// A new 8-bit text, or null when a character is above 255.
std::unique_ptr<char[]> NarrowIfPossible(const char16_t* text, uint32_t count);
/// Moves past a 16-bit zero before `end`; false when there is none.
bool SkipWideText(const uint8_t*& cursor, const uint8_t* end);

/// Four zero bytes for a null or empty text.
void WriteUnicode(AutoBuffer& buffer, const char16_t* text);
/// Reads one text from bytes that a peer sent. A header that is invalid, or that announces more than the bytes
/// hold, raises `DeserializationError`; no text is read beyond its payload.
WideString ReadUnicode(const uint8_t*& cursor, const uint8_t* end);

} // namespace qv::bxl::sarvo::compatibility
