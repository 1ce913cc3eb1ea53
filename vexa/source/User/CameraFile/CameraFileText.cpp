#include "vexa/source/User/CameraFile/CameraFileText.h"

#include <cstdlib>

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
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
