#include "vexacfgs/source/Driver/DynamicLibrary.h"

#include "platform/os/SymbolTable.h"

DynamicLibrary::DynamicLibrary(const char* moduleName) : m_moduleName(moduleName) {}

void* DynamicLibrary::GetFunction(const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::lock_guard guard(m_lock);
    const SuperKSLString key(name);
    if (const auto found = m_cache.find(key); found != m_cache.end())
        return found->second;
    char* address = nullptr;
    if (symFindByName(sysSymTbl, name, &address, nullptr) != OK || !address)
        return nullptr;
    m_cache.emplace(key, address);
    return address;
}
