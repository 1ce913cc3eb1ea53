#include "platform/os/Network.h"

#include "platform/os/Log.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace os {
namespace {

constexpr uint32_t kNotAnAddress = 0xFFFFFFFF;
constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kLoopbackMask = 0xFF000000;
constexpr uint32_t kDefaultPrimaryAddress = 0x7F000002; // reachable on the loopback device
constexpr uint32_t kDefaultNetmask = 0xFFFFFF00;
// The interface with this index lends its address to the controller's own host name in HostTable.
constexpr unsigned short kPrimaryInterface = 2;
constexpr std::string_view kInterfacePrefix = "interface.";
constexpr std::string_view kSettingsName = "platform.ini";
constexpr const char* kDefaultHostName = "qv-controller";
constexpr const char* kNetworkSection = "network";
constexpr const char* kHostNameKey = "hostname";

// What ioctl, hostAdd and hostDelete changed while running. `lock` guards both containers and is
// not recursive, so no function may call another that takes it while holding it.
struct Changes
{
    std::mutex lock;
    std::map<std::string, uint32_t> broadcasts;               // by interface name
    std::vector<std::pair<std::string, uint32_t>> addedHosts; // in order of hostAdd
};

Changes& TheChanges()
{
    static Changes changes;
    return changes;
}

// Used only when the settings give no interface at all; a single configured one replaces both of
// these. The broadcast address is not worked out here, as NetworkInterfaces does that for default
// and configured interfaces alike.
std::vector<NetworkInterface> DefaultInterfaces()
{
    return {{1, "lo0", kLoopback, kLoopbackMask, 0},
            {kPrimaryInterface, "gei0", kDefaultPrimaryAddress, kLoopbackMask, 0}};
}

// A missing key gives `fallback`, but a key with unreadable text throws with its line number, so a
// typing error is not taken for an absent setting.
uint32_t AddressSetting(const Settings& settings, const std::string& section, const char* key, uint32_t fallback)
{
    const auto text = settings.Get(section, key);
    if (!text)
        return fallback;
    const auto address = ReadDottedDecimal(*text);
    if (!address) {
        throw SettingsError(kSettingsName, settings.KeyLine(section, key),
                            "[" + util::Escaped(section) + "] " + key + " " + util::Quoted(*text) + " is " +
                                kNotDottedDecimal);
    }
    return *address;
}

/// Six bytes of two hexadecimal digits each, separated by ':'.
std::optional<std::array<uint8_t, kEthernetAddressLength>> ParseEthernet(std::string_view text)
{
    std::array<uint8_t, kEthernetAddressLength> bytes{};
    constexpr size_t kDigitsPerByte = 2;
    // Six bytes take 6 * 3 - 1 = 17 characters, as no ':' follows the last. The exact length also
    // keeps the reads in the loop inside the text.
    if (text.size() != kEthernetAddressLength * (kDigitsPerByte + 1) - 1)
        return std::nullopt;
    for (size_t i = 0; i < kEthernetAddressLength; ++i) {
        const char* first = text.data() + i * (kDigitsPerByte + 1);
        const auto [end, error] = std::from_chars(first, first + kDigitsPerByte, bytes[i], 16);
        // from_chars succeeds on a single digit and stops at the character after it, so the test
        // of `end` is what refuses a byte like "5:".
        if (error != std::errc{} || end != first + kDigitsPerByte)
            return std::nullopt;
        if (i + 1 < kEthernetAddressLength && first[kDigitsPerByte] != ':')
            return std::nullopt;
    }
    return bytes;
}

std::vector<NetworkInterface> ConfiguredInterfaces(const Settings& settings)
{
    std::vector<NetworkInterface> interfaces;
    // Two spellings of one index ("interface.2", "interface.02") are one section given twice.
    std::map<uint64_t, std::string> sectionOfIndex;
    std::map<std::string, std::string> sectionOfName;
    for (const std::string& section : settings.Sections()) {
        // "[interface.]" names no interface: it is a section that nothing reads, said as such and ignored.
        if (!section.starts_with(kInterfacePrefix) || section.size() == kInterfacePrefix.size())
            continue;
        const std::string_view number = std::string_view(section).substr(kInterfacePrefix.size());
        const auto index = util::ParseWholeNumber(number, util::NumberForm::digits);
        const auto name = settings.Get(section, "name");
        // The index must fit 16 bits, 1 to 65535, for the cast further down to keep its value, and
        // the name must leave room for its NUL in a buffer of kInterfaceNameLength.
        if (!index || *index == 0 || *index > UINT16_MAX || !name || name->empty() ||
            name->size() >= kInterfaceNameLength) {
            throw SettingsError(kSettingsName, settings.SectionLine(section),
                                "[" + util::Escaped(section) +
                                    "] needs an index from 1 and a name of up to 15 characters");
        }
        // The later of two sections that give one index, or one name, is named: the modules find an interface's
        // address by its name, so two of one name would give one the other's.
        const auto givenAgain = [&](const std::string& earlier, const std::string& what) {
            // Line numbers decide which section is the later one, so the message does not depend
            // on the order in which the loop meets them.
            const bool thisLater = settings.SectionLine(section) > settings.SectionLine(earlier);
            const std::string& later = thisLater ? section : earlier;
            const std::string& before = thisLater ? earlier : section;
            throw SettingsError(kSettingsName, settings.SectionLine(later),
                                "[" + util::Escaped(later) + "] gives the " + what + " of [" + util::Escaped(before) +
                                    "] again");
        };
        // try_emplace leaves an entry that is already there and points to it, so `earlier->second`
        // is the section that took the index first. givenAgain always throws, so nothing after it
        // runs for a duplicate.
        if (const auto [earlier, first] = sectionOfIndex.try_emplace(*index, section); !first)
            givenAgain(earlier->second, "index");
        if (const auto [earlier, first] = sectionOfName.try_emplace(*name, section); !first)
            givenAgain(earlier->second, "name " + util::Quoted(*name));
        // Without its keys an interface gets address 0 and netmask 255.255.255.0. The reference
        // points into the vector and is good only until the next emplace_back, which may move the
        // elements.
        NetworkInterface& interface = interfaces.emplace_back(NetworkInterface{
            static_cast<unsigned short>(*index), *name, AddressSetting(settings, section, "address", 0),
            AddressSetting(settings, section, "netmask", kDefaultNetmask), 0});
        if (const auto text = settings.Get(section, "ethernet")) {
            const auto ethernet = ParseEthernet(*text);
            if (!ethernet) {
                throw SettingsError(kSettingsName, settings.KeyLine(section, "ethernet"),
                                    "[" + util::Escaped(section) + "] ethernet " + util::Quoted(*text) +
                                        " is not six hexadecimal bytes separated by ':'");
            }
            interface.ethernet = *ethernet;
            interface.hasEthernet = true;
        }
    }
    // Order by index makes the result independent of the order of the sections; sysEnetAddrGet
    // counts its units along this order.
    std::ranges::sort(interfaces, {}, &NetworkInterface::index);
    return interfaces;
}

// Gives a copy, because the list it searches is built for this call and gone afterwards. Case
// counts here, unlike in host names: "GEI0" does not find "gei0".
std::optional<NetworkInterface> FindInterface(const char* name)
{
    if (!name)
        return std::nullopt;
    for (const NetworkInterface& candidate : NetworkInterfaces()) {
        if (candidate.name == name)
            return candidate;
    }
    return std::nullopt;
}

/// What keeps a text from being a host name, or nothing.
std::optional<std::string> NotAHostName(std::string_view name)
{
    constexpr size_t kLongestLabel = 63;
    if (!util::IsUtf8(name))
        return "is not UTF-8";
    // A label is the part between two dots, and 63 is the limit that DNS sets. Bytes are counted
    // and not characters, so a letter outside ASCII counts as two or more.
    for (const std::string_view label : util::Split(name, "."))
        if (label.size() > kLongestLabel)
            return "has a label of more than " + std::to_string(kLongestLabel) + " bytes";
    return std::nullopt;
}

// Unlike a bad address, a bad host name does not throw: it is reported and the default takes its
// place, so the calls that need a name go on working.
std::string HostName(const Settings& settings)
{
    std::string name = TextSetting(settings, kNetworkSection, kHostNameKey, kDefaultHostName);
    if (const auto problem = NotAHostName(name)) {
        ReportBadValue(settings, kNetworkSection, kHostNameKey, *problem,
                       std::string(kDefaultHostName) + " is used instead");
        return kDefaultHostName;
    }
    return name;
}

/// Every name with its address, in the order in which names are looked up.
std::vector<std::pair<std::string, uint32_t>> HostTable()
{
    const Settings settings = PlatformSettings();
    std::vector<std::pair<std::string, uint32_t>> table;
    // Both lookups take the first match, so the order is a priority: settings first, then hostAdd,
    // then the controller's own name and "localhost". A line in [hosts] can therefore give
    // "localhost" another address.
    for (const auto& [name, text] : settings.Keys("hosts")) {
        const auto address = ReadDottedDecimal(text);
        if (!address) {
            throw SettingsError(kSettingsName, settings.KeyLine("hosts", name),
                                "[hosts] " + util::Escaped(name) + " " + util::Quoted(text) + " is " +
                                    kNotDottedDecimal);
        }
        table.emplace_back(name, *address);
    }
    {
        // The inner block releases the lock before NetworkInterfaces takes the same one below; a
        // thread that locks a std::mutex twice typically hangs.
        Changes& changes = TheChanges();
        const std::scoped_lock guard(changes.lock);
        table.insert(table.end(), changes.addedHosts.begin(), changes.addedHosts.end());
    }
    const auto interfaces = NetworkInterfaces();
    const auto primary = std::ranges::find(interfaces, kPrimaryInterface, &NetworkInterface::index);
    // Without an interface of index 2 the controller's own name is left out of the table and
    // cannot be looked up.
    if (primary != interfaces.end())
        table.emplace_back(HostName(settings), primary->address);
    table.emplace_back("localhost", kLoopback);
    return table;
}

/// The kernel's calls fail, and log why, where bad settings would make the C++ calls throw.
template <typename Result, typename Call>
Result Guarded(Result failure, Call call)
{
    try {
        return call();
    } catch (const std::exception& error) {
        // Said once, as every reader of the settings says a line: the calls read the file at every call.
        ReportOnce(error.what());
        // Set after the report, since writing the log may change errno.
        errno = EINVAL;
        return failure;
    }
}

// Copies the text with its NUL or nothing at all, never a cut text: with a capacity of 16, 15
// bytes fit and 16 do not.
bool CopyOut(const std::string& text, char* buffer, size_t capacity)
{
    if (!buffer || text.size() >= capacity)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

/// One part of a dotted address in C notation: decimal, 0x hexadecimal or 0 octal.
std::optional<uint32_t> ParsePart(std::string_view part)
{
    int base = 10;
    // The size test keeps a lone "0" decimal. Otherwise the prefix sets the base: "10" is 10,
    // "010" is 8 and "0x10" is 16.
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
    // "0x" with nothing behind it is empty by now and refused. So is "08", where from_chars finds
    // no octal digit, and "1a", where it stops early.
    if (part.empty() || error != std::errc{} || end != part.data() + part.size())
        return std::nullopt;
    return value;
}

} // namespace

// Stores port and address highest byte first, as network structures do, whatever the host's byte
// order: port 502, 0x01F6, becomes the bytes 0x01 and 0xF6.
InetSocketAddress InetSocketAddress::Make(uint32_t address, uint16_t port)
{
    InetSocketAddress socket;
    socket.port[0] = static_cast<uint8_t>(port >> 8);
    socket.port[1] = static_cast<uint8_t>(port);
    for (int byte = 0; byte < 4; ++byte)
        socket.address[byte] = static_cast<uint8_t>(address >> (24 - 8 * byte));
    return socket;
}

uint32_t InetSocketAddress::Address() const
{
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a first byte of
    // 128 or more would be shifted into the sign bit.
    return uint32_t{address[0]} << 24 | uint32_t{address[1]} << 16 | uint32_t{address[2]} << 8 | address[3];
}

uint16_t InetSocketAddress::Port() const
{
    return static_cast<uint16_t>(port[0] << 8 | port[1]);
}

std::vector<NetworkInterface> NetworkInterfaces()
{
    auto interfaces = ConfiguredInterfaces(PlatformSettings());
    if (interfaces.empty())
        interfaces = DefaultInterfaces();
    Changes& changes = TheChanges();
    // Taken only after the settings have been read, so a slow read or an exception does not hold
    // up other users of the changes.
    const std::scoped_lock guard(changes.lock);
    for (NetworkInterface& interface : interfaces) {
        const auto changed = changes.broadcasts.find(interface.name);
        interface.broadcast =
            changed != changes.broadcasts.end() ? changed->second : (interface.address | ~interface.netmask);
    }
    return interfaces;
}

void CheckNetworkSettings()
{
    // Building the table is the check, as it reads the interfaces and the hosts and throws at the
    // first bad entry. The table itself is thrown away.
    HostTable();
}

// Gets or sets the broadcast address of the interface named in the request. The answer comes from
// the lists kept here, and the host's own ioctl is not called.
int ioctl(int descriptor, unsigned long request, void* argument)
{
    return os::Guarded(-1, [&]() -> int {
        auto* interfaceRequest = static_cast<InterfaceRequest*>(argument);
        if (descriptor < 0) {
            errno = EBADF;
            return -1;
        }
        if (!interfaceRequest || (request != kSetBroadcastAddress && request != kGetBroadcastAddress)) {
            errno = EINVAL;
            return -1;
        }
        // A name that fills its field has no NUL at the end, so strnlen keeps the read inside the
        // field.
        const std::string name(interfaceRequest->name, strnlen(interfaceRequest->name, sizeof interfaceRequest->name));
        const auto interface = FindInterface(name.c_str());
        if (!interface) {
            errno = ENXIO;
            return -1;
        }
        if (request == kGetBroadcastAddress) {
            interfaceRequest->address = InetSocketAddress::Make(interface->broadcast);
            return 0;
        }
        if (interfaceRequest->address.family != kAddressFamilyInet) {
            errno = EINVAL;
            return -1;
        }
        Changes& changes = TheChanges();
        const std::scoped_lock guard(changes.lock);
        // Stored by interface name and apart from the settings, so each list that
        // NetworkInterfaces builds from now on carries it. Setting it again replaces the earlier
        // value.
        changes.broadcasts[name] = interfaceRequest->address.Address();
        return 0;
    });
}

int gethostname(char* name, size_t length)
{
    return os::Guarded(-1, [&]() -> int {
        // A null or too short buffer is left untouched and gives ENAMETOOLONG, so a caller never
        // sees a shortened name.
        if (!CopyOut(HostName(PlatformSettings()), name, length)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        return 0;
    });
}

uint32_t inet_addr(const char* text)
{
    if (!text)
        return kNotAnAddress;
    const auto parts = util::Split(text, ".");
    const std::string_view whole(text);
    // Misplaced dots are looked for in the text itself, so the result does not depend on whether
    // Split keeps or drops empty parts.
    if (parts.empty() || parts.size() > 4 || whole.starts_with('.') || whole.ends_with('.') ||
        whole.find("..") != std::string_view::npos)
        return kNotAnAddress;
    uint32_t address = 0;
    for (size_t part = 0; part < parts.size(); ++part) {
        const auto value = ParsePart(parts[part]);
        if (!value)
            return kNotAnAddress;
        // The last part fills the bytes that are left: "10.258" is 10.0.1.2.
        const unsigned bytesLeft = static_cast<unsigned>(4 - part);
        const bool last = part + 1 == parts.size();
        // Needs 64 bits, because a text of one part may use all four bytes and its limit is 2^32.
        // In "10.258" the last part has three bytes left and a limit of 2^24, while a part that is
        // not the last must stay below 256.
        const uint64_t limit = last ? (uint64_t{1} << (8 * bytesLeft)) : 256;
        if (*value >= limit)
            return kNotAnAddress;
        // For "10.258", 10 moves up 24 bits to 0x0A000000 and 258, 0x102, is added as it is, which
        // gives 0x0A000102.
        address |= last ? *value : *value << (8 * (bytesLeft - 1));
    }
    return address;
}

// Stricter than inet_addr: exactly four decimal parts, nothing before or after them. It reads the
// addresses in the settings and consumes `text` from the front as it goes.
std::optional<uint32_t> ReadDottedDecimal(std::string_view text)
{
    constexpr size_t kParts = 4;
    constexpr size_t kMostDigits = 3;
    constexpr uint32_t kLargestPart = 255;
    uint32_t address = 0;
    for (size_t part = 0; part < kParts; ++part) {
        if (part > 0) {
            if (!text.starts_with('.'))
                return std::nullopt;
            text.remove_prefix(1);
        }
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        // A leading zero is refused because inet_addr would read the same part as octal: "010"
        // could mean 10 or 8. A single "0" passes.
        if (digits == 0 || digits > kMostDigits || (digits > 1 && text[0] == '0'))
            return std::nullopt;
        uint32_t value = 0;
        std::from_chars(text.data(), text.data() + digits, value);
        if (value > kLargestPart)
            return std::nullopt;
        address = address << 8 | value;
        text.remove_prefix(digits);
    }
    // Refuses whatever is left after the fourth part, such as a fifth part or a space at the end.
    if (!text.empty())
        return std::nullopt;
    return address;
}

// The text lives in one buffer per thread, so the next call on that thread overwrites it. To use
// two addresses in one expression, copy the first or call inet_ntoa_b with separate buffers.
const char* inet_ntoa(uint32_t address)
{
    thread_local char text[kAddressTextLength];
    inet_ntoa_b(address, text);
    return text;
}

} // namespace os

void inet_ntoa_b(uint32_t address, char* text)
{
    if (!text)
        return;
    const std::string dotted =
        util::Printf("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
    std::memcpy(text, dotted.c_str(), dotted.size() + 1);
}

STATUS ifIndexToIfName(unsigned short index, char* name)
{
    return os::Guarded(ERROR, [&]() -> int {
        for (const os::NetworkInterface& interface : os::NetworkInterfaces()) {
            if (interface.index == index)
                return os::CopyOut(interface.name, name, kInterfaceNameLength) ? OK : ERROR;
        }
        errno = ENXIO;
        return ERROR;
    });
}

STATUS ifAddrGet(const char* interfaceName, char* address)
{
    return os::Guarded(ERROR, [&]() -> int {
        const auto interface = os::FindInterface(interfaceName);
        if (!interface || !address) {
            // An unknown interface is reported ahead of a null buffer, so EINVAL means that the
            // interface exists.
            errno = interface ? EINVAL : ENXIO;
            return ERROR;
        }
        inet_ntoa_b(interface->address, address);
        return OK;
    });
}

STATUS sysEnetAddrGet(int unit, uint8_t* address)
{
    return os::Guarded(ERROR, [&]() -> int {
        int remaining = unit;
        for (const os::NetworkInterface& interface : os::NetworkInterfaces()) {
            // Only interfaces with an Ethernet address count as units, as the || skips the
            // decrement for the others. If lo0 has none while gei0 and gei1 have one, unit 0 is
            // gei0 and unit 1 is gei1.
            if (!interface.hasEthernet || remaining-- > 0)
                continue;
            if (!address) {
                errno = EINVAL;
                return ERROR;
            }
            std::copy(interface.ethernet.begin(), interface.ethernet.end(), address);
            return OK;
        }
        errno = ENXIO;
        return ERROR;
    });
}

int hostGetByName(const char* name)
{
    return os::Guarded(ERROR, [&]() -> int {
        if (name) {
            for (const auto& [known, address] : os::HostTable()) {
                // The address is returned in the bits of an int, so one whose first part is 128 or
                // more comes out negative. Callers must compare with ERROR and not test the sign.
                if (util::EqualsIgnoringCase(known, name))
                    return static_cast<int>(address);
            }
        }
        errno = ENOENT;
        return ERROR;
    });
}

STATUS hostGetByAddr(int address, char* name)
{
    return os::Guarded(ERROR, [&]() -> int {
        for (const auto& [known, knownAddress] : os::HostTable()) {
            // Several names may share one address; the first in the table's order is given. `name`
            // must have room for kHostNameLength bytes.
            if (knownAddress == static_cast<uint32_t>(address))
                return os::CopyOut(known, name, kHostNameLength) ? OK : ERROR;
        }
        errno = ENOENT;
        return ERROR;
    });
}

STATUS hostAdd(const char* name, const char* address)
{
    const uint32_t value = os::inet_addr(address);
    // The length limit lets hostGetByAddr copy the name out again with its NUL. A null address is
    // caught as well, since inet_addr answers kNotAnAddress for it.
    if (!name || !*name || std::strlen(name) >= kHostNameLength || value == os::kNotAnAddress) {
        errno = EINVAL;
        return ERROR;
    }
    os::Changes& changes = os::TheChanges();
    const std::scoped_lock guard(changes.lock);
    // Names are not checked for duplicates: a name added twice keeps both entries, and a lookup by
    // name finds the earlier one.
    changes.addedHosts.emplace_back(name, value);
    return OK;
}

STATUS hostDelete(const char* name, const char* address)
{
    const uint32_t value = os::inet_addr(address);
    os::Changes& changes = os::TheChanges();
    const std::scoped_lock guard(changes.lock);
    // Name and address must both match, and all entries that do are removed. Only hosts from
    // hostAdd are searched, so a name from the settings stays and gives ENOENT.
    const auto erased = std::erase_if(changes.addedHosts, [&](const auto& entry) {
        return name && util::EqualsIgnoringCase(entry.first, name) && entry.second == value;
    });
    if (erased == 0) {
        errno = ENOENT;
        return ERROR;
    }
    return OK;
}
