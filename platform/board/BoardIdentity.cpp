#include "platform/board/BoardIdentity.h"

#include <cstdio>

namespace board {

std::string ProductName(uint32_t product)
{
    char text[16];
    std::snprintf(text, sizeof text, "QV %X", static_cast<unsigned>(product));
    return text;
}

} // namespace board
