// The registry of boards by public id: the live and dead maps, the board-class table, opening, resolving, closing and
// the release that destroys a retired board.
#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include "vexa/shared/KPAtomic.h"

#include "platform/os/TestPoint.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace {

struct RegistryEntry
{
    PublicId id;
    VEXABoard* board;
};

struct BoardClassRow
{
    uint32_t interfaceType;
    BoardCreateFunction create;
};

// Filled by the static registrations of the board classes; constant-initialised, so their order does not matter.
constexpr uint32_t kMaxBoardClasses = 4;
constinit BoardClassRow creationTable[kMaxBoardClasses] = {};
constinit uint32_t creationTableSize = 0;

/// The maps of boards by public id, the lock over them and the destructions in progress; built by the module's
/// start-up, used by its detach, and destroyed after its unload.
struct BoardMaps
{
    /// Boards that can be found and opened.
    std::vector<RegistryEntry> livePublicIdMap;
    /// Boards closed while still referenced, until their last reference goes or an open revives them.
    std::vector<RegistryEntry> deadPublicIdMap;
    /// Guards both maps, each board's dead flag, the moves between the maps and the count below. Never held while
    /// waiting for a hold.
    std::recursive_mutex mapMutex;
    /// Boards that have left both maps and are being destroyed; each still holds its device until its destructor has
    /// given it back.
    uint32_t boardsBeingDestroyed = 0;
    /// Told, under no lock, whenever a board's destruction has ended.
    std::condition_variable_any boardDestroyed;
};

constinit ModuleWide<BoardMaps> registry{"board registry"};

std::vector<RegistryEntry>& livePublicIdMap()
{
    return registry->livePublicIdMap;
}

std::vector<RegistryEntry>& deadPublicIdMap()
{
    return registry->deadPublicIdMap;
}

std::recursive_mutex& mapMutex()
{
    return registry->mapMutex;
}

std::condition_variable_any& BoardDestroyed()
{
    return registry->boardDestroyed;
}

bool RemoveEntry(std::vector<RegistryEntry>& map, const VEXABoard* board)
{
    const auto found =
        std::find_if(map.begin(), map.end(), [board](const RegistryEntry& e) { return e.board == board; });
    if (found == map.end())
        return false;
    map.erase(found);
    return true;
}

bool StringsAreEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*a)));
        const auto y = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*b)));
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

} // namespace

void VEXABoard::BuildRegistry()
{
    registry.Build();
}

void VEXABoard::DestroyRegistry()
{
    registry.Destroy();
}

uint32_t (*VEXABoard::interfaceFileSerialNumber)(const char* name, int32_t& status) = nullptr;

// References ----------------------------------------------------------------------------------------------------

ScopedBoardReference::ScopedBoardReference(const ScopedBoardReference& other)
    : m_board(other.m_board), m_unit(other.m_unit)
{
    if (m_board != nullptr)
        VEXABoard::AddRef(m_board, false);
}

ScopedBoardReference::ScopedBoardReference(ScopedBoardReference&& other) noexcept
    : m_board(other.m_board), m_unit(other.m_unit)
{
    other.m_board = nullptr;
}

ScopedBoardReference& ScopedBoardReference::operator=(ScopedBoardReference&& other) noexcept
{
    if (this != &other) {
        if (m_board != nullptr)
            VEXABoard::Release(m_board);
        m_board = other.m_board;
        m_unit = other.m_unit;
        other.m_board = nullptr;
    }
    return *this;
}

ScopedBoardReference::~ScopedBoardReference()
{
    if (m_board != nullptr)
        VEXABoard::Release(m_board);
}

VEXAAcqUnit* ScopedBoardReference::GetAcqUnit() const
{
    return m_board == nullptr ? nullptr : m_board->GetAcqUnit(m_unit);
}

void VEXABoard::AddRef(VEXABoard* board, bool)
{
    kpAtomicAdd(&board->m_referenceCount, 1);
    board->m_accessManager.Acquire();
}

uint32_t VEXABoard::GetReferenceCount() const
{
    return std::atomic_ref(const_cast<uint32_t&>(m_referenceCount)).load();
}

void VEXABoard::Release(VEXABoard* board)
{
    board->m_accessManager.Release();
    std::unique_lock lock(mapMutex());
    // The last decrement, the dead-flag test and the decision to destroy are one step under mapMutex, so no other
    // thread can close and destroy the board between them.
    while (kpAtomicAdd(&board->m_referenceCount, 0) == 1 && kpAtomicExchange(&board->m_closing, 0) != 0) {
        // Closed units are torn down under an access hold, which is never waited for under mapMutex. The reference
        // that this release still owns keeps the board alive meanwhile.
        lock.unlock();
        board->m_accessManager.Acquire();
        board->TearDownClosingUnits();
        board->m_accessManager.Release();
        lock.lock();
    }
    if (kpAtomicAdd(&board->m_referenceCount, -1) != 0 || board->m_dead == 0)
        return;
    RemoveEntry(deadPublicIdMap(), board);
    board->m_dead = 0;
    ++registry->boardsBeingDestroyed;
    lock.unlock();
    Destroy(board);
    lock.lock();
    --registry->boardsBeingDestroyed;
    lock.unlock();
    BoardDestroyed().notify_all();
}

