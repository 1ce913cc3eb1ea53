// The security domain's sessions: the local user on whose behalf a host works. A host hands one to the messaging
// core as its session object; the core asks it for IID_IDOMAINSESSION and registers for changes of its user.
#pragma once

#include "qv/sarvoXT/ICredentials.h"
#include "qv/sarvoXT/IUnknown.h"

namespace qv::security::domain::client {

class IDomainSession : public IUnknown
{
public:
    /// Sets the session's user and tells every registered callback, on the calling thread, after the change.
    virtual void changeUser(const bxl::SmartPtr<ICredentials>& credentials) = 0;
    virtual bool hasUser() = 0;
    virtual bxl::Guid domainId() = 0;
    /// The current credentials, never empty: a session without a user gives credentials without one.
    virtual bxl::SmartPtr<ICredentials> credentials() = 0;

protected:
    ~IDomainSession() = default;
};

inline constexpr bxl::Guid IID_IDOMAINSESSION{
    0x6ED1A083, 0x1641, 0x495B, {0x93, 0xD4, 0xBD, 0x61, 0xCB, 0x10, 0x07, 0x02}};

class ISessionChangeCallback : public bxl::RefCountedInterface<ISessionChangeCallback>
{
public:
    virtual void userChanged(IDomainSession& session) = 0;
    ~ISessionChangeCallback() override = default;
};

/// A new session with one reference, for the user of `credentials` (empty for none).
IDomainSession* CreateDomainSession(const bxl::SmartPtr<ICredentials>& credentials);

/// Asks for `userChanged` calls about `session` until the same pair is unregistered; a pair is registered once.
/// Both answer 0, or 0x80070057 for a null argument. A call already under way when the registration is cancelled
/// still ends; none starts afterwards.
int32_t RegisterForDomainSessionCallbacks(IDomainSession* session, bxl::SmartPtr<ISessionChangeCallback> callback);
int32_t UnregisterDomainSessionCallbacks(IDomainSession* session, bxl::SmartPtr<ISessionChangeCallback> callback);

} // namespace qv::security::domain::client
