// An access-control list: the rights of users and groups and the rights of client machines, which together decide
// what a request may do.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/Vector.h"
#include "qv/security/ACE.h"
#include "qv/security/HostEntry.h"
#include "qv/security/IAccessToken.h"

namespace qv::security {

/// The text of the user that stands for no logged-in user.
inline constexpr const char16_t* k_USERID_NOBODY = u"{BF314CE1-453F-11d3-BCE2-0000C0E58BBE}";

class ACL
{
public:
    using ACEList = bxl::Vector<ACE>;
    using HostList = bxl::Vector<HostEntry>;

    /// `allowAllHosts` adds the host entry "*" with full access.
    ACL(bool denyOnUnresolvedHost, bool allowAllHosts);
    ACL(const unsigned char*& cursor, const unsigned char* end);
    ACL(const ACL& other);
    ACL& operator=(const ACL& other);
    virtual ~ACL();

    const ACEList& getACEs() const noexcept { return m_aces; }
    const HostList& getHostEntries() const noexcept { return m_hosts; }
    bool getDenyOnUnresolvedHost() const noexcept { return m_denyOnUnresolvedHost; }

    /// The same flag and the same entries in the same order.
    friend bool operator==(const ACL& a, const ACL& b);
    /// The same flag and the same entries as sets: order and duplicates do not count.
    bool isEquivalent(const ACL& other) const;

    ACEList::const_iterator findACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID) const;
    bool getACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID, ACE& out) const;
    /// Replaces the entry of the same domain and trustee, or appends.
    void setACE(const ACE& entry);
    void removeACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID);

    /// Host texts are compared ignoring letter case.
    HostList::const_iterator findHost(const bxl::WideString& host) const;
    bool getHostEntry(const bxl::WideString& host, HostEntry& out) const;
    /// True when the entry is new; an existing one only gets the rights.
    bool setHostEntry(const bxl::WideString& host, const AccessRights& rights);
    void removeHostEntry(const bxl::WideString& host);

    /// Host entries first, then the entries; the flag stays.
    void merge(const ACL& other);
    void mergeACEs(const ACL& other);
    void mergeHostEntries(const ACL& other);

    /// A right is allowed when the user's entries and the client machine's host entries both allow it.
    AccessRights getAccess(const IAccessToken* token) const;
    AccessRights getAccess(const bxl::SmartPtr<IAccessToken>& token) const;
    /// For the nobody user, from no machine.
    AccessRights getAccess() const;
    /// What the host entries grant a client at the address (host order).
    AccessRights getHostAccess(uint32_t address) const;
    AccessRights getHostAccess(const IAccessToken* token) const;

    uint32_t serializationSize() const;
    void serialize(unsigned char*& cursor, unsigned char* end) const;
    /// A list whose mask bit is clear keeps its content; the cursor moves by the declared size.
    void deserialize(const unsigned char*& cursor, const unsigned char* end);

    // The kinds of host text.
    static bool containsWildcard(const bxl::WideString& text);
    /// A dotted address other than 0.0.0.0 and 255.255.255.255.
    static bool isValidIPAddress(const bxl::WideString& text);
    /// "*", or one to three numbers up to 255 each followed by a full stop, then "*".
    static bool isIPPattern(const bxl::WideString& text);
    /// "*", or "*." followed by a machine name.
    static bool isHostPattern(const bxl::WideString& text);
    static bool isValidHostName(const bxl::WideString& text);
    /// Case-sensitive, as stored lists expect.
    static bool matchesIPPattern(const bxl::WideString& pattern, const bxl::WideString& addressText);
    static bool matchesHostPattern(const bxl::WideString& pattern, const bxl::WideString& hostName);

private:
    ACEList::iterator FindACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID);
    HostList::iterator FindHost(const bxl::WideString& host);

    ACEList m_aces;
    HostList m_hosts;
    bool m_denyOnUnresolvedHost;
};

} // namespace qv::security
