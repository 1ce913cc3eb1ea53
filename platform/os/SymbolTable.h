// The system symbol table: the exports of every loaded module and the names registered at run time, found by name.
#pragma once

#include "platform/os/Kernel.h"

#include <cstdint>
#include <string>

/// What a symbol names.
using SYM_TYPE = uint8_t;
inline constexpr SYM_TYPE SYM_GLOBAL = 0x01;
inline constexpr SYM_TYPE SYM_TEXT = 0x04;
inline constexpr SYM_TYPE SYM_DATA = 0x08;

struct SymbolTable;
using SYMTAB_ID = SymbolTable*;

/// The one table of the system.
extern SYMTAB_ID sysSymTbl;

/// Finds `name` by its exact text: first among the registered names, then in the loaded modules in the order in which
/// they were loaded. ERROR (errno ENOENT) when no symbol has that name; `type` may be null.
STATUS symFindByName(SYMTAB_ID table, const char* name, char** value, SYM_TYPE* type);

namespace os {

/// Adds a name to the system table; it goes when the object does. Names of the platform and of the hosts are
/// registered so, such as the loader functions `VxLoadLibraryFromPath` and `VxFreeLibrary`.
class SymbolRegistration
{
public:
    SymbolRegistration(std::string name, void* address, SYM_TYPE type = SYM_GLOBAL | SYM_TEXT);
    ~SymbolRegistration();
    SymbolRegistration(const SymbolRegistration&) = delete;
    SymbolRegistration& operator=(const SymbolRegistration&) = delete;

private:
    std::string m_name;
    void* m_address;
};

/// For functions: the registration of a function pointer.
template <typename Function>
void* SymbolAddress(Function* function)
{
    return reinterpret_cast<void*>(function);
}

} // namespace os
