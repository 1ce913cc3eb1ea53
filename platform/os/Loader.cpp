/*
 * Turns controller module paths into host shared libraries, opens them with dlopen and hands out
 * numbers as handles. Loading, freeing and symbol lookup share one table of loaded modules, which
 * each of them uses under its lock. Libraries are opened and closed outside that lock, because
 * doing so runs module code that may call back in here. A failed load leaves its reason in a text
 * kept per thread, which LoadError returns.
 */
#include "platform/os/Loader.h"

#include "platform/os/Kernel.h"
#include "platform/os/detail/ModuleTable.h"
#include "platform/util/Text.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace os {
namespace {

constexpr std::string_view kSystemFolder = "/c/qv-rt/system/";

// `loads` equals the number of dlopen calls on the library that no free has undone yet, so each
// free can be matched by one dlclose.
struct Module
{
    MODULE_HANDLE handle;
    void* library;
    unsigned loads;
};

struct Modules
{
    std::mutex lock;
    std::vector<Module> loaded; // in load order
    MODULE_HANDLE next = 1;
};

// Being a static of the function, the table is built at first use, so a load made during static
// initialization already finds it.
Modules& TheModules()
{
    static Modules modules;
    return modules;
}

// Written only when a load fails, so after a success it still holds the reason of an earlier
// failure.
thread_local std::string t_loadError;

// Asks the dynamic linker for the ELF symbol at the address, whose type tells code from data. When
// no symbol entry is found, the answer is SYM_GLOBAL alone.
SYM_TYPE TypeOf(void* address)
{
    Dl_info info{};
    void* entry = nullptr;
    if (!dladdr1(address, &info, &entry, RTLD_DL_SYMENT) || !entry)
        return SYM_GLOBAL;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
#if __SIZEOF_POINTER__ == 8
    const unsigned kind = ELF64_ST_TYPE(symbol->st_info);
#else
    const unsigned kind = ELF32_ST_TYPE(symbol->st_info);
#endif
    return SYM_GLOBAL | (kind == STT_FUNC ? SYM_TEXT : SYM_DATA);
}

} // namespace

fs::path ModuleFolder()
{
    if (const char* folder = std::getenv("QV_MODULES"); folder && *folder)
        return folder;
    Dl_info info{};
    // The address of a function in this library leads to the library's own file: build/lib/x.so
    // gives build/modules.
    if (dladdr(reinterpret_cast<void*>(&VxLoadLibraryFromPath), &info) && info.dli_fname)
        return fs::path(info.dli_fname).parent_path().parent_path() / "modules";
    return "modules";
}

std::optional<fs::path> ModuleHostPath(std::string_view controllerPath)
{
    std::string path(controllerPath);
    for (char& character : path) {
        if (character == '\\')
            character = '/';
    }
    // The folder alone, with no name after it, is refused. Case is ignored in the folder but kept
    // in the name, which the host's file system may tell apart.
    if (path.size() <= kSystemFolder.size() ||
        !util::EqualsIgnoringCase(std::string_view(path).substr(0, kSystemFolder.size()), kSystemFolder))
        return std::nullopt;
    const std::string name = path.substr(kSystemFolder.size());
    // Only a bare name is taken, as a '/' or ".." would lead the joined path away from the modules
    // folder.
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return ModuleFolder() / name;
}

std::string LoadError()
{
    return t_loadError;
}

namespace detail {

std::optional<FoundSymbol> FindInModules(const char* name)
{
    Modules& modules = TheModules();
    const std::scoped_lock guard(modules.lock);
    // Where two modules define the same name, the one loaded first answers.
    for (const Module& module : modules.loaded) {
        if (void* address = dlsym(module.library, name))
            return FoundSymbol{address, TypeOf(address)};
    }
    return std::nullopt;
}

} // namespace detail
} // namespace os

MODULE_HANDLE VxLoadLibraryFromPath(const char* path, int options)
{
    using namespace os;
    const auto file = path && options == 0 ? ModuleHostPath(path) : std::nullopt;
    if (!file) {
        t_loadError = std::string(path ? path : "(null)") + ": not a module path below " + std::string(kSystemFolder);
        errno = EINVAL;
        return 0;
    }
    // Without the lock: a module's constructors may look up names or load further modules.
    void* library = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror forgets its message once it has returned it, so it is called once and the result
        // kept.
        const char* reason = dlerror();
        t_loadError = reason ? reason : file->string() + ": cannot be loaded";
        errno = ENOENT;
        return 0;
    }

    Modules& modules = TheModules();
    const std::scoped_lock guard(modules.lock);
    for (Module& module : modules.loaded) {
        // dlopen returns the same pointer for a library that is already open, so a second load
        // finds the first entry here and shares its handle.
        if (module.library == library) {
            ++module.loads;
            return module.handle;
        }
    }
    const MODULE_HANDLE handle = modules.next++;
    modules.loaded.push_back({handle, library, 1});
    return handle;
}

int VxFreeLibrary(MODULE_HANDLE handle, int)
{
    using namespace os;
    void* library = nullptr;
    {
        Modules& modules = TheModules();
        const std::scoped_lock guard(modules.lock);
        for (auto module = modules.loaded.begin(); module != modules.loaded.end(); ++module) {
            if (module->handle != handle)
                continue;
            library = module->library;
            // The entry is gone before dlclose runs, so a lookup that starts later does not reach
            // into a library being closed.
            if (--module->loads == 0)
                modules.loaded.erase(module);
            break;
        }
    }
    if (!library) {
        errno = EINVAL;
        return ERROR;
    }
    // Every load opened the library once, so the last close runs the module's static destructors.
    return dlclose(library) == 0 ? OK : ERROR;
}
