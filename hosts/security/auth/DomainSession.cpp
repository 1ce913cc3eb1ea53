/*
 * Holds the user of each session and tells registered callbacks when that user is replaced. One
 * mutex guards both the credentials of all sessions and the single list of registrations they
 * share. A change swaps the credentials and collects the matching registrations under the lock,
 * then makes the calls outside it, looking at each registration's flag just before its turn.
 */
#include "hosts/security/DomainSession.h"

#include "hosts/security/auth/ComObject.h"
#include "hosts/security/credentials/Credentials.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace qv::security::domain::client {

namespace {

using host::k_InvalidArgument;

struct Registration
{
    // Compared by address and holds no reference: a registration does not keep its session alive.
    IDomainSession* session;
    bxl::SmartPtr<ISessionChangeCallback> callback;
    // Cleared when the registration is cancelled, so that a change already collected skips it.
    std::shared_ptr<bool> live;
};

// Callbacks are called without this lock: they take locks of their own, under which they also unregister.
std::mutex g_lock;
std::vector<Registration> g_registrations;

class DomainSession final : public host::ComObject<DomainSession, IDomainSession, &IID_IDOMAINSESSION>
{
public:
    explicit DomainSession(const bxl::SmartPtr<ICredentials>& credentials) : m_credentials(Normal(credentials)) {}

    void changeUser(const bxl::SmartPtr<ICredentials>& credentials) override
    {
        // These are copies, so a callback may register or unregister during the loop below without
        // disturbing the iteration. Each copy shares its `live` flag with the list's entry.
        std::vector<Registration> told;
        {
            std::lock_guard lock(g_lock);
            m_credentials = Normal(credentials);
            for (const auto& registration : g_registrations)
                if (registration.session == this)
                    told.push_back(registration);
        }
        for (const auto& registration : told) {
            {
                // The flag is a plain bool that unregistering writes under this lock, so it is
                // read under it too. The inner scope ends before the call because `std::mutex` is
                // not recursive: a callback asking for `credentials()` would otherwise block on
                // itself.
                std::lock_guard lock(g_lock);
                if (!*registration.live)
                    continue;
            }
            registration.callback->userChanged(*this);
        }
    }

    // Takes the lock through `credentials()`, so it must not be called with `g_lock` held.
    bool hasUser() override { return credentials()->userName().size() != 0; }
    bxl::Guid domainId() override { return credentials()->domain(); }

    bxl::SmartPtr<ICredentials> credentials() override
    {
        std::lock_guard lock(g_lock);
        return m_credentials;
    }

private:
    // Replaces null with a new object, which lets `hasUser` and `domainId` dereference the result
    // unchecked.
    static bxl::SmartPtr<ICredentials> Normal(const bxl::SmartPtr<ICredentials>& credentials)
    {
        return credentials ? credentials : bxl::SmartPtr<ICredentials>(new host::Credentials());
    }

    bxl::SmartPtr<ICredentials> m_credentials;
};

} // namespace

IDomainSession* CreateDomainSession(const bxl::SmartPtr<ICredentials>& credentials)
{
    return new DomainSession(credentials);
}

int32_t RegisterForDomainSessionCallbacks(IDomainSession* session, bxl::SmartPtr<ISessionChangeCallback> callback)
{
    if (!session || !callback)
        return k_InvalidArgument;
    std::lock_guard lock(g_lock);
    const bool present = std::ranges::any_of(g_registrations, [&](const Registration& r) {
        return r.session == session && r.callback.get() == callback.get();
    });
    // Registering a pair again still answers 0 but adds nothing, so a single cancellation ends it.
    if (!present)
        g_registrations.push_back({session, std::move(callback), std::make_shared<bool>(true)});
    return 0;
}

int32_t UnregisterDomainSessionCallbacks(IDomainSession* session, bxl::SmartPtr<ISessionChangeCallback> callback)
{
    if (!session || !callback)
        return k_InvalidArgument;
    std::lock_guard lock(g_lock);
    // Clears the flag as well as erasing, since a change on another thread may already hold a copy
    // of the entry. An unknown pair also answers 0.
    std::erase_if(g_registrations, [&](Registration& r) {
        if (r.session != session || r.callback.get() != callback.get())
            return false;
        *r.live = false;
        return true;
    });
    return 0;
}

} // namespace qv::security::domain::client
