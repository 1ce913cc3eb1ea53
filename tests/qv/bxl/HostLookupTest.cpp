#include "qv/bxl/osdep/HostLookup.h"
#include "platform/os/Clock.h"
#include "platform/os/Network.h"
#include "qv/bxl/osdep/HostInfo.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::bxl;
using namespace qv::bxl::osdep;

namespace {

constexpr const char* kScriptedNetwork = "[interface.1]\nname = lo0\naddress = 127.0.0.1\n"
                                         "[interface.2]\nname = gei0\naddress = 10.0.0.2\n"
                                         "[network]\nhostname = cam-1722\n"
                                         "[hosts]\ncamera-7 = 10.1.0.7\nself-alias = 127.0.0.1\n";

std::string Narrow(const NarrowString& text)
{
    return std::string(text.c_str());
}

} // namespace

TEST(HostInfo, WithAnUnresolvedInterfaceAddressOnlyLoopbackIsLocal)
{
    // The host information is collected once, at its first use in the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    // Interface 2 is 127.0.0.2 by default; its text names the host, and the host table does not know that text.
    HostInfo* info = HostInfo::instance(true);
    EXPECT_EQ(info->addresses(), Vector<uint32_t>{0x7F000001});
    EXPECT_EQ(info->names(), (Vector<WideString>{u"localhost", u"qv-controller"}));
    const HostEntryRecord* entry = info->getHostEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "127.0.0.2");
    EXPECT_EQ(entry->aliases[0], nullptr);
    EXPECT_EQ(HostEntryAddress(*entry, 0), 0x7F000001u);
    EXPECT_EQ(entry->addresses[1], nullptr);
    EXPECT_EQ(info->getPrimaryAddress(), 0x7F000001u);

    EXPECT_TRUE(info->isLocalName(u"LOCALHOST"));
    EXPECT_TRUE(info->isLocalName(u"QV-Controller"));
    EXPECT_FALSE(info->isLocalName(u"elsewhere"));
}

TEST(HostInfo, AnInterfaceAddressThatTheHostTableKnowsIsLocal)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("platform.ini", std::string(kScriptedNetwork) + "10.0.0.2 = 10.0.0.2\n");
    HostInfo* info = HostInfo::instance(true);
    EXPECT_EQ(info->addresses(), (Vector<uint32_t>{0x0A000002, 0x7F000001}));
    EXPECT_STREQ(info->getHostEntry()->name, "10.0.0.2");
    EXPECT_TRUE(IsLocalAddress(0x0A000002));
    EXPECT_TRUE(IsLocalHost(u"10.0.0.2"));
}

TEST(HostInfo, NamesAreResolvedOnceAndAtMostFiftyNonLocalOnesAreKept)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("platform.ini", kScriptedNetwork);
    HostInfo* info = HostInfo::instance(true);
    EXPECT_TRUE(info->isLocalName(u"self-alias"));
    EXPECT_EQ(info->names(), (Vector<WideString>{u"localhost", u"cam-1722", u"self-alias"}));
    EXPECT_FALSE(info->isLocalName(u"camera-7"));

    // A name known not to be local is not looked up again, even when it has become local...
    EXPECT_FALSE(info->isLocalName(u"moved"));
    ASSERT_EQ(hostAdd("moved", "127.0.0.1"), OK);
    for (int i = 1; i <= 48; ++i)
        EXPECT_FALSE(info->isLocalName(AnsiToWide(("late-" + std::to_string(i)).c_str())));
    EXPECT_FALSE(info->isLocalName(u"MOVED")) << "still among the fifty";
    // ...until fifty newer names have pushed it out.
    EXPECT_FALSE(info->isLocalName(u"late-49"));
    EXPECT_FALSE(info->isLocalName(u"late-50"));
    EXPECT_TRUE(info->isLocalName(u"moved"));
}

TEST(HostInfo, WithoutCollectionNothingIsLocal)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    HostInfo* info = HostInfo::instance(false);
    EXPECT_EQ(HostInfo::instance(true), info);
    EXPECT_EQ(info->getHostEntry(), nullptr);
    EXPECT_FALSE(info->hasAddress(0x7F000001));
    EXPECT_FALSE(info->isLocalName(u"localhost"));
    EXPECT_EQ(info->getPrimaryAddress(), 0u);
}

