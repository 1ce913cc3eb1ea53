#include "qv/sarvoXT/dhvServer/binding/LoadSharedLibrary.h"

#include "qv/bxl/osdep/ReleaseAssert.h"

namespace qv::bxl {

namespace {
/// The line that reports name for a getter that gave another interface.
constexpr int kLineWrongInterface = 263;
using Getter = IRefCounted* (*)(unsigned long version, StatusChain& status);
} // namespace

InterfaceGetter::InterfaceGetter(uint32_t version, StatusChain* status, const WideString& symbol)
    : m_version(version), m_status(status), m_symbol(symbol)
{
    m_status->setCode(error::kGenericFailure);
}

SmartPtr<IRefCounted> InterfaceGetter::operator()(const osdep::SharedLibrary& library) const
{
    const auto getter = reinterpret_cast<Getter>(library.getFunctionPointer(m_symbol, true));
    if (!getter) {
        m_status->setCode(kGetterNotFound);
        return nullptr;
    }
    SmartPtr<IRefCounted> object = getter(m_version, *m_status);
    if (m_status->failed())
        return nullptr;
    return object;
}

namespace detail {

bool LoadFromPath(const WideString& path, const InterfaceGetter& getter,
                  const std::function<bool(IRefCounted*)>& wanted, osdep::SharedLibrary& library)
{
    osdep::SharedLibrary(path, true, false).swap(library);
    const SmartPtr<IRefCounted> object = getter(library);
    if (!object)
        return false;
    if (wanted(object.get()))
        return true;
    osdep::OutputReleaseAssertion(
        "false", "if getInterfaceFunc() succeeds, the returned pointer should be castable to the desired interface",
        "qv/bxl/LoadSharedLibrary", kLineWrongInterface);
    return false;
}

} // namespace detail

} // namespace qv::bxl
