// The access token made here: immutable once built, apart from the client machine, and counted atomically.
#pragma once

#include "qv/security/IAccessToken.h"

namespace qv::security {

class AccessToken : public bxl::RefCountedImplementation<IAccessToken, bxl::RefCountedThreadSafePolicy>
{
public:
    /// Null domain, no name, no expiry; the everyone group is added when the groups lack it.
    AccessToken(const bxl::Guid& userID, const bxl::Vector<bxl::Guid>& parentGroups, uint32_t clientMachine);
    AccessToken(const bxl::Guid& domainID, const bxl::Guid& userID, const bxl::WideString& userName,
                const bxl::Vector<bxl::Guid>& parentGroups, uint32_t clientMachine,
                const bxl::AbsTime& passwordExpiration);
    /// Exactly the groups of the record; a record without a client machine leaves it 0.
    AccessToken(const unsigned char*& cursor, const unsigned char* end);

    /// The one change a token allows, and only before it is shared.
    void setClientMachine(uint32_t address) { m_clientMachine = address; }
    /// Tokens of the same user are equal.
    bool operator==(const AccessToken& other) const { return m_userID == other.m_userID; }

    const bxl::Guid& getUserID() const override { return m_userID; }
    const bxl::WideString& getUserName() const override { return m_userName; }
    const bxl::Guid& getDomainID() const override { return m_domainID; }
    const bxl::Vector<bxl::Guid>& getParentGroups() const override { return m_parentGroups; }
    bool isNobody() const override;
    uint32_t getClientMachine() const override { return m_clientMachine; }
    bxl::SmartPtr<IAccessToken> clone() const override;
    bxl::AbsTime getPasswordExpiration() const override { return m_passwordExpiration; }
    /// From the expiration on, unless it is `AbsTime::max`.
    bool isPasswordExpired() const override;

    uint32_t serializationSize() const override;
    void serialize(unsigned char*& cursor, unsigned char* end) const override;
    void deserialize(const unsigned char*& cursor, const unsigned char* end) override;

private:
    void AddEveryoneGroup();

    bxl::Guid m_domainID;
    bxl::Guid m_userID;
    bxl::WideString m_userName;
    bxl::Vector<bxl::Guid> m_parentGroups;
    uint32_t m_clientMachine = 0;
    bxl::AbsTime m_passwordExpiration = bxl::AbsTime::max;
};

} // namespace qv::security
