#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string InterfaceName(unsigned short index)
{
    char name[kInterfaceNameLength] = {};
    return ifIndexToIfName(index, name) == OK ? name : "none";
}

std::string InterfaceAddress(const char* name)
{
    char address[kAddressTextLength] = {};
    return ifAddrGet(name, address) == OK ? address : "none";
}

std::vector<uint8_t> BytesOf(const os::InetSocketAddress& address)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    return {bytes, bytes + sizeof address};
}

} // namespace

// Each test begins without the settings file that an earlier test of the process wrote.
class Network : public testing::Test
{
protected:
    void SetUp() override { test::RemoveRootFile("platform.ini"); }
};

TEST_F(Network, WithoutSettingsInterfaceTwoHasALoopbackAddress)
{
    EXPECT_EQ(InterfaceName(1), "lo0");
    EXPECT_EQ(InterfaceName(2), "gei0");
    EXPECT_EQ(InterfaceName(3), "none");
    EXPECT_EQ(InterfaceAddress("gei0"), "127.0.0.2");
    EXPECT_EQ(InterfaceAddress("eth0"), "none");

    char host[kHostNameLength];
    ASSERT_EQ(os::gethostname(host, sizeof host), 0);
    EXPECT_STREQ(host, "qv-controller");
    EXPECT_EQ(os::gethostname(host, 4), -1);
    EXPECT_EQ(hostGetByName("qv-controller"), 0x7F000002);
    EXPECT_EQ(hostGetByName("LocalHost"), 0x7F000001);
    EXPECT_EQ(hostGetByName("camera-7"), ERROR);
}

TEST_F(Network, InterfacesAndNamesAreScripted)
{
    test::WriteRootFile("platform.ini", "[interface.2]\nname = gei0\naddress = 10.0.0.2\nnetmask = 255.255.255.0\n"
                                        "[interface.1]\nname = lo0\naddress = 127.0.0.1\nnetmask = 255.0.0.0\n"
                                        "[network]\nhostname = cam-1722\n"
                                        "[hosts]\ncamera-7 = 10.1.0.7\n");
    EXPECT_EQ(InterfaceName(1), "lo0");
    EXPECT_EQ(InterfaceAddress("gei0"), "10.0.0.2");
    EXPECT_EQ(hostGetByName("cam-1722"), 0x0A000002);
    EXPECT_EQ(hostGetByName("CAMERA-7"), 0x0A010007);

    char name[kHostNameLength];
    ASSERT_EQ(hostGetByAddr(0x0A010007, name), OK);
    EXPECT_STREQ(name, "camera-7");
    ASSERT_EQ(hostGetByAddr(0x7F000001, name), OK);
    EXPECT_STREQ(name, "localhost");
    EXPECT_EQ(hostGetByAddr(0x0A010008, name), ERROR);

    EXPECT_EQ(hostAdd("printer", "10.1.0.8"), OK);
    EXPECT_EQ(hostGetByName("printer"), 0x0A010008);
    ASSERT_EQ(hostGetByAddr(0x0A010008, name), OK);
    EXPECT_STREQ(name, "printer");
    EXPECT_EQ(hostAdd("bad", "10.1.0.x"), ERROR);
    EXPECT_EQ(hostDelete("printer", "10.1.0.8"), OK);
    EXPECT_EQ(hostGetByName("printer"), ERROR);
    EXPECT_EQ(hostDelete("printer", "10.1.0.8"), ERROR);

    const auto interfaces = os::NetworkInterfaces();
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[1].broadcast, 0x0A0000FFu);
}

