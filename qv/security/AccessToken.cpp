/*
 * Builds an identity token, tests it for expiry and for the nobody user, and moves it to and from
 * a single security record. The two constructors that take values complete the group list, while
 * the one that takes bytes hands over to deserialize and keeps the groups as they come. The size,
 * the mask and the written fields follow from the same conditions, and fields are read back in the
 * order in which they were written. clone goes through the same record, so a field that is not
 * serialized would be missing from the copy.
 */
#include "qv/security/AccessToken.h"

#include "qv/security/ACE.h"
#include "qv/security/ACL.h"
#include "qv/security/Record.h"

#include <algorithm>
#include <memory>

namespace qv::security {

namespace {

constexpr uint32_t kUserIDPresent = 0x1;
constexpr uint32_t kUserNamePresent = 0x2;
constexpr uint32_t kGroupsPresent = 0x4;
constexpr uint32_t kClientMachinePresent = 0x8;
constexpr uint32_t kDomainIDPresent = 0x10;
constexpr uint32_t kExpirationPresent = 0x20;
constexpr uint32_t kTimeSize = 16;

/// The 128-bit value little-endian: its words from the least significant to the most significant one.
void PutTime(const bxl::AbsTime& time, unsigned char*& cursor, unsigned char* end)
{
    const auto words = time.words();
    // Room for all four words is checked first, so a short buffer fails before a part of the time
    // is written.
    record::CheckRoom(kTimeSize, cursor, end);
    for (size_t i = words.size(); i-- > 0;)
        record::Put(uint32_t(words[i]), cursor, end);
}

bxl::AbsTime GetTime(const unsigned char*& cursor, const unsigned char* end)
{
    // Filled from the last element down, because the constructor takes the most significant word
    // first: stored words 5, 0, 0, 0 become AbsTime(0, 0, 0, 5).
    uint32_t words[4] = {};
    for (size_t i = std::size(words); i-- > 0;)
        record::Get(words[i], cursor, end);
    return bxl::AbsTime(words[0], words[1], words[2], words[3]);
}

} // namespace

AccessToken::AccessToken(const bxl::Guid& userID, const bxl::Vector<bxl::Guid>& parentGroups, uint32_t clientMachine)
    : m_domainID(bxl::Guid::k_null), m_userID(userID), m_parentGroups(parentGroups), m_clientMachine(clientMachine)
{
    AddEveryoneGroup();
}

AccessToken::AccessToken(const bxl::Guid& domainID, const bxl::Guid& userID, const bxl::WideString& userName,
                         const bxl::Vector<bxl::Guid>& parentGroups, uint32_t clientMachine,
                         const bxl::AbsTime& passwordExpiration)
    : m_domainID(domainID), m_userID(userID), m_userName(userName), m_parentGroups(parentGroups),
      m_clientMachine(clientMachine), m_passwordExpiration(passwordExpiration)
{
    AddEveryoneGroup();
}

AccessToken::AccessToken(const unsigned char*& cursor, const unsigned char* end)
{
    deserialize(cursor, end);
}

void AccessToken::AddEveryoneGroup()
{
    if (std::find(m_parentGroups.begin(), m_parentGroups.end(), ACE::EveryoneGroupID) == m_parentGroups.end())
        m_parentGroups.push_back(ACE::EveryoneGroupID);
}

bool AccessToken::isNobody() const
{
    return m_userID == bxl::Guid(k_USERID_NOBODY);
}

bool AccessToken::isPasswordExpired() const
{
    // The maximum stands for no expiry, so the clock is not consulted.
    if (m_passwordExpiration == bxl::AbsTime::max)
        return false;
    return bxl::osdep::CurrentTime() >= m_passwordExpiration;
}

bxl::SmartPtr<IAccessToken> AccessToken::clone() const
{
    // The buffer has exactly the size of the record, and the copy is read back from it. No group
    // is added on the way.
    const uint32_t size = serializationSize();
    const auto buffer = std::make_unique<unsigned char[]>(size);
    unsigned char* out = buffer.get();
    serialize(out, buffer.get() + size);
    const unsigned char* in = buffer.get();
    return bxl::SmartPtr<IAccessToken>(new AccessToken(in, buffer.get() + size));
}

uint32_t AccessToken::serializationSize() const
{
    // The fixed part is 12 bytes and two identifiers. Each condition below must match the one that
    // sets the mask bit in serialize, or the declared size would disagree with the fields.
    uint32_t size = record::kHeaderSize + bxl::Guid::serializedSize() + 4 + bxl::Guid::serializedSize();
    if (!m_userName.empty())
        size += m_userName.serializedSize();
    if (!m_parentGroups.empty())
        size += record::ListSize(m_parentGroups);
    if (m_passwordExpiration != bxl::AbsTime::max)
        size += kTimeSize;
    return size;
}

void AccessToken::serialize(unsigned char*& cursor, unsigned char* end) const
{
    const uint32_t size = serializationSize();
    // These three fields are written even when null or zero, so the mask is at least 0x19; with
    // groups it is 0x1D, and with all fields 0x3F.
    uint32_t mask = kUserIDPresent | kClientMachinePresent | kDomainIDPresent;
    if (!m_userName.empty())
        mask |= kUserNamePresent;
    if (!m_parentGroups.empty())
        mask |= kGroupsPresent;
    if (m_passwordExpiration != bxl::AbsTime::max)
        mask |= kExpirationPresent;

    record::Put(size, cursor, end);
    record::Put(mask, cursor, end);
    record::Put(m_userID, cursor, end);
    if (mask & kUserNamePresent)
        record::Put(m_userName, cursor, end);
    if (mask & kGroupsPresent)
        record::PutList(m_parentGroups, cursor, end);
    record::Put(m_clientMachine, cursor, end);
    record::Put(m_domainID, cursor, end);
    if (mask & kExpirationPresent)
        PutTime(m_passwordExpiration, cursor, end);
}

void AccessToken::deserialize(const unsigned char*& cursor, const unsigned char* end)
{
    // The caller's cursor stays in place until the end. A field whose bit is clear keeps its
    // present value, except the expiration, which goes back to the maximum.
    const record::Header header = record::ReadHeader(cursor, end);
    const unsigned char* at = header.start + record::kHeaderSize;
    if (record::Has(header, kUserIDPresent))
        record::Get(m_userID, at, header.end);
    if (record::Has(header, kUserNamePresent))
        record::Get(m_userName, at, header.end);
    if (record::Has(header, kGroupsPresent))
        record::GetList(m_parentGroups, at, header.end);
    if (record::Has(header, kClientMachinePresent))
        record::Get(m_clientMachine, at, header.end);
    if (record::Has(header, kDomainIDPresent))
        record::Get(m_domainID, at, header.end);
    m_passwordExpiration = record::Has(header, kExpirationPresent) ? GetTime(at, header.end) : bxl::AbsTime::max;
    // Moves past the declared size, not just past the fields read, which skips any trailing fields
    // unknown here.
    cursor = header.end;
}

} // namespace qv::security
