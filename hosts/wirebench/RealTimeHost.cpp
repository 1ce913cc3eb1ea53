#include "hosts/wirebench/RealTimeHost.h"

#include "platform/os/PlatformSettings.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

/// A handle points to the first word of its block record; the word holds the block's address.
struct HandleBlock
{
    void* pointer = nullptr;
    size_t size = 0;
};

struct Handles
{
    std::mutex lock;
    std::set<UHandle> live;
};

Handles& TheHandles()
{
    static auto* handles = new Handles;
    return *handles;
}

HandleBlock* BlockOf(UHandle handle)
{
    return reinterpret_cast<HandleBlock*>(handle);
}

bool IsLive(Handles& handles, UHandle handle)
{
    return handles.live.count(handle) != 0;
}

/// Gives a live handle a block of `size` bytes, keeping the bytes that fit; new bytes are 0.
bool ResizeBlock(HandleBlock& block, size_t size)
{
    void* grown = std::realloc(block.pointer, size == 0 ? 1 : size);
    if (grown == nullptr)
        return false;
    if (size > block.size)
        std::memset(static_cast<uint8_t*>(grown) + block.size, 0, size - block.size);
    block.pointer = grown;
    block.size = size;
    return true;
}

size_t ElementSize(int32_t type)
{
    switch (type) {
    case kWBTypeI8:
    case kWBTypeU8: return 1;
    case kWBTypeI16:
    case kWBTypeU16: return 2;
    case kWBTypeI32:
    case kWBTypeU32:
    case kWBTypeSingle: return 4;
    case kWBTypeI64:
    case kWBTypeU64:
    case kWBTypeDouble: return 8;
    default: return 0;
    }
}

struct OccurrenceState
{
    uint64_t count = 0;
};

struct Occurrences
{
    std::mutex lock;
    std::condition_variable fired;
    uint32_t next = 1;
    std::map<uint32_t, OccurrenceState> live;
};

Occurrences& TheOccurrences()
{
    static auto* occurrences = new Occurrences;
    return *occurrences;
}

struct Registration
{
    WBCleanupProc proc;
    uintptr_t data;
    /// Set for a registration that lasts one blocking call of this thread.
    std::thread::id duringCallOf;
};

struct Clients
{
    std::mutex lock;
    std::map<uint32_t, std::vector<Registration>> registrations;
};

Clients& TheClients()
{
    static auto* clients = new Clients;
    return *clients;
}

thread_local uint32_t currentClient = 0;

} // namespace

extern "C" {

UHandle DSNewHandle(size_t size)
{
    auto* block = new (std::nothrow) HandleBlock;
    if (block == nullptr)
        return nullptr;
    if (!ResizeBlock(*block, size)) {
        delete block;
        return nullptr;
    }
    auto handle = reinterpret_cast<UHandle>(block);
    auto& handles = TheHandles();
    std::lock_guard guard(handles.lock);
    handles.live.insert(handle);
    return handle;
}

int32_t DSDisposeHandle(UHandle handle)
{
    auto& handles = TheHandles();
    {
        std::lock_guard guard(handles.lock);
        if (!IsLive(handles, handle))
            return kWBBadArgument;
        handles.live.erase(handle);
    }
    HandleBlock* block = BlockOf(handle);
    std::free(block->pointer);
    delete block;
    return kWBNoError;
}

size_t DSGetHandleSize(UHandle handle)
{
    auto& handles = TheHandles();
    std::lock_guard guard(handles.lock);
    return IsLive(handles, handle) ? BlockOf(handle)->size : 0;
}

int32_t NumericArrayResize(int32_t type, int32_t dimensions, UHandle* handle, size_t count)
{
    const size_t element = ElementSize(type);
    if (handle == nullptr || element == 0 || dimensions < 1)
        return kWBBadArgument;
    const size_t header = sizeof(int32_t) * static_cast<size_t>(dimensions);
    if (count > (SIZE_MAX - header) / element)
        return kWBOutOfMemory;
    const size_t size = header + count * element;
    if (*handle == nullptr) {
        *handle = DSNewHandle(size);
        return *handle == nullptr ? kWBOutOfMemory : kWBNoError;
    }
    auto& handles = TheHandles();
    std::lock_guard guard(handles.lock);
    if (!IsLive(handles, *handle))
        return kWBBadArgument;
    return ResizeBlock(*BlockOf(*handle), size) ? kWBNoError : kWBOutOfMemory;
}

int32_t Occur(uint32_t occurrence)
{
    auto& occurrences = TheOccurrences();
    std::lock_guard guard(occurrences.lock);
    const auto found = occurrences.live.find(occurrence);
    if (found == occurrences.live.end())
        return kWBNotFound;
    ++found->second.count;
    occurrences.fired.notify_all();
    return kWBNoError;
}

int32_t RTSetCleanupProc(WBCleanupProc proc, uintptr_t data, int32_t mode)
{
    auto& clients = TheClients();
    std::lock_guard guard(clients.lock);
    auto& mine = clients.registrations[currentClient];
    const std::thread::id self = std::this_thread::get_id();
    switch (mode) {
    case kWBCleanupOnStop:
        if (proc == nullptr)
            return kWBBadArgument;
        mine.push_back({proc, data, {}});
        return kWBNoError;
    case kWBCleanupDuringCall:
        if (proc != nullptr) {
            mine.push_back({proc, data, self});
            return kWBNoError;
        }
        for (auto it = mine.rbegin(); it != mine.rend(); ++it) {
            if (it->duringCallOf == self) {
                mine.erase(std::next(it).base());
                return kWBNoError;
            }
        }
        return kWBNotFound;
    case kWBCleanupRemove:
        // A program may remove what it registered from any of its threads, and the engine's own clean-up may
        // remove a registration of a program that is stopping.
        for (auto& [client, registrations] : clients.registrations) {
            for (auto it = registrations.begin(); it != registrations.end(); ++it) {
                if (it->proc == proc && it->data == data && it->duringCallOf == std::thread::id{}) {
                    registrations.erase(it);
                    return kWBNoError;
                }
            }
        }
        return kWBNotFound;
    default: return kWBBadArgument;
    }
}

int32_t TargetClassName(const void*, UHandle* name)
{
    if (name == nullptr)
        return kWBBadArgument;
    std::string text = wirebench::kDefaultTargetClass;
    try {
        text = os::TextSetting(os::PlatformSettings(), "wirebench", "target_class", wirebench::kDefaultTargetClass);
    } catch (const std::exception&) {
        // A malformed settings file leaves the default: the target still has a class.
    }
    UHandle made = wirebench::NewStringHandle(text);
    if (made == nullptr)
        return kWBOutOfMemory;
    *name = made;
    return kWBNoError;
}

} // extern "C"