TEST_F(Network, TheBroadcastRequestChangesTheTableOnly)
{
    // A broadcast address set on an interface stays for the life of the process, as on a controller until it starts
    // again: nothing takes it back.
    if (test::HandedToAProcessOfItsOwn())
        return;
    // As the time source does it, for every interface.
    for (unsigned short index = 1;; ++index) {
        os::InterfaceRequest request;
        if (ifIndexToIfName(index, request.name) != OK)
            break;
        request.address = os::InetSocketAddress::Make(0xFFFFFFFF);
        EXPECT_EQ(os::ioctl(3, os::kSetBroadcastAddress, &request), 0);
    }
    for (const os::NetworkInterface& interface : os::NetworkInterfaces())
        EXPECT_EQ(interface.broadcast, 0xFFFFFFFFu) << interface.name;

    os::InterfaceRequest request;
    std::strcpy(request.name, "gei0");
    EXPECT_EQ(os::ioctl(3, os::kGetBroadcastAddress, &request), 0);
    EXPECT_EQ(request.address.Address(), 0xFFFFFFFFu);
    std::strcpy(request.name, "eth0");
    EXPECT_EQ(os::ioctl(3, os::kSetBroadcastAddress, &request), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(os::ioctl(-1, os::kSetBroadcastAddress, &request), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(os::ioctl(3, 0x8919, &request), -1);
    EXPECT_EQ(errno, EINVAL);

    EXPECT_EQ(BytesOf(os::InetSocketAddress::Make(0x0A000002, 123)), test::Hex("10 02 007b 0a000002 0000000000000000"));
}

TEST_F(Network, DottedAddressesParseAndPrint)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"10.1.2.3", 0x0A010203},
        {"127.0.0.1", 0x7F000001},
        {"0.0.0.0", 0},
        {"255.255.255.255", ~0u},
        {"10.258", 0x0A000102},
        {"0x7f.1", 0x7F000001},
        {"010.0.0.1", 0x08000001},
        {"1.2.3.256", ~0u},
        {"1.2.3.4.5", ~0u},
        {"a.b", ~0u},
        {"", ~0u},
        {"1..2", ~0u},
        {" 1.2.3.4", ~0u},
        {"1.2.3.4.", ~0u},
        {"1.2.65536", ~0u},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(os::inet_addr(text), address) << text;
    EXPECT_EQ(os::inet_addr(nullptr), ~0u);
    EXPECT_STREQ(os::inet_ntoa(0x7F000001), "127.0.0.1");
    char text[kAddressTextLength];
    inet_ntoa_b(0xC0A8FF0A, text);
    EXPECT_STREQ(text, "192.168.255.10");
}

