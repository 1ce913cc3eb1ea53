#include "platform/rpc/Ndr.h"

#include <cstdio>

namespace rpc {
namespace {

// Label byte 0: integer order in the high nibble, character set in the low one; byte 1: floating-point format.
constexpr uint8_t kLittleEndianNibble = 0x10;
constexpr uint8_t kEbcdicNibble = 0x01;
constexpr uint8_t kIeeeFloat = 0;

int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

bool IsDashPosition(size_t position)
{
    return position == 8 || position == 13 || position == 18 || position == 23;
}

constexpr size_t kUuidTextLength = 36;
// The first three fields are integers of 4, 2 and 2 bytes; the rest are single bytes.
constexpr size_t kUuidIntegerBytes = 8;

} // namespace

DataRepresentation DataRepresentation::FromLabel(std::span<const uint8_t, 4> label)
{
    return {.integers = (label[0] & 0xf0) == kLittleEndianNibble ? util::ByteOrder::little : util::ByteOrder::big,
            .ascii = (label[0] & 0x0f) != kEbcdicNibble,
            .ieee = label[1] == kIeeeFloat};
}

std::array<uint8_t, 4> DataRepresentation::Label() const
{
    const uint8_t order = integers == util::ByteOrder::little ? kLittleEndianNibble : 0;
    return {static_cast<uint8_t>(order | (ascii ? 0 : kEbcdicNibble)), static_cast<uint8_t>(ieee ? kIeeeFloat : 1), 0,
            0};
}

std::optional<Uuid> Uuid::Parse(std::string_view text)
{
    if (text.size() != kUuidTextLength)
        return std::nullopt;
    Uuid uuid;
    size_t byte = 0;
    for (size_t position = 0; position < text.size();) {
        if (IsDashPosition(position)) {
            if (text[position++] != '-')
                return std::nullopt;
            continue;
        }
        const int high = HexDigit(text[position]);
        const int low = HexDigit(text[position + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.bytes[byte++] = static_cast<uint8_t>(high << 4 | low);
        position += 2;
    }
    return uuid;
}

std::string Uuid::Text() const
{
    std::string text;
    for (size_t byte = 0; byte < bytes.size(); ++byte) {
        if (byte == 4 || byte == 6 || byte == 8 || byte == 10)
            text += '-';
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[byte]);
        text += digits;
    }
    return text;
}

bool Uuid::IsNil() const
{
    return *this == Uuid{};
}

const SyntaxId& NdrSyntax()
{
    static const SyntaxId syntax{*Uuid::Parse("8a885d04-1ceb-11c9-9fe8-08002b104860"), 2, 0};
    return syntax;
}

void NdrReader::Align(size_t boundary)
{
    m_reader.Skip((boundary - Position() % boundary) % boundary);
}

std::string NdrReader::ReadString()
{
    const auto maximum = Read<uint32_t>();
    const auto offset = Read<uint32_t>();
    const auto actual = Read<uint32_t>();
    if (offset != 0 || actual == 0 || actual > maximum)
        Fail();
    const auto characters = ReadBytes(actual);
    if (!Ok() || characters.back() != 0) {
        Fail();
        return {};
    }
    const std::string_view text = util::AsText(characters);
    return std::string(text.substr(0, text.find('\0')));
}

Uuid NdrReader::ReadUuid()
{
    Uuid uuid;
    util::Store(uuid.bytes.data(), Read<uint32_t>(), util::ByteOrder::big);
    util::Store(uuid.bytes.data() + 4, Read<uint16_t>(), util::ByteOrder::big);
    util::Store(uuid.bytes.data() + 6, Read<uint16_t>(), util::ByteOrder::big);
    const auto rest = ReadBytes(uuid.bytes.size() - kUuidIntegerBytes);
    if (!Ok())
        return {};
    std::copy(rest.begin(), rest.end(), uuid.bytes.begin() + kUuidIntegerBytes);
    return uuid;
}

SyntaxId NdrReader::ReadSyntax()
{
    SyntaxId syntax;
    syntax.uuid = ReadUuid();
    const auto version = Read<uint32_t>();
    syntax.major = static_cast<uint16_t>(version & 0xffff);
    syntax.minor = static_cast<uint16_t>(version >> 16);
    return syntax;
}

void NdrWriter::Align(size_t boundary)
{
    m_writer.WriteZeros((boundary - Size() % boundary) % boundary);
}

void NdrWriter::WriteString(std::string_view text)
{
    const auto count = static_cast<uint32_t>(text.size() + 1);
    Write<uint32_t>(count);
    Write<uint32_t>(0);
    Write<uint32_t>(count);
    m_writer.WriteText(text);
    m_writer.WriteZeros(1);
}

void NdrWriter::WriteReferent(bool present)
{
    // Ids in the style peers use; any distinct non-zero values would do.
    constexpr uint32_t kFirstReferent = 0x00020000;
    Write<uint32_t>(present ? kFirstReferent + 4 * m_referents++ : 0);
}

void NdrWriter::WriteUuid(const Uuid& uuid)
{
    Write<uint32_t>(util::Load<uint32_t>(uuid.bytes.data(), util::ByteOrder::big));
    Write<uint16_t>(util::Load<uint16_t>(uuid.bytes.data() + 4, util::ByteOrder::big));
    Write<uint16_t>(util::Load<uint16_t>(uuid.bytes.data() + 6, util::ByteOrder::big));
    WriteBytes(std::span(uuid.bytes).subspan(kUuidIntegerBytes));
}

void NdrWriter::WriteSyntax(const SyntaxId& syntax)
{
    WriteUuid(syntax.uuid);
    Write<uint32_t>(static_cast<uint32_t>(syntax.minor) << 16 | syntax.major);
}

} // namespace rpc