namespace wirebench {

uint32_t NewOccurrence()
{
    auto& occurrences = TheOccurrences();
    std::lock_guard guard(occurrences.lock);
    while (occurrences.next == 0 || occurrences.live.count(occurrences.next) != 0)
        ++occurrences.next;
    const uint32_t made = occurrences.next++;
    occurrences.live[made] = {};
    return made;
}

void DisposeOccurrence(uint32_t occurrence)
{
    auto& occurrences = TheOccurrences();
    std::lock_guard guard(occurrences.lock);
    occurrences.live.erase(occurrence);
    occurrences.fired.notify_all();
}

uint64_t OccurrenceCount(uint32_t occurrence)
{
    auto& occurrences = TheOccurrences();
    std::lock_guard guard(occurrences.lock);
    const auto found = occurrences.live.find(occurrence);
    return found == occurrences.live.end() ? 0 : found->second.count;
}

bool WaitOnOccurrence(uint32_t occurrence, uint64_t seen, uint32_t timeoutMs)
{
    auto& occurrences = TheOccurrences();
    std::unique_lock guard(occurrences.lock);
    return occurrences.fired.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        const auto found = occurrences.live.find(occurrence);
        return found == occurrences.live.end() || found->second.count > seen;
    }) && occurrences.live.count(occurrence) != 0;
}

uint32_t CurrentClient()
{
    return currentClient;
}

ClientScope::ClientScope(uint32_t client) : m_previous(currentClient)
{
    currentClient = client;
}

ClientScope::~ClientScope()
{
    currentClient = m_previous;
}

uint32_t StopClient(uint32_t client)
{
    std::vector<Registration> due;
    {
        auto& clients = TheClients();
        std::lock_guard guard(clients.lock);
        const auto found = clients.registrations.find(client);
        if (found == clients.registrations.end())
            return 0;
        due.swap(found->second);
        clients.registrations.erase(found);
    }
    // Outside the lock: a procedure may remove or make registrations of its own.
    ClientScope scope(client);
    for (auto it = due.rbegin(); it != due.rend(); ++it)
        it->proc(it->data);
    return static_cast<uint32_t>(due.size());
}

uint32_t CleanupCount(uint32_t client)
{
    auto& clients = TheClients();
    std::lock_guard guard(clients.lock);
    const auto found = clients.registrations.find(client);
    return found == clients.registrations.end() ? 0 : static_cast<uint32_t>(found->second.size());
}

std::string HandleText(UHandle handle)
{
    auto& handles = TheHandles();
    std::lock_guard guard(handles.lock);
    if (handle == nullptr || !IsLive(handles, handle))
        return {};
    const HandleBlock& block = *BlockOf(handle);
    if (block.size < sizeof(int32_t))
        return {};
    int32_t length = 0;
    std::memcpy(&length, block.pointer, sizeof length);
    const size_t available = block.size - sizeof length;
    const size_t used = length < 0 ? 0 : std::min(static_cast<size_t>(length), available);
    return std::string(static_cast<const char*>(block.pointer) + sizeof length, used);
}

UHandle NewStringHandle(const std::string& text)
{
    const auto length = static_cast<int32_t>(text.size());
    UHandle handle = DSNewHandle(sizeof length + text.size());
    if (handle == nullptr)
        return nullptr;
    std::memcpy(*handle, &length, sizeof length);
    std::memcpy(static_cast<char*>(*handle) + sizeof length, text.data(), text.size());
    return handle;
}

} // namespace wirebench
