/*
 * Checks which rights an access list gives to a client's IPv4 address. The host texts are first
 * sorted into address patterns, name patterns, addresses and names; the later tests then set such
 * entries against each other. Most lists are built as serialized records by List and read back.
 * Tests that need names write platform.ini first, because both the lookup of a named entry and the
 * reverse lookup of a client depend on its host table.
 */
#include "platform/os/Network.h"
#include "qv/security/ACL.h"
#include "tests/qv/security/Records.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::security;
using qv::bxl::WideString;

namespace {

constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

/// Reverse names come from the host table of platform.ini.
constexpr const char* kHosts = "[hosts]\npc7.lab = 10.3.0.7\nx.a.y.a = 10.3.0.9\n"
                               "stationA = 10.4.0.1\n";

/// The host entries in order, duplicates kept, as a stored list can hold them.
ACL List(std::initializer_list<std::pair<const char16_t*, AccessRights>> hosts, bool denyOnUnresolved = false)
{
    // The record is put together by hand because setHostEntry replaces an entry with the same
    // text, which would make duplicates impossible.
    std::vector<uint8_t> entries;
    for (const auto& [host, rights] : hosts) {
        const auto bytes = test::Serialized(HostEntry(host, rights));
        entries.insert(entries.end(), bytes.begin(), bytes.end());
    }
    // Three words of four bytes, the size, the mask and the count, come before the entries, and
    // the size covers them too.
    const uint32_t size = uint32_t(12 + entries.size());
    // Bit 0x2 says that host entries are present, and bit 0x8 denies access when a name cannot be
    // resolved.
    const uint32_t mask = 0x2 | (denyOnUnresolved ? 0x8 : 0);
    std::vector<uint8_t> bytes;
    for (uint32_t word : {size, mask, uint32_t(hosts.size())})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    const unsigned char* cursor = bytes.data();
    return ACL(cursor, bytes.data() + bytes.size());
}

} // namespace

TEST(HostAccess, KindsOfHostText)
{
    const struct
    {
        const char16_t* text;
        bool ipPattern;
        bool hostPattern;
        bool address;
        bool hostName;
    } cases[] = {
        {u"*", true, true, false, true},
        {u"10.*", true, false, false, true},
        {u"192.168.1.*", true, false, false, true},
        {u"255.*", true, false, false, true},
        {u"256.*", false, false, false, true},
        {u"1000.*", false, false, false, true},
        {u"10.*.1", false, false, false, true},
        {u"1.2.3.4.*", false, false, false, true},
        {u"10..*", false, false, false, false},
        {u"", false, false, false, false},
        {u"10.0.0.1", false, false, true, true},
        {u"0.0.0.0", false, false, false, true},
        {u"255.255.255.255", false, false, false, true},
        {u"*.lab", false, true, false, true},
        {u"*.a.lab", false, true, false, true},
        {u"*.", false, false, false, false},
        {u"*..a", false, false, false, false},
        {u"*.a.", false, false, false, false},
        {u"*.a b", false, false, false, false},
        {u"a.*", false, false, false, true},
        {u"**", false, false, false, true},
        {u"stationA", false, false, false, true},
        {u".a", false, false, false, false},
        {u"a..b", false, false, false, false},
        {u"a/b", false, false, false, false},
    };
    for (const auto& c : cases) {
        const WideString text(c.text);
        // The text is narrowed only to name the failing row in the test output.
        const std::string shown = qv::bxl::WideToAnsi(text).c_str();
        EXPECT_EQ(ACL::isIPPattern(text), c.ipPattern) << shown;
        EXPECT_EQ(ACL::isHostPattern(text), c.hostPattern) << shown;
        EXPECT_EQ(ACL::isValidIPAddress(text), c.address) << shown;
        EXPECT_EQ(ACL::isValidHostName(text), c.hostName) << shown;
    }
    EXPECT_TRUE(ACL::matchesIPPattern(u"10.1.*", u"10.1.2.3"));
    // The dot before the star belongs to the match, so 10.1 is not taken as the start of 10.10.
    EXPECT_FALSE(ACL::matchesIPPattern(u"10.1.*", u"10.10.2.3"));
    // The star may span several labels: it stands for "x.a.y" here, and the match must not stop at
    // the first ".a".
    EXPECT_TRUE(ACL::matchesHostPattern(u"*.a", u"x.a.y.a"));
    EXPECT_FALSE(ACL::matchesHostPattern(u"*.lab", u"PC7.LAB"));
}

TEST(HostAccess, TheMostSpecificAddressPatternWins)
{
    const ACL acl = List({{u"10.*", AccessRights::readWriteAccess}, {u"10.1.*", AccessRights(0x4, 0)}});
    EXPECT_EQ(acl.getHostAccess(Address(10, 1, 0, 1)), AccessRights(0x4, 0));
    EXPECT_EQ(acl.getHostAccess(Address(10, 2, 0, 1)), AccessRights::readWriteAccess);
    EXPECT_EQ(acl.getHostAccess(Address(11, 1, 0, 1)), AccessRights());

    // The list admits 10.1.0.1 and not 10.2.0.1.
    ACL admits(false, false);
    admits.setHostEntry(u"10.1.*", AccessRights::fullAccess);
    admits.setHostEntry(u"*", AccessRights::noAccess);
    EXPECT_EQ(admits.getHostAccess(Address(10, 1, 0, 1)), AccessRights::fullAccess);
    EXPECT_EQ(admits.getHostAccess(Address(10, 2, 0, 1)), AccessRights::noAccess);
}