void VEXABoard::TearDownClosingUnits()
{
    std::vector<VEXAAcqUnit*> closing;
    closing.swap(m_closingUnits);
    for (VEXAAcqUnit* unit : closing) {
        int32_t local = 0;
        unit->ChangeExecutionState(ExecutionState::Unpreinitialized, local);
        delete unit;
    }
}

// The board-class table ------------------------------------------------------------------------------------------

uint32_t VEXABoard::RegisterBoardClass(uint32_t interfaceType, BoardCreateFunction create)
{
    if (creationTableSize < kMaxBoardClasses)
        creationTable[creationTableSize++] = {interfaceType, create};
    return 1;
}

void VEXABoard::GetSupportedInterfaceTypes(uint32_t* types, uint32_t* count, int32_t& status)
{
    if (count == nullptr)
        return vexa::SetError(status, kErrInvalidArgument);
    if (types == nullptr) {
        *count = creationTableSize;
        return;
    }
    *count = std::min(*count, creationTableSize);
    for (uint32_t i = 0; i < *count; ++i)
        types[i] = creationTable[i].interfaceType;
}

uint32_t VEXABoard::GetNumOpenedInterfaces()
{
    std::lock_guard guard(mapMutex());
    return static_cast<uint32_t>(livePublicIdMap().size());
}

// Creating ------------------------------------------------------------------------------------------------------

VEXABoard* VEXABoard::CreateBoard(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen,
                                  int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    bool accepted = false;
    VEXABoard* board = nullptr;
    for (uint32_t i = 0; i < creationTableSize && !accepted; ++i)
        board = creationTable[i].create(handle, configuration, accepted, firstOpen, status);
    if (!accepted || board == nullptr) {
        vexa::SetError(status, accepted ? kErrOutOfMemory : kErrUnknownBoard);
        int32_t local = 0;
        Kernel::ReleaseDevice(handle, local);
        return nullptr;
    }
    board->FinishConstruction(status);
    if (!vexa::Failed(status))
        return board;
    std::lock_guard guard(mapMutex());
    RemoveEntry(livePublicIdMap(), board);
    Destroy(board);
    return nullptr;
}

VEXABoard* VEXABoard::CreateByInterfaceType(uint32_t interfaceType, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    ConfigurationInfo configuration{};
    configuration.structSize = sizeof(ConfigurationInfo);
    configuration.boardIdentifier = interfaceType;
    // A board without a device has two units and no lines of its own.
    configuration.boardSpecificInfo = 2;
    configuration.numAcqUnits = 2;
    return CreateBoard(Globals::SpecialNonExistantDeviceId, configuration, false, status);
}

VEXABoard* VEXABoard::CreateBySerialNumber(uint32_t serial, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    VEXADeviceHandle handle{};
    bool firstOpen = false;
    Kernel::GetDevice(serial, GetDeviceMode::ActiveAndClaim, &handle, firstOpen, status);
    ConfigurationInfo configuration{};
    configuration.structSize = sizeof(ConfigurationInfo);
    Kernel::GetConfigurationInfo(handle, configuration, status);
    vexa::MergeStatus(status, configuration.deferredStatus);
    if (vexa::Failed(status)) {
        int32_t local = 0;
        Kernel::ReleaseDevice(handle, local);
        return nullptr;
    }
    return CreateBoard(handle, configuration, firstOpen, status);
}

// Opening --------------------------------------------------------------------------------------------------------

