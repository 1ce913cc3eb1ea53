// The security domain's thin authentication as the messaging core reaches it: credentials become a user's access
// token, and a machine gets the token of its address. Machines are those of `machines` under [security] in
// platform.ini (127.0.0.1 alone by default); users are those of [users], each mapped to the crypt(3) hash of the
// proof that `DeriveProof` gives for the user's name and password.
#pragma once

#include "qv/bxl/osdep/Event.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/security/IAccessToken.h"

#include <cstdint>

namespace qv::security::domain::client::thinauth {

/// The token granted to a machine without a user.
class IMachineLogin : public bxl::RefCountedInterface<IMachineLogin>
{
public:
    /// Empty for a machine that is not known.
    virtual bxl::SmartPtr<IAccessToken> accessToken() const = 0;
    ~IMachineLogin() override = default;
};

class IThinAuth : public bxl::RefCountedInterface<IThinAuth>
{
public:
    /// A new object without a user, to deserialize received credentials into.
    virtual bxl::SmartPtr<ICredentials> createCredentials() = 0;
    /// The user's token, or empty when the proof does not match, the user is unknown, `timeoutMs` passed first or
    /// `cancel` was set first. The last value is reserved (callers pass 0).
    virtual bxl::SmartPtr<IAccessToken> authenticate(bxl::SmartPtr<ICredentials>& credentials, uint32_t timeoutMs,
                                                     bxl::osdep::Event* cancel, uint32_t reserved) = 0;
    /// `address` is an IPv4 address in host order, as the socket layer gives it.
    virtual bxl::SmartPtr<IMachineLogin> machineLogin(uint32_t address) = 0;
    ~IThinAuth() override = default;
};

/// The one interface of the process (version 2); the caller takes its own reference. Null for another version.
IThinAuth* GetThinAuthInterface(uint32_t version);

} // namespace qv::security::domain::client::thinauth
