// Finds exported functions by their exact names in the system symbol table and keeps what it found.
#pragma once

#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include <map>
#include <mutex>

class DynamicLibrary
{
public:
    /// Keeps the name; loads nothing. The name takes no part in a lookup: any module already loaded is searched.
    explicit DynamicLibrary(const char* moduleName);
    virtual ~DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /// The address of the export, or null; a name not found is looked up again next time.
    void* GetFunction(const char* name);
    const SuperKSLString& GetModuleName() const { return m_moduleName; }

private:
    SuperKSLString m_moduleName;
    std::map<SuperKSLString, void*> m_cache;
    std::recursive_mutex m_lock;
};
