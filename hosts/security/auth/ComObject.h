// The counting and interface lookup of the stand-in's COM-style objects.
#pragma once

#include "qv/bxl/osdep/Atomic.h"
#include "qv/sarvoXT/IUnknown.h"
#include "qv/sarvoXT/Status.h"

namespace qv::security::host {

inline constexpr int32_t k_InvalidArgument = int32_t(0x80070057);

/// `Derived` starts with one reference, offers IID_IUnknown and `*Offered`, and goes with its last reference.
template <typename Derived, typename Interface, const bxl::Guid* Offered>
class ComObject : public Interface
{
public:
    int32_t QueryInterface(const bxl::Guid& id, void** object) override
    {
        if (!object)
            return k_InvalidArgument;
        if (id != IID_IUnknown && id != *Offered) {
            *object = nullptr;
            return qv::sarvoXT::status::k_NoInterface;
        }
        AddRef();
        *object = static_cast<Interface*>(this);
        return 0;
    }

    uint32_t AddRef() override { return uint32_t(bxl::osdep::AtomicIncrement(&m_count)); }

    uint32_t Release() override
    {
        const int32_t count = bxl::osdep::AtomicDecrement(&m_count);
        if (count == 0)
            delete static_cast<Derived*>(this);
        return uint32_t(count);
    }

private:
    int32_t m_count = 1;
};

} // namespace qv::security::host
