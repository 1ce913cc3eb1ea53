// The identity that a request carries: user, domain, groups, client machine and password expiry.
#pragma once

#include "platform/util/Export.h"
#include "qv/bxl/AbsTime.h"
#include "qv/bxl/Guid.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/Vector.h"

#include <cstdint>

namespace qv::security {

/// Tokens cross between modules, so the interface's type information is visible.
class QV_EXPORT IAccessToken : public bxl::RefCountedInterface<IAccessToken>
{
public:
    virtual const bxl::Guid& getUserID() const = 0;
    virtual const bxl::WideString& getUserName() const = 0;
    virtual const bxl::Guid& getDomainID() const = 0;
    virtual const bxl::Vector<bxl::Guid>& getParentGroups() const = 0;
    virtual bool isNobody() const = 0;
    /// The IPv4 address in host order, 0 for none.
    virtual uint32_t getClientMachine() const = 0;
    virtual bxl::SmartPtr<IAccessToken> clone() const = 0;
    virtual bxl::AbsTime getPasswordExpiration() const = 0;
    virtual bool isPasswordExpired() const = 0;
    virtual uint32_t serializationSize() const = 0;
    virtual void serialize(unsigned char*& cursor, unsigned char* end) const = 0;
    virtual void deserialize(const unsigned char*& cursor, const unsigned char* end) = 0;
    ~IAccessToken() override = default;
};

} // namespace qv::security
