#include "platform/ksl/Library.h"

#include "platform/os/Loader.h"
#include "platform/os/Log.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kModuleFolder = "/c/qv-rt/system/";
constexpr std::string_view kModuleSuffix = ".out";

// The controller path of the module an address names, when it names one of this machine.
std::optional<std::string> ModulePath(std::string_view address)
{
    if (!address.starts_with(kKslLibraryScheme))
        return std::nullopt;
    address.remove_prefix(std::strlen(kKslLibraryScheme));
    const size_t slash = address.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = address.substr(0, slash), module = address.substr(slash + 1);
    if (!host.empty() && host != "localhost" && host != "127.0.0.1")
        return std::nullopt;
    // A plain name: the address cannot reach outside the modules folder.
    if (module.empty() || module.front() == '.' ||
        module.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-") !=
            std::string_view::npos)
        return std::nullopt;
    std::string path = std::string(kModuleFolder) + std::string(module);
    if (!module.ends_with(kModuleSuffix))
        path += kModuleSuffix;
    return path;
}

class Library final : public iLibrary
{
public:
    Library(MODULE_HANDLE module, void* view) : m_module(module), m_view(view) {}

    void* getSymbol(const char* name) override
    {
        if (m_view == nullptr || name == nullptr)
            return nullptr;
        void* address = dlsym(m_view, name);
        // dlsym also searches what the module links, the platform among it; only the module's own count.
        Dl_info info{};
        if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase != m_base)
            return nullptr;
        return address;
    }

    bool Resolve()
    {
        link_map* map = nullptr;
        if (m_view == nullptr || dlinfo(m_view, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            return false;
        Dl_info info{};
        // The base of the module's own image, as dladdr reports it for its symbols.
        if (dladdr(reinterpret_cast<void*>(map->l_ld), &info) == 0)
            return false;
        m_base = info.dli_fbase;
        return true;
    }

    MODULE_HANDLE Release()
    {
        if (m_view != nullptr)
            dlclose(m_view);
        m_view = nullptr;
        return m_module;
    }

private:
    const MODULE_HANDLE m_module;
    void* m_view; // a second reference to the loaded module, for its symbols
    void* m_base = nullptr;
};

// Set once the process has begun to exit. The first load registers the handler that sets it, once for the process:
// this library is never unloaded, so its code is there at exit. The loader's table was made by that load or before
// it, so at exit it outlives the handler: a teardown that runs before the handler unloads through a loader still
// there, and one that runs after it (registered earlier, as a host's or a module's that loaded first) leaves the
// module to the exit.
std::atomic<bool> exiting{false};
std::once_flag exitNoted;

void NoteExit()
{
    exiting.store(true, std::memory_order_release);
}

} // namespace

iLibrary* libLoad(const tLibLoadParam& param, tStatus* status)
{
    if (ksl::Failed(status))
        return nullptr;
    const auto path =
        param.version == tLibLoadParam::kVersion && param.address != nullptr ? ModulePath(param.address) : std::nullopt;
    const auto hostPath = path ? os::ModuleHostPath(*path) : std::nullopt;
    if (!hostPath) {
        ksl::SetError(status, kKslStatusBadParameter);
        return nullptr;
    }
    const MODULE_HANDLE module = VxLoadLibraryFromPath(path->c_str(), 0);
    if (module == 0) {
        logMsg("ksl: %s cannot be loaded: %s\n", path->c_str(), os::LoadError().c_str());
        ksl::SetError(status, kKslStatusFileError);
        return nullptr;
    }
    auto* library = new (std::nothrow) Library(module, dlopen(hostPath->c_str(), RTLD_NOW | RTLD_NOLOAD));
    if (library == nullptr || !library->Resolve()) {
        if (library != nullptr)
            library->Release();
        delete library;
        VxFreeLibrary(module, 0);
        ksl::SetError(status, kKslStatusOutOfMemory);
        return nullptr;
    }
    std::call_once(exitNoted, [] { std::atexit(NoteExit); });
    return library;
}

void libUnload(iLibrary* library, tStatus* status)
{
    if (library == nullptr)
        return ksl::SetError(status, kKslStatusInvalidHandle);
    auto* own = static_cast<Library*>(library);
    // At exit the loader may be gone already, and the exit unloads every module itself.
    if (exiting.load(std::memory_order_acquire)) {
        delete own;
        return;
    }
    const MODULE_HANDLE module = own->Release();
    delete own;
    VxFreeLibrary(module, 0);
}
