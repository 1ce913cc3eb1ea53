// The host evaluation of an access-control list, in three steps of falling precision: machines named exactly, then
// addresses and address patterns, then names and name patterns found through a reverse lookup.
#include "qv/security/ACL.h"

#include "platform/os/Network.h"
#include "qv/bxl/SarvoURLParse.h"
#include "qv/bxl/osdep/HostLookup.h"

#include <algorithm>
#include <string_view>

namespace qv::security {

namespace {

using bxl::WideString;

constexpr char16_t kWildcard = u'*';
constexpr char16_t kDot = u'.';
constexpr uint32_t kNotAnAddress = 0xFFFFFFFFu;
constexpr uint32_t kMaxGroupValue = 255;
constexpr uint32_t kMaxGroupDigits = 3;
// At most three numbers may precede the asterisk, since a fourth would make a full address.
constexpr uint32_t kMaxPatternGroups = 3;
/// The specificity of an exact match, above that of any pattern.
constexpr uint32_t kExact = 0x7FFFFFFF;

/// The characters that a machine name of a URL may not hold; the full stop is allowed after the first character.
bool IsBadMachineCharacter(char16_t c)
{
    return std::u16string_view(bxl::surlparse::PathSeparator<char16_t>::badMachine_).find(c) !=
           std::u16string_view::npos;
}

// Counts full stops: "*" gives 0, "10.*" gives 1, and "10.1.*" or "*.example.com" gives 2.
uint32_t Specificity(const WideString& pattern)
{
    return uint32_t(std::count(pattern.begin(), pattern.end(), kDot));
}

/// A machine name after its first character: no bad character but the full stop, no two full stops together, and
/// no full stop at the end.
bool IsMachineNameTail(std::u16string_view tail)
{
    for (size_t i = 0; i < tail.size(); ++i) {
        const char16_t c = tail[i];
        if (c == kDot) {
            if (i + 1 == tail.size() || tail[i + 1] == kDot)
                return false;
        } else if (IsBadMachineCharacter(c)) {
            return false;
        }
    }
    return true;
}

/// The pattern steps: the most specific match replaces, equally specific ones merge.
void ApplyPattern(uint32_t specificity, const AccessRights& rights, uint32_t& best, AccessRights& result)
{
    // With best starting at 0, a lone "*" merges its rights but leaves best at 0. The caller thus
    // can tell it from a narrower match, and any pattern with a full stop replaces it.
    if (best < specificity) {
        best = specificity;
        result = rights;
    } else if (best == specificity) {
        result.merge(rights);
    }
}

void ApplyExact(const AccessRights& rights, uint32_t& best, AccessRights& result)
{
    // The first exact match discards what patterns gave; further exact matches merge with it.
    if (best != kExact) {
        result = rights;
        best = kExact;
    } else {
        result.merge(rights);
    }
}

} // namespace

bool ACL::containsWildcard(const WideString& text)
{
    return text.find(kWildcard) != WideString::npos;
}

bool ACL::isValidIPAddress(const WideString& text)
{
    const uint32_t address = os::inet_addr(bxl::WideToAnsi(text).c_str());
    return address != kNotAnAddress && address != 0;
}

bool ACL::isIPPattern(const WideString& text)
{
    const std::u16string_view view = text.view();
    if (view == u"*")
        return true;
    size_t at = 0;
    for (uint32_t group = 0; group < kMaxPatternGroups; ++group) {
        uint32_t digits = 0;
        uint32_t value = 0;
        // Reads one digit more than allowed, so that an overlong group is noticed below while the
        // value stays far from overflow.
        while (at < view.size() && view[at] >= u'0' && view[at] <= u'9' && digits < kMaxGroupDigits + 1) {
            value = value * 10 + uint32_t(view[at] - u'0');
            ++digits;
            ++at;
        }
        if (digits == 0 || digits > kMaxGroupDigits || value > kMaxGroupValue || at >= view.size() || view[at] != kDot)
            return false;
        ++at;
        if (at + 1 == view.size() && view[at] == kWildcard)
            return true;
    }
    return false;
}

bool ACL::isHostPattern(const WideString& text)
{
    const std::u16string_view view = text.view();
    // The only asterisk must come first. After it either nothing follows or a full stop and a
    // name, as in "*.example.com"; "*example.com" is refused.
    if (view.empty() || view.front() != kWildcard || std::count(view.begin(), view.end(), kWildcard) != 1)
        return false;
    if (view.size() == 1)
        return true;
    return view.size() > 2 && view[1] == kDot && view[2] != kDot && IsMachineNameTail(view.substr(2));
}

bool ACL::isValidHostName(const WideString& text)
{
    const std::u16string_view view = text.view();
    return !view.empty() && !IsBadMachineCharacter(view.front()) && IsMachineNameTail(view.substr(1));
}

bool ACL::matchesIPPattern(const WideString& pattern, const WideString& addressText)
{
    if (pattern.view() == u"*")
        return true;
    const std::u16string_view prefix = pattern.view().substr(0, pattern.size() - 1);
    return addressText.view().starts_with(prefix);
}

bool ACL::matchesHostPattern(const WideString& pattern, const WideString& hostName)
{
    if (pattern.view() == u"*")
        return true;
    // The full stop stays in the suffix: "*.example.com" matches "a.example.com" but not
    // "example.com" itself.
    return hostName.view().ends_with(pattern.view().substr(1));
}

AccessRights ACL::getHostAccess(uint32_t address) const
{
    try {
        // Machines named exactly override every pattern.
        const bool local = bxl::osdep::IsLocalAddress(address);
        AccessRights exact;
        bool matched = false;
        for (const HostEntry& entry : m_hosts) {
            if (containsWildcard(entry.getHost()))
                continue;
            uint32_t resolved = 0;
            try {
                resolved = bxl::osdep::GetRemoteHostAddress(entry.getHost());
            } catch (const bxl::osdep::NotResolvedException&) {
                // Under this setting one name that does not resolve denies access through the
                // outer handler, even if another entry has already matched. Otherwise the entry is
                // passed over.
                if (m_denyOnUnresolvedHost)
                    throw;
                continue;
            }
            // A client on this computer also matches an entry that names this computer, even if
            // that name resolves to another of its addresses.
            if (resolved == address || (local && bxl::osdep::IsLocalHost(entry.getHost()))) {
                exact.merge(entry.getRights());
                matched = true;
            }
        }
        if (matched)
            return exact;

        uint32_t best = 0;
        bool names = false;
        AccessRights byAddress;
        const WideString addressText = bxl::AnsiToWide(os::inet_ntoa(address));
        for (const HostEntry& entry : m_hosts) {
            const WideString& host = entry.getHost();
            if (isIPPattern(host)) {
                if (best != kExact && matchesIPPattern(host, addressText))
                    ApplyPattern(Specificity(host), entry.getRights(), best, byAddress);
            } else {
                // Notes whether an entry needs a host name at all, so that the reverse lookup can
                // be left out when none does.
                names = names || !isValidIPAddress(host);
                if (host == addressText)
                    ApplyExact(entry.getRights(), best, byAddress);
            }
        }
        // A match narrower than "*" settles the result here. With best at 0, byAddress holds the
        // rights of "*" entries, or none, and serves as the fallback for the name step.
        if (!names || best != 0)
            return byAddress;

        AccessRights byName;
        uint32_t bestName = 0;
        WideString clientName;
        try {
            clientName = bxl::AnsiToWide(bxl::osdep::GetRemoteHostName(address, true));
        } catch (const bxl::osdep::NotResolvedException&) {
            // Without a client name the name entries cannot be tested, so the choice is between
            // denying and the fallback from the address step.
            if (m_denyOnUnresolvedHost)
                throw;
            return byAddress;
        }
        for (const HostEntry& entry : m_hosts) {
            const WideString& host = entry.getHost();
            if (isHostPattern(host)) {
                if (bestName != kExact && matchesHostPattern(host, clientName))
                    ApplyPattern(Specificity(host), entry.getRights(), bestName, byName);
            } else if (host == clientName) {
                ApplyExact(entry.getRights(), bestName, byName);
            }
        }
        // A lone "*" is also a host pattern but leaves bestName at 0. Its rights are already in
        // byAddress, so only an exact name or a narrower pattern takes precedence.
        return bestName != 0 ? byName : byAddress;
    } catch (const bxl::osdep::NotResolvedException&) {
        return AccessRights::noAccess;
    }
}

} // namespace qv::security
