// An access-control entry: the rights granted to or refused from one user or group of one security domain.
#pragma once

#include "qv/bxl/Guid.h"
#include "qv/security/AccessRights.h"

namespace qv::security {

/// The text of the group that every user belongs to.
inline constexpr const char16_t* k_GROUPID_EVERYONE = u"{001AEE60-84B6-11d2-BB4D-0000C0E58BBE}";

class ACE
{
public:
    /// Both identifiers null, no rights.
    ACE();
    ACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID, const AccessRights& rights);
    ACE(const unsigned char*& cursor, const unsigned char* end);
    ACE(const ACE& other);
    ACE& operator=(const ACE& other);
    virtual ~ACE();

    void swap(ACE& other) noexcept;

    const bxl::Guid& getDomainID() const noexcept { return m_domainID; }
    const bxl::Guid& getTrusteeID() const noexcept { return m_trusteeID; }
    const AccessRights& getRights() const noexcept { return m_rights; }
    void setRights(const AccessRights& rights) { m_rights = rights; }

    /// By domain, then trustee, then rights.
    int compare(const ACE& other) const;
    friend bool operator==(const ACE& a, const ACE& b) { return a.compare(b) == 0; }
    friend bool operator!=(const ACE& a, const ACE& b) { return a.compare(b) != 0; }
    friend bool operator<(const ACE& a, const ACE& b) { return a.compare(b) < 0; }
    friend bool operator>(const ACE& a, const ACE& b) { return a.compare(b) > 0; }
    friend bool operator<=(const ACE& a, const ACE& b) { return a.compare(b) <= 0; }
    friend bool operator>=(const ACE& a, const ACE& b) { return a.compare(b) >= 0; }

    /// Size 56, mask 7, then trustee, rights and domain: the reverse of the order in memory.
    uint32_t serializationSize() const { return kRecordSize; }
    void serialize(unsigned char*& cursor, unsigned char* end) const;
    void deserialize(const unsigned char*& cursor, const unsigned char* end);

    static const bxl::Guid EveryoneGroupID;

private:
    static constexpr uint32_t kRecordSize = 56;

    bxl::Guid m_domainID;
    bxl::Guid m_trusteeID;
    AccessRights m_rights;
};

} // namespace qv::security
