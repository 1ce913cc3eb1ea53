#include "qv/security/ACE.h"

#include "qv/security/Record.h"

namespace qv::security {

namespace {

constexpr uint32_t kTrusteePresent = 0x1;
constexpr uint32_t kRightsPresent = 0x2;
constexpr uint32_t kDomainPresent = 0x4;

int CompareIds(const bxl::Guid& a, const bxl::Guid& b)
{
    if (a < b)
        return -1;
    return a != b ? 1 : 0;
}

} // namespace

// The value of k_GROUPID_EVERYONE, fixed before any list is evaluated.
constinit const bxl::Guid ACE::EveryoneGroupID{
    0x001AEE60, 0x84B6, 0x11d2, {0xBB, 0x4D, 0x00, 0x00, 0xC0, 0xE5, 0x8B, 0xBE}};

ACE::ACE() = default;

ACE::ACE(const bxl::Guid& domainID, const bxl::Guid& trusteeID, const AccessRights& rights)
    : m_domainID(domainID), m_trusteeID(trusteeID), m_rights(rights)
{}

ACE::ACE(const unsigned char*& cursor, const unsigned char* end)
{
    deserialize(cursor, end);
}

ACE::ACE(const ACE& other) = default;

ACE& ACE::operator=(const ACE& other)
{
    ACE copy(other);
    swap(copy);
    return *this;
}

ACE::~ACE() = default;

void ACE::swap(ACE& other) noexcept
{
    m_domainID.swap(other.m_domainID);
    m_trusteeID.swap(other.m_trusteeID);
    std::swap(m_rights, other.m_rights);
}

int ACE::compare(const ACE& other) const
{
    if (this == &other)
        return 0;
    if (const int byDomain = CompareIds(m_domainID, other.m_domainID))
        return byDomain;
    if (const int byTrustee = CompareIds(m_trusteeID, other.m_trusteeID))
        return byTrustee;
    return m_rights.compare(other.m_rights);
}

void ACE::serialize(unsigned char*& cursor, unsigned char* end) const
{
    record::CheckRoom(kRecordSize, cursor, end);
    record::Put(kRecordSize, cursor, end);
    record::Put(kTrusteePresent | kRightsPresent | kDomainPresent, cursor, end);
    record::Put(m_trusteeID, cursor, end);
    m_rights.serialize(cursor, end);
    record::Put(m_domainID, cursor, end);
}

void ACE::deserialize(const unsigned char*& cursor, const unsigned char* end)
{
    const record::Header header = record::ReadHeader(cursor, end);
    const unsigned char* at = header.start + record::kHeaderSize;
    if (record::Has(header, kTrusteePresent))
        record::Get(m_trusteeID, at, header.end);
    if (record::Has(header, kRightsPresent))
        m_rights.deserialize(at, header.end);
    if (record::Has(header, kDomainPresent))
        record::Get(m_domainID, at, header.end);
    cursor = header.end;
}

} // namespace qv::security
