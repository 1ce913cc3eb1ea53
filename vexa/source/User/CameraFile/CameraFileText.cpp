#include "vexa/source/User/CameraFile/CameraFileText.h"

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
