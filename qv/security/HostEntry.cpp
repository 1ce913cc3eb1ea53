/*
 * Holds one host text with its rights, orders such pairs, and moves them to and from a security
 * record in which the rights are a nested record. Writing and reading keep the same field order,
 * host before rights.
 */
#include "qv/security/HostEntry.h"

#include "qv/security/Record.h"

namespace qv::security {

namespace {

constexpr uint32_t kHostPresent = 0x1;
constexpr uint32_t kRightsPresent = 0x2;

} // namespace

HostEntry::HostEntry() = default;

HostEntry::HostEntry(const bxl::WideString& host, const AccessRights& rights) : m_host(host), m_rights(rights) {}

HostEntry::HostEntry(const unsigned char*& cursor, const unsigned char* end)
{
    deserialize(cursor, end);
}

HostEntry::HostEntry(const HostEntry& other) = default;

HostEntry& HostEntry::operator=(const HostEntry& other)
{
    // The copy is made before anything changes, so a failed copy leaves this entry intact, and
    // assigning an entry to itself works.
    HostEntry copy(other);
    swap(copy);
    return *this;
}

HostEntry::~HostEntry() = default;

void HostEntry::swap(HostEntry& other) noexcept
{
    m_host.swap(other.m_host);
    std::swap(m_rights, other.m_rights);
}

int HostEntry::compare(const HostEntry& other) const
{
    if (m_host < other.m_host)
        return -1;
    if (m_host != other.m_host)
        return 1;
    return m_rights.compare(other.m_rights);
}

uint32_t HostEntry::serializationSize() const
{
    return record::kHeaderSize + m_host.serializedSize() + m_rights.serializationSize();
}

void HostEntry::serialize(unsigned char*& cursor, unsigned char* end) const
{
    // Covers the nested rights record too, so the single check below spans everything that is
    // written.
    const uint32_t size = serializationSize();
    record::CheckRoom(size, cursor, end);
    record::Put(size, cursor, end);
    record::Put(kHostPresent | kRightsPresent, cursor, end);
    record::Put(m_host, cursor, end);
    m_rights.serialize(cursor, end);
}

void HostEntry::deserialize(const unsigned char*& cursor, const unsigned char* end)
{
    const record::Header header = record::ReadHeader(cursor, end);
    const unsigned char* at = header.start + record::kHeaderSize;
    // A field absent from the mask keeps its present value. The nested record is bounded by this
    // record's end, not by the whole input.
    if (record::Has(header, kHostPresent))
        record::Get(m_host, at, header.end);
    if (record::Has(header, kRightsPresent))
        m_rights.deserialize(at, header.end);
    cursor = header.end;
}

} // namespace qv::security
