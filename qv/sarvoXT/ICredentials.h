// A user's credentials as the security domain gives them: who, from which machine, and the proof. The messaging core
// carries them in service connects and user changes; the tag-engine plug-in stores them in the configuration store.
#pragma once

#include "qv/bxl/BufferWrapper.h"
#include "qv/bxl/Guid.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::security {

class ICredentials : public qv::bxl::RefCountedInterface<ICredentials>
{
public:
    virtual qv::bxl::WideString userName() const = 0;
    virtual qv::bxl::Guid domain() const = 0;
    /// IPv4 of the client machine, as the socket layer gives addresses.
    virtual uint32_t machineAddress() const = 0;
    /// A new object with the same content.
    virtual qv::bxl::SmartPtr<ICredentials> copy() const = 0;
    /// The default credentials of the given kind (callers pass 0).
    virtual qv::bxl::SmartPtr<ICredentials> defaultCredentials(uint32_t kind) const = 0;
    /// Valid while the object lives and is not changed.
    virtual qv::bxl::BufferWrapper proof() const = 0;
    /// Direct credentials are authenticated at each use instead of being matched in a cache.
    virtual bool isDirect() const = 0;
    virtual uint32_t serializedSize() const = 0;
    /// Raises `BufferOverflow` when the form does not fit before `end`, writing nothing.
    virtual void serialize(char*& cursor, char* end) const = 0;
    /// Replaces the content; raises `DeserializationError` on a short or malformed form, leaving it unchanged.
    virtual void deserialize(const unsigned char*& position, const unsigned char* end) = 0;
    ~ICredentials() override = default;
};

} // namespace qv::security
