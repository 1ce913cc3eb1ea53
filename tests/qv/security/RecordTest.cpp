/*
 * Checks the values that access lists are made of: how rights are set and merged, how entries are
 * ordered, and which bytes each type writes and reads. A record starts with its own size and a
 * mask of the fields present, both little-endian, and the fields follow; entries nest a rights
 * record, and lists nest entry records. Expected bytes are spelled out in hex, so a change of
 * layout fails even if writing and reading still agree with each other. Broken records must throw,
 * and the final tests edit, merge and compare whole lists.
 */
#include "qv/bxl/Exception.h"
#include "qv/security/ACE.h"
#include "qv/security/ACL.h"
#include "qv/security/AccessRights.h"
#include "qv/security/HostEntry.h"
#include "tests/qv/security/Records.h"

#include <gtest/gtest.h>

using namespace qv::security;
using qv::bxl::Guid;
using test::Bytes;
using test::Hex;
using test::Join;

namespace {

const Guid kDomain(u"{11111111-2222-3333-4444-555555555555}");
const Guid kUser(u"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

// Denies nothing: the second mask is the denied one.
AccessRights Allowed(uint32_t mask)
{
    return AccessRights(mask, 0);
}

} // namespace

TEST(AccessRights, SettingCheckingMergingAndFilling)
{
    AccessRights rights;
    EXPECT_EQ(rights.check(1), AccessRights::unspecified);
    // A bit is held in at most one of the two masks. Denying 0x3 gives (0, 3), allowing 0x1 then
    // moves that bit to make (1, 2), and unspecified removes both bits again.
    rights.set(0x3, AccessRights::deny);
    EXPECT_EQ(rights.check(0x1), AccessRights::deny);
    rights.set(0x1, AccessRights::allow);
    EXPECT_EQ(rights.check(0x3), AccessRights::allow) << "one allowed bit is enough";
    rights.set(0x3, AccessRights::unspecified);
    EXPECT_EQ(rights, AccessRights(0, 0));
    // A setting outside the known three records nothing.
    rights.set(0x3, AccessRights::Setting(7));
    EXPECT_EQ(rights, AccessRights(0, 0));

    // Denial wins in a merge from either side: a denied bit coming in removes the allowed one, and
    // bits already denied are not opened by full access.
    AccessRights merged(0x1, 0);
    merged.merge(AccessRights(0, 0x1));
    EXPECT_EQ(merged, AccessRights(0, 0x1));
    AccessRights none = AccessRights::noAccess;
    none.merge(AccessRights::fullAccess);
    EXPECT_EQ(none, AccessRights::noAccess);

    // Fill decides only the unspecified bits. The allowed 0x3 stays, and the other thirty bits
    // become denied with false or allowed with true.
    AccessRights readWrite = AccessRights::readWriteAccess;
    readWrite.fill(false);
    EXPECT_EQ(readWrite, AccessRights(0x3, 0xFFFFFFFC));
    AccessRights empty;
    empty.fill(true);
    EXPECT_EQ(empty, AccessRights::fullAccess);

    // The allowed masks are compared first, so the larger denied mask 9 does not matter; the
    // denied masks decide only when the allowed ones are equal.
    EXPECT_LT(AccessRights(1, 9), AccessRights(2, 0));
    EXPECT_LT(AccessRights(0x80000000, 0), AccessRights(0xFFFFFFFF, 0)) << "unsigned";
    EXPECT_GT(AccessRights(1, 2), AccessRights(1, 1));
}

TEST(AccessRights, Records)
{
    // Sixteen bytes: the size 0x10, the mask 3 for both fields, the allowed bits and the denied
    // bits.
    EXPECT_EQ(test::Serialized(AccessRights::readWriteAccess), Hex("10 00 00 00 03 00 00 00 03 00 00 00 00 00 00 00"));

    // Only the allowed mask is present; the denied one keeps its value.
    AccessRights rights(0, 0x40);
    EXPECT_EQ(test::Deserialize(rights, Hex("0c 00 00 00 01 00 00 00 05 00 00 00")), 12u);
    EXPECT_EQ(rights, AccessRights(5, 0x40));

    // A longer record from a newer writer is skipped as a whole.
    AccessRights longer;
    // The size 0x18 covers two unknown words after the known fields. Reading must move on by 24
    // bytes and leave the final ff, which belongs to whatever comes next.
    const Bytes record = Hex("18 00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 ee ee ee ee ee ee ee ee ff");
    EXPECT_EQ(test::Deserialize(longer, record), 24u);
    EXPECT_EQ(longer, AccessRights(1, 2));

    // One byte less than the record needs.
    Bytes small(15);
    unsigned char* out = small.data();
    EXPECT_THROW(AccessRights::fullAccess.serialize(out, small.data() + small.size()),
                 qv::bxl::exception::BufferOverflow);
}

TEST(ACE, OrderAndRecord)
{
    const ACE entry(Guid::k_null, ACE::EveryoneGroupID, AccessRights::readWriteAccess);
    EXPECT_EQ(ACE::EveryoneGroupID, Guid(k_GROUPID_EVERYONE));
    // The size 0x38 is 8 bytes of size and mask, 16 of trustee, a nested rights record of 16 and
    // 16 of domain. The domain comes last although the constructor takes it first, and a null
    // domain is still written.
    EXPECT_EQ(test::Serialized(entry), Join({"38 00 00 00 07 00 00 00", test::kEveryoneBytes,
                                             "10 00 00 00 03 00 00 00 03 00 00 00 00 00 00 00", test::kNullBytes}));

    ACE read;
    EXPECT_EQ(test::Deserialize(read, test::Serialized(entry)), 56u);
    EXPECT_EQ(read, entry);
    EXPECT_EQ(read.getDomainID(), Guid::k_null);

    // One byte too few for the 56. The room is checked before the first write, so neither the
    // cursor nor the 0xAA filling changes.
    Bytes small(55, 0xAA);
    unsigned char* out = small.data();
    EXPECT_THROW(entry.serialize(out, small.data() + small.size()), qv::bxl::exception::BufferOverflow);
    EXPECT_EQ(out, small.data());
    EXPECT_EQ(small, Bytes(55, 0xAA)) << "nothing written";

    const ACE a(kDomain, kUser, Allowed(1));
    // Rights take part in the order, first the allowed bits and then the denied ones, and so does
    // the domain. Two entries for the same trustee are therefore equal only if all of it agrees.
    EXPECT_LT(ACE(kDomain, kUser, Allowed(1)), ACE(kDomain, kUser, Allowed(2)));
    EXPECT_LT(ACE(kDomain, kUser, AccessRights(1, 1)), ACE(kDomain, kUser, AccessRights(1, 2)));
    EXPECT_EQ(a.compare(a), 0);
    EXPECT_NE(ACE(kDomain, kUser, Allowed(1)), ACE(Guid::k_null, kUser, Allowed(1)));
}

TEST(HostEntry, RecordAndOrder)
{
    const HostEntry every(u"*", AccessRights::fullAccess);
    EXPECT_EQ(test::Serialized(every),
              Hex("1d 00 00 00 03 00 00 00 01 00 00 00 2a 10 00 00 00 03 00 00 00 ff ff ff ff 00 00 00 00"));
    HostEntry read;
    // A letter outside ASCII has to survive writing and reading.
    test::Deserialize(read, test::Serialized(HostEntry(u"st\u00e4tion", AccessRights::noAccess)));
    EXPECT_EQ(read.getHost().compareExact(u"st\u00e4tion"), 0);
    EXPECT_EQ(read.getRights(), AccessRights::noAccess);

    EXPECT_EQ(HostEntry(u"Lab", Allowed(1)), HostEntry(u"lab", Allowed(1))) << "host texts ignore case";
    // The text is compared before the rights, so 9 against 1 does not matter. With case ignored,
    // "a" comes before "B"; in the last line the texts are equal and the rights decide.
    EXPECT_LT(HostEntry(u"a", Allowed(9)), HostEntry(u"B", Allowed(1)));
    EXPECT_LT(HostEntry(u"a", Allowed(1)), HostEntry(u"A", Allowed(2)));
}

TEST(ACL, Records)
{
    // An empty list is omitted altogether, without even a count, which leaves only the size and a
    // zero mask.
    EXPECT_EQ(test::Serialized(ACL(false, false)), Hex("08 00 00 00 00 00 00 00"));
    // The default host entry "*" with full access: 8 leading bytes, a count of 4 and the entry's
    // 29 make 0x29.
    EXPECT_EQ(test::Serialized(ACL(false, true)),
              Join({"29 00 00 00 02 00 00 00 01 00 00 00",
                    "1d 00 00 00 03 00 00 00 01 00 00 00 2a 10 00 00 00 03 00 00 00 ff ff ff ff 00 00 00 00"}));

    ACL two(true, false);
    two.setACE(ACE(kDomain, kUser, Allowed(1)));
    two.setACE(ACE(kDomain, ACE::EveryoneGroupID, Allowed(2)));
    const Bytes bytes = test::Serialized(two);
    ASSERT_EQ(bytes.size(), 124u);
    // The mask 9 is bit 0x1 for the user entries and bit 0x8 for the deny flag. The size 0x7c is 8
    // plus a count of 4 plus two entries of 56.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), Hex("7c 00 00 00 09 00 00 00 02 00 00 00"));

    ACL read(false, true);
    EXPECT_EQ(test::Deserialize(read, bytes), 124u);
    EXPECT_TRUE(read.getDenyOnUnresolvedHost());
    EXPECT_EQ(read.getACEs(), two.getACEs());
    EXPECT_EQ(read.getHostEntries().size(), 1u) << "a list whose bit is clear keeps its content";

    // The flag, unlike the lists, is taken from the record even when its bit is clear. The last
    // four bytes lie within the stated size and are skipped.
    ACL cleared(true, true);
    EXPECT_EQ(test::Deserialize(cleared, Hex("0c 00 00 00 00 00 00 00 ff ff ff ff")), 12u);
    EXPECT_FALSE(cleared.getDenyOnUnresolvedHost());
}

TEST(ACL, HostileRecordsAreRefused)
{
    // The inner record claims all three fields with a size of just 8. The 48 zero bytes appended
    // below give the list room for a full 56-byte entry, so it is the inner size that has to be
    // respected.
    std::string shortEntry = "44 00 00 00 01 00 00 00 01 00 00 00 08 00 00 00 07 00 00 00";
    for (int i = 0; i < 48; ++i)
        shortEntry += " 00";
    const std::string records[] = {
        "ff ff ff ff 00 00 00 00",                                     // a size beyond the input
        "04 00 00 00 00 00 00 00",                                     // a size below the header's
        "29 00 00 00 02 00 00 00",                                     // cut short
        "10 00 00 00 01 00 00 00 ff ff ff ff 00 00 00 00",             // more entries than bytes
        "14 00 00 00 02 00 00 00 01 00 00 00 ff ff ff 7f 03 00 00 00", // a host record beyond the list
        // a host text longer than its record
        "25 00 00 00 02 00 00 00 01 00 00 00 19 00 00 00 03 00 00 00 40 00 00 00 2a 00 00 00 00 00 00 00 00 00 00 00 "
        "00",
        shortEntry, // an entry record that ends before its fields
    };
    for (const std::string& text : records) {
        const Bytes bytes = Hex(text);
        ACL acl(false, false);
        const unsigned char* cursor = bytes.data();
        EXPECT_THROW(acl.deserialize(cursor, bytes.data() + bytes.size()), qv::bxl::exception::DeserializationError)
            << text;
        // A refused record leaves the caller's cursor at its start.
        EXPECT_EQ(cursor, bytes.data());
    }

    // The first size exceeds the input, and the second promises 48 bytes where 8 are given. Both
    // entry types must refuse the same bytes.
    for (const Bytes& bytes : {Hex("ff ff ff ff 03 00 00 00 01 00 00 00"), Hex("30 00 00 00 07 00 00 00")}) {
        ACE entry;
        const unsigned char* cursor = bytes.data();
        EXPECT_THROW(entry.deserialize(cursor, bytes.data() + bytes.size()), qv::bxl::exception::DeserializationError);
        HostEntry host;
        // Starts the second reader from the first byte, whatever the first one did to the cursor.
        cursor = bytes.data();
        EXPECT_THROW(host.deserialize(cursor, bytes.data() + bytes.size()), qv::bxl::exception::DeserializationError);
    }
}

TEST(ACL, EntriesAndHostEntries)
{
    ACL acl(false, true);
    ASSERT_EQ(acl.getHostEntries().size(), 1u);
    // The result tells whether an entry was added: false means that an existing one was changed,
    // so the count stays at 1.
    EXPECT_FALSE(acl.setHostEntry(u"*", AccessRights::noAccess));
    ASSERT_EQ(acl.getHostEntries().size(), 1u);
    EXPECT_EQ(acl.getHostEntries()[0].getRights(), AccessRights::noAccess);
    EXPECT_TRUE(acl.setHostEntry(u"Lab-1", Allowed(1)));
    // Differs from the entry before only in case, so it replaces it, and a third spelling finds
    // the new rights.
    EXPECT_FALSE(acl.setHostEntry(u"LAB-1", Allowed(2)));
    HostEntry found;
    EXPECT_TRUE(acl.getHostEntry(u"lab-1", found));
    EXPECT_EQ(found.getRights(), Allowed(2));
    acl.removeHostEntry(u"*");
    EXPECT_EQ(acl.findHost(u"*"), acl.getHostEntries().end());

    acl.setACE(ACE(kDomain, kUser, Allowed(1)));
    acl.setACE(ACE(kDomain, ACE::EveryoneGroupID, Allowed(2)));
    // An entry is identified by domain and trustee together. Setting it again overwrites the old
    // rights, without merging, and keeps its position.
    acl.setACE(ACE(kDomain, kUser, AccessRights(4, 8)));
    ASSERT_EQ(acl.getACEs().size(), 2u);
    EXPECT_EQ(acl.getACEs()[0].getRights(), AccessRights(4, 8)) << "replaced in place";
    ACE out(Guid::k_null, Guid::k_null, Allowed(99));
    // With the two ids in this order no entry matches, and out must keep the rights it came with.
    EXPECT_FALSE(acl.getACE(kUser, kDomain, out));
    EXPECT_EQ(out.getRights(), Allowed(99));
    acl.removeACE(kDomain, kUser);
    ASSERT_EQ(acl.getACEs().size(), 1u);
    EXPECT_EQ(acl.getACEs()[0].getTrusteeID(), ACE::EveryoneGroupID);
}

TEST(ACL, MergingAndEquivalence)
{
    ACL a(false, false);
    a.setHostEntry(u"*", Allowed(1));
    a.setACE(ACE(kDomain, kUser, Allowed(1)));
    ACL b(false, false);
    b.setHostEntry(u"*", AccessRights(0, 2));
    b.setHostEntry(u"lab", Allowed(4));
    b.setACE(ACE(kDomain, kUser, AccessRights(2, 1)));
    a.merge(b);
    ASSERT_EQ(a.getHostEntries().size(), 2u);
    // The rights of "*" are merged bit by bit, allowed 1 with denied 2, and "lab" is appended
    // because a had no such entry. For the user, b's denial of bit 1 ends a's grant of it.
    EXPECT_EQ(a.getHostEntries()[0].getRights(), AccessRights(1, 2));
    EXPECT_EQ(a.getACEs()[0].getRights(), AccessRights(2, 1));

    // The content that a has after the merge, with the host entries in the other order. Equality
    // minds the order, and isEquivalent does not.
    ACL c(false, false);
    c.setHostEntry(u"lab", Allowed(4));
    c.setHostEntry(u"*", AccessRights(1, 2));
    c.setACE(ACE(kDomain, kUser, AccessRights(2, 1)));
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a.isEquivalent(c));
    // Merging c into an empty list copies its entries but does not clear the deny flag that d was
    // built with.
    ACL d(true, false);
    d.merge(c);
    EXPECT_FALSE(d.isEquivalent(c)) << "the flag counts";
    ACL e(c);
    EXPECT_TRUE(e == c);
}
