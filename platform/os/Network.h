// The controller's network interfaces and host names. They come from platform.ini and from calls here, never from the
// real machine, and nothing here changes the machine's interfaces:
//
//     [interface.2]           one section per interface index; without any, lo0 is 127.0.0.1 and gei0 127.0.0.2
//     name = gei0
//     address = 10.0.0.2
//     netmask = 255.255.255.0 ; optional; the broadcast address follows from it
//     ethernet = 02:00:5E:10:00:02 ; optional; the hardware address, six hexadecimal bytes
//     [network]
//     hostname = qv-controller
//     [hosts]
//     camera-7 = 10.1.0.7
//
// An IPv4 address is a number in host order: 127.0.0.1 is 0x7F000001 on every processor.
#pragma once

#include "platform/os/Kernel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Buffers for names and address texts, terminator included.
inline constexpr size_t kInterfaceNameLength = 16;
inline constexpr size_t kAddressTextLength = 18;
inline constexpr size_t kHostNameLength = 65;

/// The name of the interface with that index (1 is the first); ERROR when there is none.
STATUS ifIndexToIfName(unsigned short index, char* name);

/// The interface's address as dotted text.
STATUS ifAddrGet(const char* interfaceName, char* address);

/// The address of a host name, or ERROR: the controller's own name (for interface 2's address), "localhost", the
/// [hosts] of platform.ini and the names added with hostAdd. Letter case is ignored.
int hostGetByName(const char* name);

/// The first name of an address.
STATUS hostGetByAddr(int address, char* name);

/// Adds a name for a dotted address, for as long as the process lives.
STATUS hostAdd(const char* name, const char* address);
STATUS hostDelete(const char* name, const char* address);

/// Writes the dotted text of an address into a buffer of kAddressTextLength.
void inet_ntoa_b(uint32_t address, char* text);

inline constexpr size_t kEthernetAddressLength = 6;

/// Copies the 6-byte hardware address of Ethernet unit `unit` (0 is the first interface of the table that has one).
/// ERROR, with nothing written, when there is no such unit; the default table has none.
STATUS sysEnetAddrGet(int unit, uint8_t* address);

namespace os {

inline constexpr uint8_t kAddressFamilyInet = 2;

/// An IPv4 socket address in its 16 bytes, the port and address in network byte order.
struct InetSocketAddress
{
    uint8_t length = sizeof(InetSocketAddress);
    uint8_t family = kAddressFamilyInet;
    uint8_t port[2] = {};
    uint8_t address[4] = {};
    uint8_t zero[8] = {};

    static InetSocketAddress Make(uint32_t address, uint16_t port = 0);
    uint32_t Address() const;
    uint16_t Port() const;
};
static_assert(sizeof(InetSocketAddress) == 16);

/// The request of ioctl for one interface.
struct InterfaceRequest
{
    char name[kInterfaceNameLength] = {};
    InetSocketAddress address;
};

/// The requests that ioctl knows.
inline constexpr unsigned long kSetBroadcastAddress = 0x80206913;
inline constexpr unsigned long kGetBroadcastAddress = 0xC0206917;

/// Sets or reads an interface's broadcast address in the table; the descriptor names the socket the request came
/// through. -1 with errno: EBADF, EINVAL for another request or a bad address, ENXIO for an unknown interface.
int ioctl(int descriptor, unsigned long request, void* argument);

/// The controller's host name, with its terminator; -1 when it does not fit.
int gethostname(char* name, size_t length);

/// The address of a dotted text ("10.1.2.3", and the short and hexadecimal forms such as "10.258" and "0x7f.1");
/// 0xFFFFFFFF when the text is not one.
uint32_t inet_addr(const char* text);

/// An address as the settings files write one: four decimal numbers of 0 to 255, none with a leading zero (but "0"
/// itself), the first in the most significant byte as inet_addr gives it. Nothing for any other text, the short,
/// octal and hexadecimal forms that inet_addr also reads among them: there "010.0.0.1" is 8.0.0.1.
std::optional<uint32_t> ReadDottedDecimal(std::string_view text);

/// What a settings line is told when its address is not one that ReadDottedDecimal takes.
inline constexpr const char* kNotDottedDecimal = "not an IPv4 address of four decimal numbers from 0 to 255";

/// The dotted text of an address, valid until the calling thread asks again.
const char* inet_ntoa(uint32_t address);

struct NetworkInterface
{
    unsigned short index;
    std::string name;
    uint32_t address;
    uint32_t netmask;
    uint32_t broadcast;
    /// All zero when the interface has no hardware address.
    std::array<uint8_t, kEthernetAddressLength> ethernet{};
    bool hasEthernet = false;
};

/// The table as it is now, in order of index. Throws SettingsError when platform.ini is malformed.
std::vector<NetworkInterface> NetworkInterfaces();

/// Reads the interfaces and host names of platform.ini as the network calls do, which fail while it is wrong: throws
/// SettingsError naming the line.
void CheckNetworkSettings();

} // namespace os
