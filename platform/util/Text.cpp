/*
 * Formats, trims, splits, compares, checks and escapes byte strings, keeping no state between
 * calls. Bytes are classed by fixed ASCII ranges. Trim, Split and WithoutByteOrderMark hand back
 * views into the caller's text, which must outlive them, while Printf, ToLower, Listed and Escaped
 * build new strings. WhyLineLeftOut joins several of them: FirstControlByte finds the byte, Printf
 * words it, and Quoted shows the line through Escaped.
 */
#include "platform/util/Text.h"

#include <algorithm>
#include <cstdio>

namespace util {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCut = "...";
constexpr unsigned char kFirstPrintable = 0x20; // the space
constexpr unsigned char kDelete = 0x7F;         // the first byte past printable ASCII

// Bytes outside A to Z come back as they are, so the bytes of a multi-byte UTF-8 character
// survive.
char Lower(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

} // namespace

std::string Printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = VPrintf(format, arguments);
    va_end(arguments);
    return text;
}

std::string VPrintf(const char* format, va_list arguments)
{
    // The measuring pass uses up the list it is given, so it gets a copy and the writing pass
    // keeps the original.
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);

    // A failed measurement is negative and becomes an empty text. The writing pass is given one
    // byte more than the size, since its NUL lands on the string's own terminator.
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string ToLower(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), Lower);
    return lower;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right)
{
    return std::ranges::equal(left, right, {}, Lower, Lower);
}

std::string Listed(std::span<const std::string_view> names)
{
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        // With three names, i = 1 adds the comma and i = 2, the last, adds " and ".
        if (i > 0)
            list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    for (size_t start = text.find_first_not_of(separators); start != std::string_view::npos;) {
        const size_t end = text.find_first_of(separators, start);
        // For a piece that runs to the end of the text, end is npos: substr cuts the huge length
        // to what is left, and the next search, from npos, ends the loop. ",a,,b" split at commas
        // gives "a" from 1 and "b" from 4.
        pieces.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return pieces;
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

std::optional<uint8_t> FirstControlByte(std::string_view text, std::string_view allowed)
{
    for (const char c : text) {
        // Unsigned, or a byte from 0x80 up would be negative where char is signed and pass for a
        // control byte.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < kFirstPrintable || byte == kDelete) && allowed.find(c) == std::string_view::npos)
            return byte;
    }
    return std::nullopt;
}

std::optional<std::string> WhyLineLeftOut(std::string_view line)
{
    // A name would be cut at a NUL wherever it is passed on as a C string, and would put its keys into another
    // section; no line of a text holds another control byte than a tab.
    const auto byte = FirstControlByte(line, "\t");
    if (!byte)
        return std::nullopt;
    return Printf("the line holds the control byte \\x%02X and is left out%s: ", *byte,
                  line.starts_with('[') ? ", with the keys of its section" : "") +
           Quoted(line);
}

bool IsUtf8(std::string_view text)
{
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuation = 0x80;
    constexpr unsigned kContinuationBits = 6;
    constexpr char32_t kFirstSurrogate = 0xD800;
    constexpr char32_t kLastSurrogate = 0xDFFF;
    constexpr char32_t kLastCodePoint = 0x10FFFF;
    // By the lead byte: the bits that it gives the code point, how many bytes follow, and the least code point that
    // needs that many.
    struct Form
    {
        unsigned char mask;
        unsigned char lead;
        size_t following;
        char32_t least;
    };
    constexpr Form kForms[] = {{0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < kContinuation) {
            ++i;
            continue;
        }
        const Form* form = std::ranges::find_if(kForms, [&](const Form& f) { return (lead & f.mask) == f.lead; });
        // A stray continuation byte matches no form. The bytes left include the lead, so they must
        // outnumber the following ones: a lone 0xC3 at the end has 1 left and needs 2.
        if (form == std::end(kForms) || text.size() - i <= form->following)
            return false;
        // The bits outside the mask are the lead's share of the code point: E2 82 AC gives 2, then
        // 0x82, then 0x20AC.
        char32_t point = lead & static_cast<unsigned char>(~form->mask);
        for (size_t k = 1; k <= form->following; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & kContinuationMask) != kContinuation)
                return false;
            point = point << kContinuationBits | (next & static_cast<unsigned char>(~kContinuationMask));
        }
        // C0 80 decodes to 0, below the 0x80 that two bytes are for, and F4 90 80 80 to 0x110000;
        // both pass the checks above and fail only here.
        if (point < form->least || (point >= kFirstSurrogate && point <= kLastSurrogate) || point > kLastCodePoint)
            return false;
        i += 1 + form->following;
    }
    return true;
}

// The limit counts bytes of the input, not of the result, where an escaped byte takes four
// characters.
std::string Escaped(std::string_view text, size_t limit)
{
    std::string escaped;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= kFirstPrintable && byte < kDelete && c != '"' && c != '\\')
            escaped += c;
        else
            escaped += Printf("\\x%02X", byte);
    }
    if (text.size() > limit)
        escaped += kCut;
    return escaped;
}

std::string Quoted(std::string_view text, size_t limit)
{
    return "\"" + Escaped(text, limit) + "\"";
}

} // namespace util
