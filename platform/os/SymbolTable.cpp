#include "platform/os/SymbolTable.h"

#include "platform/os/Loader.h"
#include "platform/os/detail/ModuleTable.h"

#include <cerrno>
#include <map>
#include <mutex>

/// The handle that callers name; the names themselves are in the registry below.
struct SymbolTable
{};

namespace {

struct Registry
{
    struct Entry
    {
        void* address;
        SYM_TYPE type;
    };

    std::mutex lock;
    std::multimap<std::string, Entry, std::less<>> registered;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Constant-initialised, so that it is valid before any static constructor runs.
constinit SymbolTable g_systemTable;

// The host's loader functions are reached by name only.
const os::SymbolRegistration g_loader("VxLoadLibraryFromPath", os::SymbolAddress(&VxLoadLibraryFromPath));
const os::SymbolRegistration g_unloader("VxFreeLibrary", os::SymbolAddress(&VxFreeLibrary));

} // namespace

SYMTAB_ID sysSymTbl = &g_systemTable;

STATUS symFindByName(SYMTAB_ID table, const char* name, char** value, SYM_TYPE* type)
{
    if (table != &g_systemTable || !name || !value) {
        errno = EINVAL;
        return ERROR;
    }
    std::optional<os::detail::FoundSymbol> found;
    {
        Registry& registry = TheRegistry();
        const std::scoped_lock guard(registry.lock);
        // The newest registration of a name hides the older ones.
        const auto [first, last] = registry.registered.equal_range(name);
        if (first != last) {
            const auto& entry = std::prev(last)->second;
            found = os::detail::FoundSymbol{entry.address, entry.type};
        }
    }
    if (!found)
        found = os::detail::FindInModules(name);
    if (!found) {
        errno = ENOENT;
        return ERROR;
    }
    *value = static_cast<char*>(found->address);
    if (type)
        *type = found->type;
    return OK;
}

namespace os {

SymbolRegistration::SymbolRegistration(std::string name, void* address, SYM_TYPE type)
    : m_name(std::move(name)), m_address(address)
{
    Registry& registry = TheRegistry();
    const std::scoped_lock guard(registry.lock);
    registry.registered.emplace(m_name, Registry::Entry{address, type});
}

SymbolRegistration::~SymbolRegistration()
{
    Registry& registry = TheRegistry();
    const std::scoped_lock guard(registry.lock);
    const auto [first, last] = registry.registered.equal_range(m_name);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second.address == m_address) {
            registry.registered.erase(entry);
            return;
        }
    }
}

} // namespace os
