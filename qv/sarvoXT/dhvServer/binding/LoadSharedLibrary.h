// Loads a module by name, system directory first, and takes an interface from its exported getter.
#pragma once

#include "qv/bxl/ErrorCodes.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/osdep/Path.h"
#include "qv/bxl/osdep/SharedLibrary.h"

#include <cstdint>
#include <functional>

namespace qv::bxl {

/// Where the controller's modules are.
inline constexpr char16_t kSystemDirectory[] = u"/c/qv-rt/system";
/// The getter's symbol is not in the system's symbol table.
inline constexpr int32_t kGetterNotFound = int32_t(0x8ABC7021);

/// A module and an interface it gave out. The interface goes before the module is unloaded.
template <typename I>
struct SharedLibraryInterface
{
    ~SharedLibraryInterface() { interface.reset(); }
    void reset()
    {
        interface.reset();
        osdep::SharedLibrary().swap(library);
    }

    osdep::SharedLibrary library;
    SmartPtr<I> interface;
};

/// Calls a module's exported getter `IRefCounted* (unsigned long version, StatusChain&)`.
class InterfaceGetter
{
public:
    InterfaceGetter(uint32_t version, StatusChain* status, const WideString& symbol);
    /// Null when the symbol is unknown or the getter reports a failure.
    SmartPtr<IRefCounted> operator()(const osdep::SharedLibrary& library) const;

private:
    uint32_t m_version;
    StatusChain* m_status;
    WideString m_symbol;
};

namespace detail {
/// One attempt: loads the module into `library` and answers whether its getter gave what `wanted` takes; reports a
/// getter that gave another interface.
bool LoadFromPath(const WideString& path, const InterfaceGetter& getter,
                  const std::function<bool(IRefCounted*)>& wanted, osdep::SharedLibrary& library);
} // namespace detail

template <typename I>
void LoadSharedLibraryFromPath(const WideString& path, const InterfaceGetter& getter, SharedLibraryInterface<I>& result)
{
    SmartPtr<I> found;
    osdep::SharedLibrary library;
    const bool cast = detail::LoadFromPath(
        path, getter,
        [&found](IRefCounted* object) {
            found = dynamic_cast<I*>(object);
            return bool(found);
        },
        library);
    if (!cast)
        return;
    result.library.swap(library);
    result.interface = found;
}

/// A relative name is tried under the system directory first, then as given, which leaves the search to the loader.
template <typename I>
void LoadSharedLibrary(const WideString& name, uint32_t version, const WideString& symbol,
                       SharedLibraryInterface<I>& result, StatusChain& status)
{
    status.setCode(error::kGenericFailure);
    const InterfaceGetter getter(version, &status, symbol);
    if (!osdep::IsAbsolutePath(name))
        LoadSharedLibraryFromPath(osdep::JoinPath(WideString(kSystemDirectory), name), getter, result);
    if (status.failed()) {
        status.setCode(error::kGenericFailure);
        LoadSharedLibraryFromPath(name, getter, result);
    }
}

} // namespace qv::bxl
