#include "qv/security/AccessRights.h"

#include "qv/security/Record.h"

namespace qv::security {

namespace {

constexpr uint32_t kAllowedPresent = 0x1;
constexpr uint32_t kDeniedPresent = 0x2;
constexpr uint32_t kRead = 0x1;
constexpr uint32_t kWrite = 0x2;
constexpr uint32_t kEveryRight = 0xFFFFFFFFu;

} // namespace

constinit const AccessRights AccessRights::noAccess(0, kEveryRight);
constinit const AccessRights AccessRights::readWriteAccess(kRead | kWrite, 0);
constinit const AccessRights AccessRights::fullAccess(kEveryRight, 0);

AccessRights::AccessRights(const unsigned char*& cursor, const unsigned char* end)
{
    deserialize(cursor, end);
}

AccessRights::~AccessRights() = default;

void AccessRights::set(const uint32_t& mask, const Setting& setting)
{
    switch (setting) {
    case allow:
        m_allowed |= mask;
        m_denied &= ~mask;
        break;
    case deny:
        m_allowed &= ~mask;
        m_denied |= mask;
        break;
    case unspecified:
        m_allowed &= ~mask;
        m_denied &= ~mask;
        break;
    }
}

AccessRights::Setting AccessRights::check(uint32_t mask) const
{
    if (m_allowed & mask)
        return allow;
    if (m_denied & mask)
        return deny;
    return unspecified;
}

void AccessRights::merge(const AccessRights& other)
{
    m_denied |= other.m_denied;
    m_allowed = (m_allowed | other.m_allowed) & ~m_denied;
}

void AccessRights::fill(bool allowRest)
{
    const uint32_t rest = ~(m_allowed | m_denied);
    (allowRest ? m_allowed : m_denied) |= rest;
}

int AccessRights::compare(const AccessRights& other) const
{
    if (m_allowed != other.m_allowed)
        return m_allowed < other.m_allowed ? -1 : 1;
    if (m_denied != other.m_denied)
        return m_denied < other.m_denied ? -1 : 1;
    return 0;
}

void AccessRights::serialize(unsigned char*& cursor, unsigned char* end) const
{
    record::Put(kRecordSize, cursor, end);
    record::Put(kAllowedPresent | kDeniedPresent, cursor, end);
    record::Put(m_allowed, cursor, end);
    record::Put(m_denied, cursor, end);
}

void AccessRights::deserialize(const unsigned char*& cursor, const unsigned char* end)
{
    const record::Header header = record::ReadHeader(cursor, end);
    const unsigned char* at = header.start + record::kHeaderSize;
    if (record::Has(header, kAllowedPresent))
        record::Get(m_allowed, at, header.end);
    if (record::Has(header, kDeniedPresent))
        record::Get(m_denied, at, header.end);
    cursor = header.end;
}

} // namespace qv::security
