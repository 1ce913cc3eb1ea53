// The base of the COM-style interfaces of outside components: the host's user session, the security domain's session
// and the advertising service. They count their own references and have no virtual destructor.
#pragma once

#include "qv/bxl/Guid.h"
#include "qv/bxl/SmartPtr.h"

#include <cstdint>

class IUnknown
{
public:
    /// Sets `object` and adds a reference when the interface is offered; answers 0 or `k_NoInterface`.
    virtual int32_t QueryInterface(const qv::bxl::Guid& id, void** object) = 0;
    /// Both answer the new count.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr qv::bxl::Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/// A holder of one COM-style reference.
template <typename T>
using ComPtr = qv::bxl::SmartPtr<T, qv::bxl::COMLikeSPCopyPolicy, qv::bxl::COMLikeSPReleasePolicy>;
