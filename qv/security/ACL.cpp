#include "qv/security/ACL.h"

#include "qv/security/AccessToken.h"
#include "qv/security/Record.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qv::security {

namespace {

constexpr uint32_t kEntriesPresent = 0x1;
constexpr uint32_t kHostsPresent = 0x2;
constexpr uint32_t kDenyOnUnresolvedHost = 0x8;
constexpr const char16_t* kEveryHost = u"*";

template <typename T>
bool EqualAsSets(const bxl::Vector<T>& a, const bxl::Vector<T>& b)
{
    const std::set<T> left(a.begin(), a.end());
    const std::set<T> right(b.begin(), b.end());
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
}

bool Contains(const bxl::Vector<bxl::Guid>& groups, const bxl::Guid& id)
{
    return std::find(groups.begin(), groups.end(), id) != groups.end();
}

} // namespace

ACL::ACL(bool denyOnUnresolvedHost, bool allowAllHosts) : m_denyOnUnresolvedHost(denyOnUnresolvedHost)
{
    if (allowAllHosts)
        setHostEntry(kEveryHost, AccessRights::fullAccess);
}

ACL::ACL(const unsigned char*& cursor, const unsigned char* end) : m_denyOnUnresolvedHost(false)
{
    deserialize(cursor, end);
}

ACL::ACL(const ACL& other) = default;
ACL& ACL::operator=(const ACL& other) = default;
ACL::~ACL() = default;

bool operator==(const ACL& a, const ACL& b)
{
    return a.m_denyOnUnresolvedHost == b.m_denyOnUnresolvedHost && a.m_aces == b.m_aces && a.m_hosts == b.m_hosts;
}

bool ACL::isEquivalent(const ACL& other) const
{
    return m_denyOnUnresolvedHost == other.m_denyOnUnresolvedHost && EqualAsSets(m_aces, other.m_aces) &&
           EqualAsSets(m_hosts, other.m_hosts);
}

ACL::ACEList::const_iterator ACL::findACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID) const
{
    return std::find_if(m_aces.begin(), m_aces.end(), [&](const ACE& entry) {
        return entry.getDomainID() == domainID && entry.getTrusteeID() == trusteeID;
    });
}

ACL::ACEList::iterator ACL::FindACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID)
{
    return m_aces.begin() + (findACE(domainID, trusteeID) - std::as_const(m_aces).begin());
}

bool ACL::getACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID, ACE& out) const
{
    const auto found = findACE(domainID, trusteeID);
    if (found == m_aces.end())
        return false;
    out = *found;
    return true;
}

void ACL::setACE(const ACE& entry)
{
    const auto found = FindACE(entry.getDomainID(), entry.getTrusteeID());
    if (found == m_aces.end())
        m_aces.push_back(entry);
    else
        *found = entry;
}

void ACL::removeACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID)
{
    const auto found = findACE(domainID, trusteeID);
    if (found != m_aces.end())
        m_aces.erase(found);
}

ACL::HostList::const_iterator ACL::findHost(const bxl::WideString& host) const
{
    return std::find_if(m_hosts.begin(), m_hosts.end(),
                        [&](const HostEntry& entry) { return entry.getHost() == host; });
}

ACL::HostList::iterator ACL::FindHost(const bxl::WideString& host)
{
    return m_hosts.begin() + (findHost(host) - std::as_const(m_hosts).begin());
}

bool ACL::getHostEntry(const bxl::WideString& host, HostEntry& out) const
{
    const auto found = findHost(host);
    if (found == m_hosts.end())
        return false;
    out = *found;
    return true;
}

bool ACL::setHostEntry(const bxl::WideString& host, const AccessRights& rights)
{
    const auto found = FindHost(host);
    if (found != m_hosts.end()) {
        found->setRights(rights);
        return false;
    }
    m_hosts.push_back(HostEntry(host, rights));
    return true;
}

void ACL::removeHostEntry(const bxl::WideString& host)
{
    const auto found = findHost(host);
    if (found != m_hosts.end())
        m_hosts.erase(found);
}