ScopedBoardReference VEXABoard::Open(uint32_t unit, const Matcher& matcher, const Creator& creator, int32_t& status)
{
    if (vexa::Failed(status))
        return {};
    std::unique_lock lock(mapMutex());
    const auto find = [&matcher]() -> VEXABoard* {
        for (const RegistryEntry& entry : livePublicIdMap())
            if (matcher(*entry.board))
                return entry.board;
        auto& dead = deadPublicIdMap();
        const auto found =
            std::find_if(dead.begin(), dead.end(), [&](const RegistryEntry& entry) { return matcher(*entry.board); });
        if (found == dead.end())
            return nullptr;
        VEXABoard* revived = found->board;
        livePublicIdMap().push_back(*found);
        dead.erase(found);
        revived->m_dead = 0;
        return revived;
    };
    VEXABoard* board = find();
    bool created = false;
    if (board == nullptr && registry->boardsBeingDestroyed != 0) {
        // A board of the same device may still be on its way out on another thread (the last reference of a closed
        // interface given back by a reader); its device is free only once that board is gone.
        BoardDestroyed().wait(lock, [] { return registry->boardsBeingDestroyed == 0; });
        board = find();
    }
    if (board == nullptr) {
        board = creator(status);
        if (vexa::Failed(status) || board == nullptr)
            return {};
        created = true;
    }
    kpAtomicAdd(&board->m_openingCount, 1);
    lock.unlock();
    // Found and not yet referenced: only the opening count keeps the board live (and so undestroyed) here.
    os::TestPoint("VEXABoard::Open::found");
    AddRef(board, true);
    ScopedBoardReference local(board, unit);
    kpAtomicAdd(&board->m_openingCount, -1);

    board->TearDownClosingUnits();
    board->OpenAcqUnit(unit, status);
    if (!vexa::Failed(status))
        return local;
    if (created) {
        // Another open may have won the unit meanwhile: its unit stays open and the board stays live.
        lock.lock();
        board->Retire();
        // The local reference goes without mapMutex: its release may wait for a hold and destroy the board.
        lock.unlock();
    }
    return {};
}

ScopedBoardReference VEXABoard::OpenByInterfaceName(const char* name, uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return {};
    if (name == nullptr) {
        vexa::SetError(status, kErrInvalidArgument);
        return {};
    }
    uint32_t serial = 0;
    if (interfaceFileSerialNumber == nullptr)
        vexa::SetError(status, kErrFileOpen);
    else
        serial = interfaceFileSerialNumber(name, status);
    const KPString wanted(name);
    return Open(
        unit,
        [&wanted](const VEXABoard& board) {
            return board.m_handle != Globals::SpecialNonExistantDeviceId &&
                   StringsAreEqual(board.m_interfaceFileName.c_str() == nullptr ? ""
                                                                                : board.m_interfaceFileName.c_str(),
                                   wanted.c_str() == nullptr ? "" : wanted.c_str());
        },
        [serial](int32_t& s) { return CreateBySerialNumber(serial, s); }, status);
}

ScopedBoardReference VEXABoard::OpenBySerialNumber(uint32_t serial, uint32_t unit, int32_t& status)
{
    return Open(
        unit,
        [serial](const VEXABoard& board) {
            return board.m_configuration.serialNumber == serial &&
                   board.m_handle != Globals::SpecialNonExistantDeviceId;
        },
        [serial](int32_t& s) { return CreateBySerialNumber(serial, s); }, status);
}

ScopedBoardReference VEXABoard::OpenByInterfaceType(uint32_t interfaceType, uint32_t unit, int32_t& status)
{
    return Open(
        unit, [](const VEXABoard&) { return false; },
        [interfaceType](int32_t& s) { return CreateByInterfaceType(interfaceType, s); }, status);
}

ScopedBoardReference VEXABoard::OpenByBoardIndex(uint32_t index, uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return {};
    // No device list can hold index 0xFFFFFFFF, and its room would wrap to nothing.
    if (index == 0xFFFFFFFFu) {
        vexa::SetError(status, kErrInvalidInterfaceOrSession);
        return {};
    }
    std::unique_ptr<uint32_t[]> serials(new (std::nothrow) uint32_t[index + 1]());
    if (serials == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return {};
    }
    const uint32_t count = Kernel::GetSerialNumbers(serials.get(), index + 1, status);
    if (vexa::Failed(status))
        return {};
    if (count <= index) {
        vexa::SetError(status, kErrInvalidInterfaceOrSession);
        return {};
    }
    const uint32_t serial = serials[index];
    serials.reset();
    return OpenBySerialNumber(serial, unit, status);
}

void VEXABoard::OpenAcqUnit(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (unit >= m_configuration.numAcqUnits)
        return vexa::SetError(status, kErrBadAcqUnitNumber);
    const auto numbered = [unit](const VEXAAcqUnit* u) { return u->GetNumber() == unit; };
    if (std::any_of(m_openUnits.begin(), m_openUnits.end(), numbered) ||
        std::any_of(m_closingUnits.begin(), m_closingUnits.end(), numbered))
        return vexa::SetError(status, kErrDeviceInUse);
    VEXAAcqUnit* created = CreateAcqUnit(unit, status);
    if (created != nullptr)
        created->ChangeExecutionState(ExecutionState::Preinitialized, status);
    if (vexa::Failed(status)) {
        delete created;
        return;
    }
    m_openUnits.push_back(created);
}

// Resolving ------------------------------------------------------------------------------------------------------