TEST(HostInfo, TheLocalHostNameIsInterfaceTwosAddress)
{
    test::WriteRootFile("platform.ini", kScriptedNetwork);
    WideString name(u"old");
    GetLocalHostName(name, false);
    EXPECT_EQ(name.compareExact(u"10.0.0.2"), 0);
}

TEST(HostInfo, WithoutInterfaceTwoTheLocalHostNameIsEmpty)
{
    test::WriteRootFile("platform.ini", "[interface.1]\nname = lo0\naddress = 127.0.0.1\n");
    WideString name(u"old");
    GetLocalHostName(name, true);
    EXPECT_TRUE(name.empty());
}

TEST(HostInfo, FirstWords)
{
    EXPECT_EQ(FirstWord(u" \tcam one").compareExact(u"cam"), 0);
    EXPECT_EQ(FirstWord(u"cam").compareExact(u"cam"), 0);
    EXPECT_TRUE(FirstWord(u"  ").empty());
    char text[] = "  cam\tone";
    TruncateAtFirstBlank(text);
    EXPECT_STREQ(text, "  cam");
}

TEST(HostLookup, AddressesOfNames)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("platform.ini", kScriptedNetwork);
    EXPECT_EQ(GetRemoteHostAddress(u"10.1.2.3"), 0x0A010203u);
    EXPECT_EQ(GetRemoteHostAddress(u"LocalHost"), 0x7F000001u);
    EXPECT_EQ(GetRemoteHostAddress(u"cam-1722"), 0x7F000001u) << "a name of this controller";
    EXPECT_EQ(GetRemoteHostAddress(u"camera-7"), 0x0A010007u);
    try {
        GetRemoteHostAddress(u"0.0.0.0");
        ADD_FAILURE();
    } catch (const NotResolvedException& e) {
        EXPECT_STREQ(e.what(), "Not able to resolve the network name or address");
        EXPECT_STREQ(e.file, "qv/bxl/osdep/GetRemoteHostAddress");
        EXPECT_EQ(e.line, 62u);
        EXPECT_EQ(e.getErrorCode(), -1);
    }
}

TEST(HostLookup, NamesOfAddresses)
{
    test::WriteRootFile("platform.ini", kScriptedNetwork);
    EXPECT_EQ(Narrow(GetRemoteHostName(0x7F000001, true)), "10.0.0.2") << "never the host table's localhost";
    EXPECT_EQ(Narrow(GetRemoteHostName(0x0A010007, true)), "camera-7");
    EXPECT_EQ(Narrow(GetRemoteHostName(NarrowString("10.1.0.7"), true)), "camera-7");
    for (const char* text : {"", "camera-7", "10.9.9.9"})
        EXPECT_THROW(GetRemoteHostName(NarrowString(text), true), NotResolvedException) << text;
    EXPECT_THROW(GetRemoteHostName(NarrowString(std::string(513, '1').c_str()), true), NotResolvedException);
    try {
        GetRemoteHostName(0x0A090909, true);
        ADD_FAILURE();
    } catch (const NotResolvedException& e) {
        EXPECT_STREQ(e.file, "qv/bxl/osdep/GetRemoteHostName");
        EXPECT_EQ(e.line, 59u);
    }
}

TEST(HostLookup, LocalAddressesAndHosts)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("platform.ini", kScriptedNetwork);
    const struct
    {
        uint32_t address;
        bool local;
    } addresses[] = {{0x7F000001, true},  {0x7FFFFFFE, true},  {0x7F000000, false},
                     {0x7FFFFFFF, false}, {0x00000000, false}, {0x0A010007, false}};
    for (const auto& [address, local] : addresses)
        EXPECT_EQ(IsLocalAddress(address), local) << std::hex << address;

    EXPECT_TRUE(IsLocalHost(u"127.1.2.3"));
    EXPECT_TRUE(IsLocalHost(u"CAM-1722"));
    EXPECT_TRUE(IsLocalHost(u"self-alias"));
    EXPECT_FALSE(IsLocalHost(u"camera-7"));
    EXPECT_FALSE(IsLocalHost(u""));
    EXPECT_FALSE(IsLocalHost(AnsiToWide(std::string(513, 'a').c_str())));
}

TEST(HostLookup, SleepsForWholeClockTicks)
{
    const uint64_t before = tick64Get();
    SleepMilliseconds(30);
    EXPECT_GE(tick64Get() - before, uint64_t(30 * sysClkRateGet() / 1000));
    SleepMilliseconds(0); // only yields
}