void ACL::merge(const ACL& other)
{
    mergeHostEntries(other);
    mergeACEs(other);
}

void ACL::mergeACEs(const ACL& other)
{
    for (const ACE& entry : ACEList(other.m_aces)) {
        const auto found = FindACE(entry.getDomainID(), entry.getTrusteeID());
        if (found == m_aces.end()) {
            m_aces.push_back(entry);
        } else {
            AccessRights rights = found->getRights();
            rights.merge(entry.getRights());
            found->setRights(rights);
        }
    }
}

void ACL::mergeHostEntries(const ACL& other)
{
    for (const HostEntry& entry : HostList(other.m_hosts)) {
        const auto found = FindHost(entry.getHost());
        if (found == m_hosts.end()) {
            m_hosts.push_back(entry);
        } else {
            AccessRights rights = found->getRights();
            rights.merge(entry.getRights());
            found->setRights(rights);
        }
    }
}

AccessRights ACL::getAccess(const IAccessToken* token) const
{
    AccessRights host = getHostAccess(token->getClientMachine());
    AccessRights result;
    if (m_aces.empty()) {
        result = AccessRights::fullAccess;
    } else {
        // The user's own entry replaces what groups and everyone granted before it; after it only further
        // entries of the user count.
        bool userFound = false;
        for (const ACE& entry : m_aces) {
            const bool ownDomain = entry.getDomainID() == token->getDomainID();
            const bool user = ownDomain && entry.getTrusteeID() == token->getUserID();
            if (userFound) {
                if (user)
                    result.merge(entry.getRights());
            } else if (entry.getTrusteeID() == ACE::EveryoneGroupID) {
                result.merge(entry.getRights());
            } else if (user) {
                result = entry.getRights();
                userFound = true;
            } else if (ownDomain && Contains(token->getParentGroups(), entry.getTrusteeID())) {
                result.merge(entry.getRights());
            }
        }
    }
    host.fill(false);
    result.fill(false);
    result.merge(host);
    return result;
}

AccessRights ACL::getAccess(const bxl::SmartPtr<IAccessToken>& token) const
{
    return getAccess(token.get());
}

AccessRights ACL::getAccess() const
{
    const bxl::SmartPtr<IAccessToken> nobody(new AccessToken(bxl::Guid(k_USERID_NOBODY), bxl::Vector<bxl::Guid>(), 0));
    return getAccess(nobody);
}

AccessRights ACL::getHostAccess(const IAccessToken* token) const
{
    return getHostAccess(token->getClientMachine());
}

uint32_t ACL::serializationSize() const
{
    uint32_t size = record::kHeaderSize;
    if (!m_aces.empty())
        size += record::ListSize(m_aces);
    if (!m_hosts.empty())
        size += record::ListSize(m_hosts);
    return size;
}

void ACL::serialize(unsigned char*& cursor, unsigned char* end) const
{
    const uint32_t size = serializationSize();
    record::CheckRoom(size, cursor, end);
    uint32_t mask = m_denyOnUnresolvedHost ? kDenyOnUnresolvedHost : 0;
    if (!m_aces.empty())
        mask |= kEntriesPresent;
    if (!m_hosts.empty())
        mask |= kHostsPresent;
    record::Put(size, cursor, end);
    record::Put(mask, cursor, end);
    if (!m_aces.empty())
        record::PutList(m_aces, cursor, end);
    if (!m_hosts.empty())
        record::PutList(m_hosts, cursor, end);
}

void ACL::deserialize(const unsigned char*& cursor, const unsigned char* end)
{
    const record::Header header = record::ReadHeader(cursor, end);
    const unsigned char* at = header.start + record::kHeaderSize;
    if (record::Has(header, kEntriesPresent))
        record::GetList(m_aces, at, header.end);
    if (record::Has(header, kHostsPresent))
        record::GetList(m_hosts, at, header.end);
    m_denyOnUnresolvedHost = record::Has(header, kDenyOnUnresolvedHost);
    cursor = header.end;
}

} // namespace qv::security
