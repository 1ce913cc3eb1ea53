// Texts that the store hands out: zero-terminated wide buffers from the C heap, which `tqsFree` gives back.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace store {

inline char16_t* HandOut(std::u16string_view text)
{
    auto* buffer = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    return buffer;
}

} // namespace store
