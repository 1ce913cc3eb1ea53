/*
 * Writes and reads the value forms of camera files so that a value survives a save and a load.
 * Statement texts pass through EscapeCameraFileText, and numbers avoid the caller's locale.
 */
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

void PrintIndent(std::FILE* file, uint32_t level)
{
    for (uint32_t i = 0; i < kIndentBlanks * level; ++i)
        std::fprintf(file, " ");
}

std::string EscapeCameraFileText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // The byte before is looked at in the input, so "a)" gains a backslash while "a\)" stays
        // as it is and is not escaped twice.
        if (text[i] == ')' && (i == 0 || text[i - 1] != '\\'))
            escaped += '\\';
        escaped += text[i];
    }
    if (!escaped.empty() && escaped.back() == '\\')
        escaped += ' ';
    return escaped;
}

void PrintCameraFileText(std::FILE* file, std::string_view text)
{
    const std::string escaped = EscapeCameraFileText(text);
    std::fputc('(', file);
    std::fwrite(escaped.data(), 1, escaped.size(), file);
    std::fputc(')', file);
}

void PrintTextStatement(std::FILE* file, const char* keyword, std::string_view text)
{
    std::fprintf(file, "%s ", keyword);
    PrintCameraFileText(file, text);
}

int32_t ReadDecimal32(const char* text)
{
    if (text == nullptr)
        return 0;
    // Parsed in 64 bits, so the clamps below see the excess: "4294967296" gives INT32_MAX instead
    // of wrapping to 0.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string CameraFileReal(double value)
{
    // Room for the six-decimal form of the largest double: 309 digits, a sign, a point and six decimals.
    char text[330];
    // Both conversions are those of the "C" locale, as the scanner reads them, whatever the caller's locale.
    const auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    double back = 0.0;
    const auto read = std::from_chars(text, fixed.ptr, back);
    // 0.25 reads back from "0.250000" and keeps that form, while 0.00000025 would read back as 0
    // and goes on to the shortest form. Infinities and NaN return here, as a NaN never equals
    // itself.
    if (!std::isfinite(value) || (read.ec == std::errc() && back == value))
        return std::string(text, fixed.ptr);
    const auto shortest = std::to_chars(text, text + sizeof text, value);
    return std::string(text, shortest.ptr);
}