ScopedBoardReference VEXABoard::FindByPublicId(uint32_t id, bool flag)
{
    const uint32_t unit = UnitOfPublicId(id);
    const uint32_t counter = PublicId(id).Counter();
    VEXABoard* board = nullptr;
    {
        std::lock_guard guard(mapMutex());
        for (const RegistryEntry& entry : livePublicIdMap())
            if (entry.id.Counter() == counter) {
                board = entry.board;
                break;
            }
        if (board == nullptr)
            return {};
        // A pin that keeps the board from being destroyed until the hold is taken.
        kpAtomicAdd(&board->m_referenceCount, 1);
    }
    AddRef(board, flag);
    ScopedBoardReference local(board, unit);
    kpAtomicAdd(&board->m_referenceCount, -1);
    if (board->HasAcqUnit(unit))
        return local;
    return {};
}

VEXABoard* VEXABoard::LookUpByPublicId(uint32_t id)
{
    const uint32_t counter = PublicId(id).Counter();
    std::lock_guard guard(mapMutex());
    for (const RegistryEntry& entry : livePublicIdMap())
        if (entry.id.Counter() == counter)
            return entry.board;
    return nullptr;
}

bool VEXABoard::HasAcqUnit(uint32_t unit) const
{
    return GetAcqUnit(unit) != nullptr;
}

VEXAAcqUnit* VEXABoard::GetAcqUnit(uint32_t unit) const
{
    for (VEXAAcqUnit* open : m_openUnits)
        if (open->GetNumber() == unit)
            return open;
    return nullptr;
}

uint32_t VEXABoard::OpenSessionId(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    kpAtomicAdd(&m_sessionCount, 1);
    return m_publicId.Pack(unit, true);
}

void VEXABoard::CloseSessionId()
{
    kpAtomicAdd(&m_sessionCount, -1);
}

bool VEXABoard::IsSessionIdOf(uint32_t id) const
{
    return PublicId(id).Counter() == m_publicId.Counter() && (id & PublicIdBits::kSession) != 0;
}

// Closing --------------------------------------------------------------------------------------------------------

void VEXABoard::Retire()
{
    // A board with an open unit, or one that an open has found and not yet referenced, stays live: a dead board is
    // destroyed at its last release, and that open would go on on a board that is gone.
    if (!m_openUnits.empty() || kpAtomicAdd(&m_openingCount, 0) != 0 || m_dead != 0)
        return;
    if (!RemoveEntry(livePublicIdMap(), this))
        return;
    m_dead = 1;
    deadPublicIdMap().push_back({m_publicId, this});
}

void VEXABoard::CloseAcqUnit(uint32_t unit, bool freeBuffers, int32_t& status)
{
    kpAtomicExchange(&m_closing, 1);
    const auto found = std::find_if(m_openUnits.begin(), m_openUnits.end(),
                                    [unit](const VEXAAcqUnit* u) { return u->GetNumber() == unit; });
    if (found == m_openUnits.end())
        return;
    VEXAAcqUnit* closing = *found;
    m_openUnits.erase(found);
    m_closingUnits.push_back(closing);
    if (freeBuffers)
        closing->SetFreeBuffersFlag();
    closing->ChangeExecutionState(ExecutionState::Unpreinitialized, status);
    std::lock_guard guard(mapMutex());
    Retire();
}

void VEXABoard::CloseBoard(int32_t& status)
{
    if (m_openUnits.empty()) {
        std::lock_guard guard(mapMutex());
        Retire();
        return;
    }
    while (!m_openUnits.empty())
        CloseAcqUnit(m_openUnits.front()->GetNumber(), true, status);
}

void VEXABoard::CloseAll()
{
    // The registry's lock is not kept while a board is waited for or closed: holders of a board may need it.
    std::vector<uint32_t> visited;
    for (;;) {
        VEXABoard* board = nullptr;
        {
            std::lock_guard guard(mapMutex());
            for (const RegistryEntry& entry : livePublicIdMap())
                if (std::find(visited.begin(), visited.end(), entry.id.Counter()) == visited.end()) {
                    board = entry.board;
                    break;
                }
            if (board == nullptr)
                return;
            visited.push_back(board->m_publicId.Counter());
            kpAtomicAdd(&board->m_referenceCount, 1);
        }
        AddRef(board, true);
        kpAtomicAdd(&board->m_referenceCount, -1);
        int32_t local = 0;
        board->CloseBoard(local);
        Release(board);
    }
}

// Board registration, done by the constructor before the board is finished.
void VEXABoard::Register()
{
    std::lock_guard guard(mapMutex());
    livePublicIdMap().reserve(livePublicIdMap().size() + 1);
    deadPublicIdMap().reserve(deadPublicIdMap().size() + 1);
    livePublicIdMap().push_back({m_publicId, this});
}
