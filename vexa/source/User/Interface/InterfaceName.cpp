/*
 * Takes an interface name apart in text steps that share no state. StripUnitNumber edits the
 * caller's string and has to run first: with "serial:1A::2" left whole, Classify would hand on
 * "1A::2" and ParseHex would refuse it at the colon.
 */
#include "vexa/source/User/Interface/InterfaceName.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace InterfaceName {

namespace {

constexpr char kUnitSeparator[] = "::";

struct Prefix
{
    const char* text;
    Form form;
};

constexpr Prefix kPrefixes[] = {
    {"serial:", Form::SerialNumber},
    {"boardIndex:", Form::BoardIndex},
    {"interfaceType:", Form::InterfaceType},
};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    // The casts to unsigned char matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

uint32_t StripUnitNumber(std::string& name)
{
    // The first "::" counts and everything from it on is cut: "img0::2" gives 2 and leaves "img0".
    const size_t separator = name.find(kUnitSeparator);
    if (separator == std::string::npos)
        return 0;
    long number = 0;
    const size_t digits = separator + std::strlen(kUnitSeparator);
    if (digits < name.size())
        number = std::strtol(name.c_str() + digits, nullptr, 10);
    name.erase(separator);
    return static_cast<uint32_t>(number);
}

std::optional<uint32_t> ParseHex(const std::string& text)
{
    size_t position = 0;
    // A bare "0x" is too short to count as a prefix, so the loop refuses it at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        position = 2;
    if (position == text.size())
        return std::nullopt;
    uint64_t value = 0;
    for (; position < text.size(); ++position) {
        if (!std::isxdigit(static_cast<unsigned char>(text[position])))
            return std::nullopt;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[position])));
        value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // Checked after each digit, so the 64-bit value cannot overflow: "FFFFFFFF" passes and
        // "100000000" fails at its ninth digit.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

Form Classify(const std::string& name, std::string& rest)
{
    for (const Prefix& prefix : kPrefixes) {
        if (StartsWithNoCase(name, prefix.text)) {
            rest = name.substr(std::strlen(prefix.text));
            return prefix.form;
        }
    }
    // No prefix matched: `rest` keeps what the caller had in it.
    return Form::InterfaceFile;
}

std::optional<std::string> FileNameOf(const std::string& name)
{
    std::string fileName = Lower(name);
    if (fileName.find(std::string(".") + Globals::InterfaceFileExt) == std::string::npos)
        fileName += std::string(".") + Globals::InterfaceFileExt;
    // At most 255 characters pass, which leaves room for the NUL.
    if (fileName.size() >= kFileNameRoom)
        return std::nullopt;
    return fileName;
}

} // namespace InterfaceName
