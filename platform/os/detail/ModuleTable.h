// Inside the kernel: the loaded modules in load order, which the symbol table searches.
#pragma once

#include "platform/os/SymbolTable.h"

#include <optional>

namespace os::detail {

struct FoundSymbol
{
    void* address;
    SYM_TYPE type;
};

std::optional<FoundSymbol> FindInModules(const char* name);

} // namespace os::detail
