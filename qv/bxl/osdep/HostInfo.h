// The names and IPv4 addresses under which this controller is reached, collected once per module, and the
// host-entry records it keeps of them.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/Vector.h"
#include "qv/bxl/osdep/RecursiveMutex.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace qv::bxl::osdep {

/// The platform's host-entry layout. Every text, array and address is an array of its own, and each array of
/// pointers ends with a null one. Addresses are numbers in host order.
struct HostEntryRecord
{
    char* name = nullptr;
    char** aliases = nullptr;
    int32_t addressType = 0;
    int32_t addressLength = 0;
    char** addresses = nullptr;
};

inline constexpr int32_t kAddressTypeInet = 2;
inline constexpr int32_t kAddressLengthInet = 4;

void DeleteHostEntry(HostEntryRecord* record) noexcept;

struct HostEntryDeleter
{
    void operator()(HostEntryRecord* record) const noexcept { DeleteHostEntry(record); }
};
using HostEntryPtr = std::unique_ptr<HostEntryRecord, HostEntryDeleter>;

/// Allocates strlen + 1 bytes and copies the text with its terminator.
void CopyStringWithNew(char*& destination, const char* source);
/// A record of the name with no alias and the one address.
HostEntryPtr CreateHostEntry(const char* name, uint32_t address);
HostEntryPtr CopyHostEntry(const HostEntryRecord& record);
/// The address at `index` of the record's list.
uint32_t HostEntryAddress(const HostEntryRecord& record, size_t index);

/// Sockets need no start-up on this platform; the object marks the span in which they are used.
class SocketInit : private Noncopyable
{
public:
    SocketInit() = default;
    virtual ~SocketInit() = default;
};

/// On this platform never a name: false, and the text is left alone.
bool GetDomainName(WideString& name);
/// The local host's name is the dotted address of network interface 2, or empty when that interface has no name or
/// no address. `fullyQualified` makes no difference here.
void GetLocalHostName(WideString& name, bool fullyQualified);

/// The first word, without the blanks (spaces and tabs) before it.
WideString FirstWord(const WideString& text);
/// Ends the text after its first word; the blanks before it stay.
void TruncateAtFirstBlank(char* text);

/// One per module. Every read and change of its lists happens under one recursive lock.
class HostInfo : private Noncopyable
{
public:
    /// No more than this many names are remembered as not local; the oldest goes first.
    static constexpr size_t kNonLocalNamesKept = 50;

    /// Created on the first call, with that call's `collect`.
    static HostInfo* instance(bool collect);

    virtual ~HostInfo();

    bool hasAddress(uint32_t address);
    /// Compares without regard to case; a name not known either way is looked up in the host table and kept as
    /// local or not local.
    bool isLocalName(const WideString& name);
    /// Null when nothing was collected.
    const HostEntryRecord* getHostEntry();
    /// 0 when nothing was collected.
    uint32_t getPrimaryAddress();

    /// Copies, for inspection.
    Vector<uint32_t> addresses();
    Vector<WideString> names();

private:
    explicit HostInfo(bool collect);
    void Collect();
    void AddName(const WideString& name);

    Vector<uint32_t> m_addresses;
    Vector<WideString> m_names;
    std::deque<WideString> m_nonLocalNames;
    HostEntryPtr m_hostEntry;
    bool m_collect;
    std::unique_ptr<SocketInit> m_socketInit;
};

} // namespace qv::bxl::osdep