TEST(HostAccess, AddressEntries)
{
    EXPECT_EQ(List({{u"*", AccessRights::fullAccess}}).getHostAccess(Address(10, 9, 9, 9)), AccessRights::fullAccess);
    // Equal patterns are merged instead of one hiding the other: denied 2 and allowed 1 become
    // AccessRights(1, 2).
    EXPECT_EQ(List({{u"10.*", AccessRights(0, 2)}, {u"10.*", AccessRights(1, 0)}}).getHostAccess(Address(10, 0, 0, 1)),
              AccessRights(1, 2));
    // A full address beats a pattern even though the pattern grants more.
    EXPECT_EQ(List({{u"10.1.2.3", AccessRights::readWriteAccess}, {u"10.*", AccessRights::fullAccess}})
                  .getHostAccess(Address(10, 1, 2, 3)),
              AccessRights::readWriteAccess);
    EXPECT_EQ(List({{u"10.0.0.1", AccessRights::fullAccess}}).getHostAccess(Address(10, 0, 0, 10)), AccessRights());
    EXPECT_EQ(ACL(false, false).getHostAccess(Address(10, 0, 0, 1)), AccessRights());
}

TEST(HostAccess, NamePatternsGoThroughTheReverseLookup)
{
    // The table must exist before the first lookup, since name patterns are compared with the name
    // found for the address.
    test::WriteRootFile("platform.ini", kHosts);
    ASSERT_EQ(hostAdd("PC8.LAB", "10.3.0.8"), OK); // platform.ini's keys lose their capitals
    const ACL acl = List({{u"*.lab", AccessRights::readWriteAccess}, {u"*", AccessRights::noAccess}});
    EXPECT_EQ(acl.getHostAccess(Address(10, 3, 0, 7)), AccessRights::readWriteAccess);
    // The lookup yields PC8.LAB, which "*.lab" does not match, so the address falls through to
    // "*".
    EXPECT_EQ(acl.getHostAccess(Address(10, 3, 0, 8)), AccessRights::noAccess) << "patterns are case-sensitive";
    EXPECT_EQ(acl.getHostAccess(Address(10, 9, 0, 1)), AccessRights::noAccess) << "no reverse name";

    EXPECT_EQ(List({{u"*.a", AccessRights(0x10, 0)}, {u"*.y.a", AccessRights(0x20, 0)}, {u"*", AccessRights()}})
                  .getHostAccess(Address(10, 3, 0, 9)),
              AccessRights(0x20, 0));
}

TEST(HostAccess, NamedMachinesOverrideEveryPattern)
{
    test::WriteRootFile("platform.ini", kHosts);
    const ACL acl = List({{u"10.4.*", AccessRights::noAccess}, {u"stationa", AccessRights::readWriteAccess}});
    EXPECT_EQ(acl.getHostAccess(Address(10, 4, 0, 1)), AccessRights::readWriteAccess);
    EXPECT_EQ(acl.getHostAccess(Address(10, 4, 0, 2)), AccessRights::noAccess);

    const ACL local = List({{u"localhost", AccessRights(0x8, 0)}, {u"*", AccessRights::noAccess}});
    EXPECT_EQ(local.getHostAccess(Address(127, 0, 0, 1)), AccessRights(0x8, 0));
    EXPECT_EQ(local.getHostAccess(Address(127, 3, 0, 1)), AccessRights(0x8, 0)) << "every loopback address is local";
    EXPECT_EQ(local.getHostAccess(Address(10, 3, 0, 7)), AccessRights::noAccess);
}

TEST(HostAccess, UnresolvedNamesAreIgnoredOrDenyEverything)
{
    test::WriteRootFile("platform.ini", kHosts);
    // The host table has no "nowhere". Without the flag its entry is skipped, so neither its
    // denial nor anything else stands in the way of "10.*".
    const ACL ignoring = List({{u"nowhere", AccessRights::noAccess}, {u"10.*", AccessRights::fullAccess}});
    EXPECT_EQ(ignoring.getHostAccess(Address(10, 3, 0, 7)), AccessRights::fullAccess);

    // With the flag, one unresolved name denies every client, even though both entries grant full
    // access. The loopback address is no exception.
    const ACL denying = List({{u"nowhere", AccessRights::fullAccess}, {u"10.*", AccessRights::fullAccess}}, true);
    EXPECT_EQ(denying.getHostAccess(Address(10, 3, 0, 7)), AccessRights::noAccess);
    EXPECT_EQ(denying.getHostAccess(Address(127, 0, 0, 1)), AccessRights::noAccess);

    // A reverse lookup that fails denies only with the flag.
    const ACL byName = List({{u"*.lab", AccessRights::fullAccess}, {u"*", AccessRights(0x1, 0)}}, true);
    EXPECT_EQ(byName.getHostAccess(Address(10, 9, 0, 1)), AccessRights::noAccess);
    const ACL byNameIgnoring = List({{u"*.lab", AccessRights::fullAccess}, {u"*", AccessRights(0x1, 0)}});
    EXPECT_EQ(byNameIgnoring.getHostAccess(Address(10, 9, 0, 1)), AccessRights(0x1, 0));
}
