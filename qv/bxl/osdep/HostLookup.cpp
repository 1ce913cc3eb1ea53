/*
 * Resolves remote hosts by name or address and decides which of them are this controller. Texts
 * are tried as numeric addresses first, then matched against the HostInfo singleton, and only then
 * looked up in the platform's host table. A failed lookup raises NotResolvedException, while the
 * local tests answer false.
 */
#include "qv/bxl/osdep/HostLookup.h"

#include "platform/os/Clock.h"
#include "platform/os/Network.h"
#include "platform/os/Task.h"
#include "qv/bxl/osdep/HostInfo.h"

#include <algorithm>
#include <limits>

namespace qv::bxl::osdep {

namespace {

constexpr uint32_t kNotAnAddress = 0xFFFFFFFFu;
constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint32_t kLastLoopback = 0x7FFFFFFEu;
constexpr int kNotResolved = -1;
constexpr uint32_t kMillisecondsPerSecond = 1000;

constexpr const char* kAddressSource = "qv/bxl/osdep/GetRemoteHostAddress";
constexpr uint32_t kAddressLine = 62;
constexpr const char* kNameSource = "qv/bxl/osdep/GetRemoteHostName";
constexpr uint32_t kNameLine = 59;

bool IsAddress(uint32_t parsed)
{
    // Zero is refused as well, so text that parses to it is handled as a name.
    return parsed != kNotAnAddress && parsed != 0;
}

bool UsableLength(uint32_t length)
{
    return length > 0 && length <= kMaxHostTextLength;
}

} // namespace

NotResolvedException::~NotResolvedException() = default;

const char* NotResolvedException::what() const noexcept
{
    return "Not able to resolve the network name or address";
}

uint32_t GetRemoteHostAddress(const WideString& host)
{
    const uint32_t parsed = os::inet_addr(bxl::WideToAnsi(host).c_str());
    if (IsAddress(parsed))
        return parsed;
    // Any name of this controller gives loopback, not the interface address. The test may consult
    // the host table itself, so a table name that maps to a local address ends here too.
    if (IsLocalHost(host))
        return kLoopback;
    const int resolved = hostGetByName(bxl::WideToAnsi(host).c_str());
    if (resolved == kNotResolved)
        throw NotResolvedException(kAddressSource, kAddressLine);
    return uint32_t(resolved);
}

NarrowString GetRemoteHostName(uint32_t address, bool fullyQualified)
{
    if (IsLocalAddress(address)) {
        WideString name;
        // Can yield an empty name without raising, when the interface has no address.
        GetLocalHostName(name, fullyQualified);
        return bxl::WideToAnsi(name);
    }
    char name[kHostNameLength] = {};
    if (hostGetByAddr(int(address), name) == kNotResolved)
        throw NotResolvedException(kNameSource, kNameLine);
    return NarrowString(name);
}

NarrowString GetRemoteHostName(const NarrowString& address, bool fullyQualified)
{
    if (!UsableLength(address.size()))
        throw NotResolvedException(kNameSource, kNameLine);
    const uint32_t parsed = os::inet_addr(address.c_str());
    // Zero passes this test; the overload below treats it as not local and asks the host table.
    if (parsed == kNotAnAddress)
        throw NotResolvedException(kNameSource, kNameLine);
    return GetRemoteHostName(parsed, fullyQualified);
}

bool IsLocalAddress(uint32_t address)
{
    if (address == 0)
        return false;
    if (address >= kLoopback && address <= kLastLoopback)
        return true;
    // The first use creates the singleton and collects; the zero and loopback tests above answer
    // without it.
    return HostInfo::instance(true)->hasAddress(address);
}

bool IsLocalHost(const WideString& host)
{
    if (!UsableLength(host.size()))
        return false;
    const uint32_t parsed = os::inet_addr(bxl::WideToAnsi(host).c_str());
    if (IsAddress(parsed))
        return IsLocalAddress(parsed);
    return HostInfo::instance(true)->isLocalName(host);
}

void SleepMilliseconds(uint32_t ms)
{
    // In 64 bits, so that long sleeps do not wrap and end early.
    const uint64_t ticks = uint64_t(uint32_t(sysClkRateGet())) * ms / kMillisecondsPerSecond;
    // Without the cap, a large count would turn negative as an int: 3000000000 ms at 1000 ticks
    // per second is cut to 2147483647 ticks. Part ticks are dropped, so 10 ms at 60 ticks per
    // second is a delay of 0.
    taskDelay(int(std::min<uint64_t>(ticks, std::numeric_limits<int>::max())));
}

} // namespace qv::bxl::osdep
