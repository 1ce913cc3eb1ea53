#include "vexa/source/User/CameraAttributes/SerialCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace SerialCommand {

namespace {

/// The formatted text may be this much longer than its format.
constexpr size_t kInsertRoom = 256;
constexpr uint16_t kChecksumPolynomial = 0xA001;
/// Bytes the report writes as they are; 20, not 32, as the reports have always done.
constexpr unsigned char kFirstPlainByte = 20;
constexpr unsigned char kLastPlainByte = 126;

bool IsFlag(char c)
{
    return std::strchr("-+ #0", c) != nullptr && c != '\0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// One conversion from its "%" on, with the value; false for one that is not allowed.
bool FormatConversion(std::string_view format, size_t& at, uint32_t value, std::string& out, size_t room)
{
    std::string spec = "%";
    size_t i = at + 1;
    while (i < format.size() && IsFlag(format[i]))
        spec += format[i++];
    while (i < format.size() && IsDigit(format[i]))
        spec += format[i++];
    if (i < format.size() && format[i] == '.') {
        spec += format[i++];
        while (i < format.size() && IsDigit(format[i]))
            spec += format[i++];
    }
    bool half = false;
    if (i < format.size() && (format[i] == 'h' || format[i] == 'l'))
        half = format[i++] == 'h';
    if (i >= format.size() || std::strchr("diuoxXc", format[i]) == nullptr || format[i] == '\0')
        return false;
    const char conversion = format[i];
    if (half)
        spec += 'h';
    spec += conversion;
    at = i + 1;

    std::string text(room + 1, '\0');
    int written = 0;
    // A long is 32 bits on the target, so every conversion takes the value as a 32-bit word.
    if (conversion == 'd' || conversion == 'i')
        written = std::snprintf(text.data(), text.size(), spec.c_str(), static_cast<int>(static_cast<int32_t>(value)));
    else if (conversion == 'c')
        written = std::snprintf(text.data(), text.size(), spec.c_str(), static_cast<int>(value & 0xFF));
    else
        written = std::snprintf(text.data(), text.size(), spec.c_str(), static_cast<unsigned int>(value));
    if (written < 0 || static_cast<size_t>(written) > room)
        return false;
    // A %c of 0 gives a NUL byte, which belongs to the command.
    out.append(text.data(), static_cast<size_t>(written));
    return true;
}

} // namespace

std::string DecodeEscapes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const char escape = text[++i];
        switch (escape) {
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case '\\':
        case '(':
        case ')': bytes += escape; break;
        case 'x': {
            if (i + 2 >= text.size())
                return bytes;
            const char digits[3] = {text[i + 1], text[i + 2], '\0'};
            bytes += static_cast<char>(std::strtol(digits, nullptr, 16) & 0xFF);
            i += 2;
            break;
        }
        default: break;
        }
    }
    return bytes;
}

std::optional<std::string> InsertValue(std::string_view format, uint32_t value)
{
    const size_t limit = format.size() + kInsertRoom;
    std::string out;
    bool converted = false;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
        } else if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
        } else {
            if (converted || !FormatConversion(format, i, value, out, limit - std::min(limit, out.size())))
                return std::nullopt;
            converted = true;
        }
        if (out.size() > limit)
            return std::nullopt;
    }
    return out;
}

uint16_t Checksum(std::string_view bytes)
{
    uint16_t check = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        for (unsigned bit = 0; bit < 8; ++bit) {
            check = static_cast<uint16_t>(check >> 1);
            if ((check & 1u) != ((byte >> bit) & 1u))
                check ^= kChecksumPolynomial;
        }
    }
    return check;
}

std::string Readable(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= kFirstPlainByte && byte <= kLastPlainByte) {
            text += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02x", byte);
            text += hex;
        }
    }
    return text;
}

} // namespace SerialCommand
