/*
 * Builds access tokens from their parts, compares their records byte for byte with hex text, and
 * reads records back, including ones that are cut short or lie about their size. Tokens made by a
 * constructor from parts gain the everyone group, while tokens read from a record hold just what
 * the record says. The last test passes tokens to access lists, where the rights of the user and
 * of the client machine's address are combined.
 */
#include "qv/security/AccessToken.h"
#include "qv/bxl/Exception.h"
#include "qv/security/ACL.h"
#include "tests/qv/security/Records.h"

#include <gtest/gtest.h>

using namespace qv::security;
using qv::bxl::AbsTime;
using qv::bxl::Guid;
using qv::bxl::SmartPtr;
using qv::bxl::Vector;
using test::Bytes;
using test::Hex;
using test::Join;

namespace {

// The two domains differ only in their last group, so comparing just the leading part would
// confuse them.
const Guid kDomain(u"{11111111-2222-3333-4444-555555555555}");
const Guid kOtherDomain(u"{11111111-2222-3333-4444-666666666666}");
const Guid kUser(u"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
const Guid kGroup(u"{99999999-8888-7777-6666-555555555555}");
// The bytes of kUser as a record holds them. Each group of that Guid repeats one digit, so the
// byte order within a group does not show here.
constexpr const char* kUserBytes = "aa aa aa aa bb bb cc cc dd dd ee ee ee ee ee ee";

SmartPtr<IAccessToken> Token(uint32_t client = 0x0A030007)
{
    return new AccessToken(kDomain, kUser, u"operator", Vector<Guid>{kGroup}, client, AbsTime::max);
}

// The second mask holds the denied bits, so every bit outside the given mask stays unspecified
// rather than denied.
AccessRights Allowed(uint32_t mask)
{
    return AccessRights(mask, 0);
}

} // namespace

TEST(AccessToken, EveryTokenBuiltHereHasTheEveryoneGroup)
{
    // The short constructor leaves the domain null and the user name empty, and sets an expiration
    // of AbsTime::max.
    const AccessToken bare(kUser, Vector<Guid>(), 0);
    EXPECT_EQ(bare.getParentGroups(), Vector<Guid>{ACE::EveryoneGroupID});
    EXPECT_EQ(bare.getDomainID(), Guid::k_null);
    EXPECT_TRUE(bare.getUserName().empty());
    EXPECT_EQ(bare.getPasswordExpiration(), AbsTime::max);
    // A caller that already lists the everyone group does not get it twice, and the order given is
    // kept.
    const AccessToken listed(kUser, Vector<Guid>{kGroup, ACE::EveryoneGroupID}, 0);
    EXPECT_EQ(listed.getParentGroups(), (Vector<Guid>{kGroup, ACE::EveryoneGroupID}));
    EXPECT_FALSE(listed.isNobody());
    EXPECT_TRUE(AccessToken(Guid(k_USERID_NOBODY), Vector<Guid>(), 0).isNobody());
}

TEST(AccessToken, Record)
{
    const AccessToken token(kUser, Vector<Guid>(), 0x0A000001);
    const Bytes bytes = test::Serialized(token);
    // The size 0x40 counts the whole record: 8 bytes of size and mask, 16 of user, 4 of group
    // count, 16 of group, 4 of client and 16 of domain. The empty name and the maximal expiration
    // take no bytes, and their bits are clear in the mask 0x1d.
    EXPECT_EQ(bytes, Join({"40 00 00 00 1d 00 00 00", kUserBytes, "01 00 00 00", test::kEveryoneBytes, "01 00 00 0a",
                           test::kNullBytes}));

    const AccessToken full(kDomain, kUser, u"op", Vector<Guid>{kGroup}, 7, AbsTime(0x12, 0x34, 0x56, 0x78));
    const Bytes fullBytes = test::Serialized(full);
    // In order: size and mask, user, a length with the two characters of the name, a count with
    // two groups, client, domain, expiration. The second group is the everyone group, which the
    // constructor added.
    ASSERT_EQ(fullBytes.size(), 8u + 16 + 6 + 36 + 4 + 16 + 16);
    // The four parts of the time are written in the reverse of the constructor's order, each with
    // its low byte first.
    EXPECT_EQ(Bytes(fullBytes.end() - 16, fullBytes.end()), Hex("78 00 00 00 56 00 00 00 34 00 00 00 12 00 00 00"));
    const unsigned char* cursor = fullBytes.data();
    // Reading moves the cursor past the record, which is how a caller finds what follows it.
    const AccessToken read(cursor, fullBytes.data() + fullBytes.size());
    EXPECT_EQ(cursor, fullBytes.data() + fullBytes.size());
    EXPECT_EQ(read.getUserName().compareExact(u"op"), 0);
    EXPECT_EQ(read.getParentGroups(), (Vector<Guid>{kGroup, ACE::EveryoneGroupID}));
    EXPECT_EQ(read.getDomainID(), kDomain);
    EXPECT_EQ(read.getClientMachine(), 7u);
    EXPECT_EQ(read.getPasswordExpiration(), AbsTime(0x12, 0x34, 0x56, 0x78));
}

TEST(AccessToken, ARecordWithOnlyTheUserLeavesTheRestEmpty)
{
    // The size 0x18 is the 8 leading bytes plus the user's 16, and the mask names no other field.
    // Absent fields get fixed defaults: client 0, no groups, and an expiration that has not
    // passed.
    const Bytes bytes = Join({"18 00 00 00 01 00 00 00", kUserBytes});
    const unsigned char* cursor = bytes.data();
    const AccessToken token(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(token.getUserID(), kUser);
    EXPECT_EQ(token.getClientMachine(), 0u) << "no client machine judged from stale memory";
    EXPECT_TRUE(token.getParentGroups().empty());
    EXPECT_EQ(token.getPasswordExpiration(), AbsTime::max);
    EXPECT_FALSE(token.isPasswordExpired());

    // Its copy adds no everyone group either.
    const SmartPtr<IAccessToken> copy = token.clone();
    EXPECT_TRUE(copy->getParentGroups().empty());
    EXPECT_EQ(copy->getUserID(), kUser);
}

TEST(AccessToken, HostileRecordsAreRefused)
{
    // The first size runs far past the input, the second is smaller than the 8 bytes of size and
    // mask themselves, and the third promises 24 bytes where only 9 are present.
    for (const char* text : {"ff ff ff ff 01 00 00 00", "04 00 00 00 00 00 00 00", "18 00 00 00 01 00 00 00 aa",
                             "20 00 00 00 04 00 00 00 ff ff ff 0f 00 00 00 00 00 00 00 00 00 00 00 00"}) {
        const Bytes bytes = Hex(text);
        const unsigned char* cursor = bytes.data();
        EXPECT_THROW(AccessToken(cursor, bytes.data() + bytes.size()), qv::bxl::exception::DeserializationError)
            << text;
    }
}

TEST(AccessToken, ExpiryAndCopies)
{
    const AbsTime now = qv::bxl::osdep::CurrentTime();
    // A token whose limit is the current time already counts as expired. The other limit lies 3600
    // further on in the integer part, well beyond the length of a test run.
    EXPECT_TRUE(AccessToken(kDomain, kUser, u"", Vector<Guid>(), 0, now).isPasswordExpired());
    const AbsTime later(now.integerPart() + 3600, 0);
    EXPECT_FALSE(AccessToken(kDomain, kUser, u"", Vector<Guid>(), 0, later).isPasswordExpired());

    const SmartPtr<IAccessToken> token = Token();
    const SmartPtr<IAccessToken> copy = token->clone();
    // The copy must be a separate object; the checks after it compare the contents.
    EXPECT_NE(copy.get(), token.get());
    EXPECT_EQ(copy->getUserName().compareExact(u"operator"), 0);
    EXPECT_EQ(copy->getParentGroups(), token->getParentGroups());
    EXPECT_EQ(copy->getClientMachine(), 0x0A030007u);
    EXPECT_EQ(copy->getDomainID(), kDomain);
}

TEST(AccessToken, ListsGrantWhatUserAndHostBothAllow)
{
    // A list without user entries does not limit the user, so the host entry "*" that the second
    // constructor argument adds decides alone. getAccess without a token gives the same here.
    EXPECT_EQ(ACL(false, true).getAccess(Token()), AccessRights::fullAccess);
    EXPECT_EQ(ACL(false, false).getAccess(Token()), AccessRights::noAccess) << "no host entry grants nothing";
    EXPECT_EQ(ACL(false, true).getAccess(), AccessRights::fullAccess);

    ACL everyoneFirst(false, true);
    everyoneFirst.setACE(ACE(kOtherDomain, ACE::EveryoneGroupID, Allowed(0x2)));
    everyoneFirst.setACE(ACE(kDomain, kUser, Allowed(0x1)));
    // Once the user's own entry is found, the bits of the everyone group are not added. The result
    // is filled up: bit 0x1 is allowed and all the others are denied, hence 0xFFFFFFFE.
    EXPECT_EQ(everyoneFirst.getAccess(Token()), AccessRights(0x1, 0xFFFFFFFE)) << "the user's entry replaces";

    // The same entries in the opposite order, with one for a group as well, give the same answer,
    // so the user's entry wins wherever it stands.
    ACL userFirst(false, true);
    userFirst.setACE(ACE(kDomain, kUser, Allowed(0x1)));
    userFirst.setACE(ACE(kDomain, ACE::EveryoneGroupID, Allowed(0x2)));
    userFirst.setACE(ACE(kDomain, kGroup, Allowed(0x4)));
    EXPECT_EQ(userFirst.getAccess(Token()), AccessRights(0x1, 0xFFFFFFFE));

    ACL groups(false, true);
    groups.setACE(ACE(kOtherDomain, kGroup, Allowed(0x4)));
    EXPECT_EQ(groups.getAccess(Token()).allowed(), 0u) << "a group counts only in the token's domain";
    groups.setACE(ACE(kDomain, kGroup, Allowed(0x8)));
    // Only the 0x8 from the token's domain counts; the 0x4 under the other domain is still left
    // out.
    EXPECT_EQ(groups.getAccess(Token()).allowed(), 0x8u);

    // The host rights cap the user's.
    ACL hosts(false, false);
    hosts.setHostEntry(u"10.3.*", Allowed(0x3));
    hosts.setHostEntry(u"*", AccessRights::noAccess);
    hosts.setACE(ACE(kDomain, kUser, Allowed(0x6)));
    EXPECT_EQ(hosts.getAccess(Token(0x0A030007)).allowed(), 0x2u);
    EXPECT_EQ(hosts.getAccess(Token(0x0A040007)).allowed(), 0u);
}