TEST_F(Network, BadSettingsNameTheirSection)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[a]\nx=1\n[interface.x]\nname = gei0\n", "platform.ini:3: [interface.x] needs an index"},
        {"[interface.2]\naddress = 10.0.0.2\n", "platform.ini:1: [interface.2] needs an index"},
        {"[interface.2]\nname = gei0\naddress = ten\n", "platform.ini:3: [interface.2] address \"ten\" is not"},
        // The short, octal and hexadecimal forms name other addresses than they seem to.
        {"[interface.2]\nname = gei0\naddress = 0x7f.0.0.2\n",
         "platform.ini:3: [interface.2] address \"0x7f.0.0.2\" is not an IPv4 address of four decimal numbers"},
        {"[interface.2]\nname = gei0\nnetmask = 255.255.255.000\n",
         "platform.ini:3: [interface.2] netmask \"255.255.255.000\" is not"},
        {"\n[hosts]\ncamera = 10.1.0.255\n", ""},
        // Modules find an interface's address by its name, so two interfaces of one name would give one the other's.
        {"[interface.1]\nname = gei0\naddress = 10.0.0.1\n[interface.2]\nname = gei0\naddress = 10.0.0.2\n",
         "platform.ini:4: [interface.2] gives the name \"gei0\" of [interface.1] again"},
        {"[interface.3]\nname = gei0\n[interface.2]\nname = gei0\n",
         "platform.ini:3: [interface.2] gives the name \"gei0\" of [interface.3] again"},
        // No index at all: a section that nothing reads, said as such and ignored.
        {"[interface.]\nname = gei0\n", ""},
    };
    for (const auto& [text, message] : cases) {
        test::WriteRootFile("platform.ini", text);
        std::string error;
        try {
            os::NetworkInterfaces();
            for (const auto& [name, address] : os::PlatformSettings().Keys("hosts"))
                EXPECT_EQ(os::inet_addr(address.c_str()) == ~0u, hostGetByName(name.c_str()) == ERROR);
        } catch (const os::SettingsError& thrown) {
            error = thrown.what();
        }
        EXPECT_TRUE(*message ? error.starts_with(message) : error.empty()) << text << " gave " << error;
    }
    // The kernel's calls fail and log the reason instead of throwing.
    test::WriteRootFile("platform.ini", "\n[hosts]\ncamera = 10.1.0.x\n");
    EXPECT_EQ(hostGetByName("localhost"), ERROR);
    char name[kInterfaceNameLength];
    test::WriteRootFile("platform.ini", "[interface.1]\nname = a-name-far-too-long\n");
    EXPECT_EQ(ifIndexToIfName(1, name), ERROR);
    const std::string log = test::ReadRootFile("system.log");
    EXPECT_NE(log.find("platform.ini:3: [hosts] camera \"10.1.0.x\" is not an IPv4 address of four decimal numbers "
                       "from 0 to 255\n"),
              std::string::npos);
    for (const char* text : {"10.1.0", "010.0.0.1", "0x0a.1.0.1", "10.1.0.01"}) {
        test::WriteRootFile("platform.ini", std::string("\n[hosts]\ncamera = ") + text + "\n");
        EXPECT_EQ(hostGetByName("camera"), ERROR) << text;
        EXPECT_NE(test::ReadRootFile("system.log")
                      .find(std::string("platform.ini:3: [hosts] camera \"") + text +
                            "\" is not an IPv4 address of four decimal numbers from 0 to 255\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_NE(log.find("platform.ini:1: [interface.1] needs an index"), std::string::npos);
}

TEST_F(Network, ASettingThatIsNotRightIsSaidOnceHoweverOftenTheCallsReadIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[hosts]\ncamera-once = 10.2\n", "platform.ini:2: [hosts] camera-once \"10.2\" is not"},
        {"[interface.2]\nname = gei-once\naddress = 010.0.0.2\n",
         "platform.ini:3: [interface.2] address \"010.0.0.2\" is not"},
    };
    for (const auto& [text, message] : cases) {
        test::WriteRootFile("platform.ini", text);
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(hostGetByName("localhost"), ERROR);
            char address[kAddressTextLength];
            ifAddrGet("gei-once", address);
        }
        const std::string log = test::ReadRootFile("system.log");
        size_t said = 0;
        for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << text << "\n" << log;
    }
}

TEST_F(Network, AHostNameThatIsNoneIsSaidAndTheDefaultUsed)
{
    const std::string longest(63, 'a');
    struct Case
    {
        std::string name;
        /// What the report says after "[network] hostname = ", or nothing for a name that is taken.
        std::string report;
    };
    const Case cases[] = {
        {"cam-1722.plant", ""},
        {"caf\xC3\xA9", ""},
        {longest + "." + longest, ""},
        {"caf\xE9", R"("caf\xE9" is not UTF-8)"},
        {"cam\xC0\xAF", R"("cam\xC0\xAF" is not UTF-8)"},         // an overlong "/"
        {"cam\xED\xA0\x80", R"("cam\xED\xA0\x80" is not UTF-8)"}, // a surrogate
        {"cam\xF4\x90\x80\x80", R"("cam\xF4\x90\x80\x80" is not UTF-8)"},
        {"cam\xC3", R"("cam\xC3" is not UTF-8)"},
        {"plant." + longest + "a", "\"plant." + std::string(54, 'a') + "...\" has a label of more than 63 bytes"},
    };
    for (const Case& host : cases) {
        SCOPED_TRACE(host.name);
        test::WriteRootFile("platform.ini", "[network]\nhostname = " + host.name + "\n");
        char name[256] = {};
        ASSERT_EQ(os::gethostname(name, sizeof name), 0);
        if (host.report.empty()) {
            EXPECT_EQ(name, host.name);
            continue;
        }
        EXPECT_STREQ(name, "qv-controller");
        const std::string report =
            "platform.ini:2: [network] hostname = " + host.report + ": qv-controller is used instead\n";
        EXPECT_NE(test::ReadRootFile("system.log").find(report), std::string::npos) << report;
    }
}
