/*
 * Builds and frees host-entry records, and keeps one lazily created object with the controller's
 * own addresses and names. Construction gathers the interface address, its host-table entry,
 * loopback and the host names. Later queries read these lists under one recursive lock, and name
 * queries also extend them with what the host table answers.
 */
#include "qv/bxl/osdep/HostInfo.h"

#include "platform/os/Network.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qv::bxl::osdep {

namespace {

constexpr uint16_t kLocalInterfaceIndex = 2;
constexpr size_t kHostNameBuffer = 256;
constexpr int kNotResolved = -1;

/// The instance and its lock. The instance goes first at the module's end, under the lock that outlives it.
struct HostInfoState
{
    // Must stay declared before hostInfo_: members are destroyed in reverse order, and the
    // HostInfo destructor still locks this.
    CriticalSection cs_;
    std::unique_ptr<HostInfo> hostInfo_;
};

HostInfoState& State()
{
    static HostInfoState state;
    return state;
}

CriticalSection& Lock()
{
    return State().cs_;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

template <typename T>
bool Contains(const Vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

void CopyStringWithNew(char*& destination, const char* source)
{
    const size_t length = std::strlen(source) + 1;
    destination = new char[length];
    std::memcpy(destination, source, length);
}

// Accepts a partly built record: null members are skipped and each list is freed up to its first
// null pointer. A list without that null end would be read past its end.
void DeleteHostEntry(HostEntryRecord* record) noexcept
{
    if (!record)
        return;
    delete[] record->name;
    if (record->aliases) {
        for (char** alias = record->aliases; *alias; ++alias)
            delete[] * alias;
        delete[] record->aliases;
    }
    if (record->addresses) {
        for (char** address = record->addresses; *address; ++address)
            delete[] * address;
        delete[] record->addresses;
    }
    delete record;
}

HostEntryPtr CreateHostEntry(const char* name, uint32_t address)
{
    // Owned from the start and with all members null, so an allocation that throws further down
    // frees just what exists by then.
    HostEntryPtr record(new HostEntryRecord{});
    CopyStringWithNew(record->name, name ? name : "");
    record->aliases = new char* [1] { nullptr };
    record->addressType = kAddressTypeInet;
    record->addressLength = kAddressLengthInet;
    record->addresses = new char* [2] { nullptr, nullptr };
    record->addresses[0] = new char[kAddressLengthInet];
    std::memcpy(record->addresses[0], &address, kAddressLengthInet);
    return record;
}

HostEntryPtr CopyHostEntry(const HostEntryRecord& source)
{
    HostEntryPtr record(new HostEntryRecord{});
    record->addressType = source.addressType;
    record->addressLength = source.addressLength;
    CopyStringWithNew(record->name, source.name ? source.name : "");

    size_t aliases = 0;
    while (source.aliases && source.aliases[aliases])
        ++aliases;
    // The parentheses set every slot to null. That ends the list and also lets the deleter stop at
    // the right place if a later copy throws.
    record->aliases = new char*[aliases + 1]();
    for (size_t i = 0; i < aliases; ++i)
        CopyStringWithNew(record->aliases[i], source.aliases[i]);

    size_t addresses = 0;
    while (source.addresses && source.addresses[addresses])
        ++addresses;
    record->addresses = new char*[addresses + 1]();
    // A negative length counts as 0. Even then each new char[0] is a non-null pointer, so the
    // copied list keeps its number of entries.
    const size_t length = size_t(std::max(source.addressLength, 0));
    for (size_t i = 0; i < addresses; ++i) {
        record->addresses[i] = new char[length];
        std::memcpy(record->addresses[i], source.addresses[i], length);
    }
    return record;
}

uint32_t HostEntryAddress(const HostEntryRecord& record, size_t index)
{
    uint32_t address = 0;
    // Copied bytewise because the record stores addresses as char arrays. The index must lie
    // before the list's null end; neither it nor addressLength is checked.
    std::memcpy(&address, record.addresses[index], kAddressLengthInet);
    return address;
}

bool GetDomainName(WideString&)
{
    return false;
}

void GetLocalHostName(WideString& name, bool)
{
    if (GetDomainName(name))
        return;
    char interfaceName[kInterfaceNameLength] = {};
    char address[kAddressTextLength] = {};
    // The index is first turned into an interface name, which the address query needs; if either
    // call fails, the name becomes empty.
    if (ifIndexToIfName(kLocalInterfaceIndex, interfaceName) != OK || ifAddrGet(interfaceName, address) != OK) {
        name.clear();
        return;
    }
    name = bxl::AnsiToWide(address);
}

WideString FirstWord(const WideString& text)
{
    // For "  ab cd" this gives "ab". Text of blanks only leaves both pointers at the end, which
    // makes an empty word.
    const char16_t* first = std::find_if_not(text.begin(), text.end(), IsBlank);
    const char16_t* last = std::find_if(first, text.end(), IsBlank);
    return WideString(first, last);
}

void TruncateAtFirstBlank(char* text)
{
    char* at = text;
    while (*at == ' ' || *at == '\t')
        ++at;
    // Also stops at the terminator, so a single word stays whole, and "  ab cd" becomes "  ab".
    while (*at && *at != ' ' && *at != '\t')
        ++at;
    *at = 0;
}

HostInfo* HostInfo::instance(bool collect)
{
    HostInfoState& state = State();
    const std::scoped_lock guard(state.cs_);
    // The constructor runs under the lock, so concurrent first callers get the same object. If it
    // throws, the pointer stays null and the next call tries again. The state keeps ownership, so
    // callers must not delete the result.
    if (!state.hostInfo_)
        state.hostInfo_.reset(new HostInfo(collect));
    return state.hostInfo_.get();
}

HostInfo::HostInfo(bool collect) : m_collect(collect)
{
    if (m_collect)
        Collect();
}

HostInfo::~HostInfo()
{
    {
        const std::scoped_lock guard(Lock());
        m_addresses.clear();
        m_names.clear();
        m_nonLocalNames.clear();
        m_hostEntry.reset();
    }
    m_socketInit.reset();
}

// The order of insertion matters: getPrimaryAddress answers the first address, so the resolved one
// has to go in before loopback.
void HostInfo::Collect()
{
    const uint32_t loopback = os::inet_addr("127.0.0.1");
    WideString hostName;
    GetLocalHostName(hostName, true);
    m_socketInit = std::make_unique<SocketInit>();

    const NarrowString narrowName = bxl::WideToAnsi(hostName);
    const int resolved = hostGetByName(narrowName.c_str());
    if (resolved != kNotResolved) {
        const HostEntryPtr record = CreateHostEntry(narrowName.c_str(), uint32_t(resolved));
        for (size_t i = 0; record->addresses[i]; ++i)
            m_addresses.push_back(HostEntryAddress(*record, i));
        for (size_t i = 0; record->aliases[i]; ++i)
            m_names.push_back(bxl::AnsiToWide(record->aliases[i]));
        m_hostEntry = CopyHostEntry(*record);
    } else {
        // A failed lookup still leaves a record, the name paired with loopback, so getHostEntry is
        // not null after a collection.
        m_hostEntry = CreateHostEntry(narrowName.c_str(), loopback);
    }
    // The host table may itself have answered loopback; the test keeps it from being listed twice.
    if (!Contains(m_addresses, loopback))
        m_addresses.push_back(loopback);
    AddName(WideString(u"localhost"));

    WideString domainName;
    if (GetDomainName(domainName))
        AddName(domainName);

    char buffer[kHostNameBuffer] = {};
    if (os::gethostname(buffer, sizeof buffer) == 0)
        AddName(bxl::AnsiToWide(buffer));
}

void HostInfo::AddName(const WideString& name)
{
    if (!Contains(m_names, name))
        m_names.push_back(name);
}

bool HostInfo::hasAddress(uint32_t address)
{
    // isLocalName calls this while already holding the lock, which therefore has to be recursive.
    const std::scoped_lock guard(Lock());
    return Contains(m_addresses, address);
}

// Tries the remembered names first and asks the host table only for new ones, holding the lock
// throughout, so other queries wait for that lookup. A failed lookup is remembered as not local
// too, and a later change to the host table goes unnoticed until newer names push that entry out.
bool HostInfo::isLocalName(const WideString& name)
{
    const std::scoped_lock guard(Lock());
    if (Contains(m_names, name))
        return true;
    if (std::find(m_nonLocalNames.begin(), m_nonLocalNames.end(), name) != m_nonLocalNames.end())
        return false;

    bool local = false;
    if (m_collect) {
        const NarrowString narrowName = bxl::WideToAnsi(name);
        const int resolved = hostGetByName(narrowName.c_str());
        if (resolved != kNotResolved) {
            const HostEntryPtr record = CreateHostEntry(narrowName.c_str(), uint32_t(resolved));
            for (size_t i = 0; record->addresses[i] && !local; ++i)
                local = hasAddress(HostEntryAddress(*record, i));
        }
    }
    if (local) {
        m_names.push_back(name);
    } else {
        // Dropping the oldest before adding keeps the list at 50 at most: the 51st name displaces
        // the first.
        if (m_nonLocalNames.size() >= kNonLocalNamesKept)
            m_nonLocalNames.pop_front();
        m_nonLocalNames.push_back(name);
    }
    return local;
}

const HostEntryRecord* HostInfo::getHostEntry()
{
    const std::scoped_lock guard(Lock());
    // The pointer outlives the lock, which works because the record is set only during
    // construction and freed with the instance.
    return m_hostEntry.get();
}

uint32_t HostInfo::getPrimaryAddress()
{
    const std::scoped_lock guard(Lock());
    return m_addresses.empty() ? 0 : m_addresses.front();
}

Vector<uint32_t> HostInfo::addresses()
{
    const std::scoped_lock guard(Lock());
    return m_addresses;
}

Vector<WideString> HostInfo::names()
{
    const std::scoped_lock guard(Lock());
    return m_names;
}

} // namespace qv::bxl::osdep
