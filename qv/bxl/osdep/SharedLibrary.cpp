#include "qv/bxl/osdep/SharedLibrary.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "qv/bxl/Exception.h"

#include <utility>

namespace qv::bxl::osdep {

namespace {

constexpr const char* kLoaderName = "VxLoadLibraryFromPath";
constexpr const char* kUnloaderName = "VxFreeLibrary";
constexpr const char16_t* kDefaultExtension = u".out";
constexpr int kNoErrorNumber = 0;

/// The function of that name in the system symbol table; `PosixError` with the caller's texts when it is missing.
template <typename Function>
Function FindLoaderFunction(const char* name, const char* missing, const char* null)
{
    char* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK)
        throw PosixError(missing, kNoErrorNumber);
    if (!value)
        throw PosixError(null, kNoErrorNumber);
    return reinterpret_cast<Function>(value);
}

} // namespace

SharedLibrary::SharedLibrary() = default;

SharedLibrary::SharedLibrary(const WideString& path, bool unloadOnDestroy, bool secondFlag)
    : m_path(withDefaultExtension(path)), m_unloadOnDestroy(unloadOnDestroy), m_secondFlag(secondFlag)
{
    load();
}

SharedLibrary::SharedLibrary(const NarrowString& path, bool unloadOnDestroy, bool secondFlag)
    : SharedLibrary(bxl::AnsiToWide(path), unloadOnDestroy, secondFlag)
{}

SharedLibrary::SharedLibrary(const SharedLibrary& other)
    : m_path(other.m_path), m_unloadOnDestroy(other.m_unloadOnDestroy), m_secondFlag(other.m_secondFlag)
{
    if (other.isLoaded())
        load();
}

SharedLibrary::~SharedLibrary()
{
    try {
        unload();
    } catch (const std::exception&) {
        // A destructor cannot report it; the module stays loaded.
    }
}

void SharedLibrary::swap(SharedLibrary& other) noexcept
{
    m_path.swap(other.m_path);
    std::swap(m_handle, other.m_handle);
    std::swap(m_unloadOnDestroy, other.m_unloadOnDestroy);
    std::swap(m_secondFlag, other.m_secondFlag);
}

void SharedLibrary::load()
{
    if (m_path.empty())
        return;
    const auto loader = FindLoaderFunction<VxLoadLibraryFromPathFunction>(
        kLoaderName, "SharedLibrary::load got error loading library loader symbol",
        "SharedLibrary::load loaded symbol OK but value was NULL");
    m_handle = loader(bxl::WideToAnsi(m_path).c_str(), 0);
}

void SharedLibrary::unload()
{
    if (m_handle == 0 || !m_unloadOnDestroy)
        return;
    const auto unloader = FindLoaderFunction<VxFreeLibraryFunction>(
        kUnloaderName, "SharedLibrary::unload got error loading library unloader symbol",
        "SharedLibrary::unload loaded symbol OK but value was NULL");
    unloader(m_handle, 0);
    m_handle = 0;
}

void* SharedLibrary::getFunctionPointer(const char* name, bool noThrow) const
{
    char* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) == OK)
        return value;
    if (noThrow)
        return nullptr;
    throw PosixError("SharedLibrary::getFunctionPointer failed", kNoErrorNumber);
}

void* SharedLibrary::getFunctionPointer(const WideString& name, bool noThrow) const
{
    return getFunctionPointer(bxl::WideToAnsi(name).c_str(), noThrow);
}

WideString SharedLibrary::withDefaultExtension(const WideString& path)
{
    if (path.empty())
        return path;
    const uint32_t slash = path.rfind(u'/');
    const uint32_t fileStart = slash == WideString::npos ? 0 : slash + 1;
    if (fileStart < path.size() && path.find(u'.', fileStart) == WideString::npos)
        return path + WideString(kDefaultExtension);
    return path;
}

} // namespace qv::bxl::osdep
