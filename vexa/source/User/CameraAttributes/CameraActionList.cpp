/*
 * Keeps the actions as owning pointers in a vector whose order is both the printed and the running
 * order. AppendAction gives an action its owner, and the destructor and DeleteAction free what the
 * list holds. Lookups go by id and scan the vector. Methods call one another with m_lock already
 * held, as MoveAction does with FindActionFromId, so the lock must let the same thread enter
 * again.
 */
#include "vexa/source/User/CameraAttributes/CameraActionList.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <new>

CameraActionList::CameraActionList(AcqUnitAttributeOwner* unit, const char* name, int32_t& status)
    : CameraAttributeTicket(unit), m_name(name != nullptr ? name : "")
{
    if (m_name.failed())
        vexa::SetError(status, kErrOutOfMemory);
    m_lock.Open(status);
}

// The base is built from `unit` alone rather than from `other`, and the copy opens a lock of its
// own. The source is not locked here; Clone holds its lock around the construction.
CameraActionList::CameraActionList(AcqUnitAttributeOwner* unit, const CameraActionList& other, int32_t& status)
    : CameraAttributeTicket(unit), m_name(other.m_name)
{
    m_lock.Open(status);
    if (m_name.failed()) {
        vexa::SetError(status, kErrOutOfMemory);
        return;
    }
    for (const CameraAction* action : other.m_actions) {
        if (vexa::Failed(status))
            break;
        CameraAction* copy = action->Clone(unit, status);
        if (copy == nullptr || vexa::Failed(status)) {
            delete copy;
            vexa::SetError(status, kErrOutOfMemory);
            break;
        }
        AppendAction(copy, status);
        // A failed append never stored the pointer, so this delete cannot collide with the cleanup
        // of m_actions below.
        if (vexa::Failed(status))
            delete copy;
    }
    if (!vexa::Failed(status))
        return;
    // A copy that could not be made whole keeps nothing.
    for (CameraAction* made : m_actions)
        delete made;
    m_actions.clear();
}

CameraActionList::~CameraActionList()
{
    for (CameraAction* action : m_actions)
        delete action;
}

CameraActionList* CameraActionList::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    SyncLock hold(m_lock);
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) CameraActionList(unit, *this, status); });
}

UnitCameraList* CameraActionList::Clone(VEXAAcqUnit& unit, int32_t& status) const
{
    return Clone(static_cast<AcqUnitAttributeOwner*>(&unit), status);
}

// A null name becomes an empty one. The text is first copied into `next`, so that running out of
// memory there leaves the old name in place.
void CameraActionList::SetName(const char* name, int32_t& status)
{
    SyncLock hold(m_lock);
    KPString next(name != nullptr ? name : "");
    if (next.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    m_name = next;
    if (m_name.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

uint32_t CameraActionList::GetNumActions() const
{
    SyncLock hold(m_lock);
    return static_cast<uint32_t>(m_actions.size());
}

// `ids` needs room for the whole list. The lock is released between a call of GetNumActions and
// this one, so a caller must keep the list from growing in between.
void CameraActionList::GetActionIds(uint32_t* ids) const
{
    SyncLock hold(m_lock);
    for (size_t i = 0; i < m_actions.size(); ++i)
        ids[i] = m_actions[i]->GetId();
}

// The pointer still belongs to the list. It dies with DeleteAction, and also with MoveAction,
// which replaces the action by a copy.
CameraAction* CameraActionList::GetAction(uint32_t index) const
{
    SyncLock hold(m_lock);
    return index < m_actions.size() ? m_actions[index] : nullptr;
}

CameraAction* CameraActionList::FindActionFromId(uint32_t id) const
{
    SyncLock hold(m_lock);
    for (CameraAction* action : m_actions)
        if (action->GetId() == id)
            return action;
    return nullptr;
}

int32_t CameraActionList::GetActionIndex(uint32_t id, int32_t&) const
{
    SyncLock hold(m_lock);
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (m_actions[i]->GetId() == id)
            return static_cast<int32_t>(i);
    return -1;
}

// The owner is set only once the vector has taken the pointer, so an action whose append fails
// keeps the owner it had.
void CameraActionList::AppendAction(CameraAction* action, int32_t& status)
{
    SyncLock hold(m_lock);
    try {
        m_actions.push_back(action);
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory);
    }
    action->m_owner = this;
}

void CameraActionList::DeleteAction(uint32_t id, int32_t&)
{
    SyncLock hold(m_lock);
    auto found = std::find_if(m_actions.begin(), m_actions.end(),
                              [id](const CameraAction* action) { return action->GetId() == id; });
    if (found == m_actions.end())
        return;
    delete *found;
    m_actions.erase(found);
}

void CameraActionList::MoveAction(uint32_t id, uint32_t newIndex, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock hold(m_lock);
    CameraAction* action = FindActionFromId(id);
    if (action == nullptr || newIndex > m_actions.size())
        return vexa::SetError(status, kErrInvalidArgument);
    const auto position = static_cast<uint32_t>(GetActionIndex(id, status));
    // The copy is made before the original is deleted, so a failed clone leaves the list as it
    // was.
    CameraAction* copy = action->Clone(m_unit, status);
    if (copy == nullptr || vexa::Failed(status)) {
        delete copy;
        return;
    }
    DeleteAction(id, status);
    // A clone starts with a null owner, and this insertion bypasses AppendAction; without the line
    // a clock action bound to its owner would fall back to its fixed frequency.
    copy->m_owner = this;
    // Deleting the original shifts later actions down by one. In A, B, C, D, moving B (position 1)
    // to index 3 gives 2 and the order A, C, B, D; index 4 gives 3, the last place. Moving D to
    // index 1 needs no correction.
    const uint32_t at = position < newIndex ? newIndex - 1 : newIndex;
    // The deletion left a free slot in the vector's capacity, so this insert does not have to
    // allocate.
    m_actions.insert(m_actions.begin() + at, copy);
}

CameraActionList* CameraActionList::FindActionListFromId(uint32_t) const
{
    return nullptr;
}

void CameraActionList::PrintActions(FILE* file, uint32_t level) const
{
    for (const CameraAction* action : m_actions)
        action->Print(file, level);
}

// Must be paired with PrintFooter: called with level 2, it writes its line at 2 and the actions at
// 3 and leaves `level` at 3, which the footer brings back to 2 for the brace.
void CameraActionList::PrintHeader(FILE* file, uint32_t& level) const
{
    SyncLock hold(m_lock);
    const uint32_t at = level;
    level = at + 1;
    PrintIndent(file, at);
    PrintTextStatement(file, "Name", GetName());
    std::fprintf(file, " {\n");
    PrintActions(file, at + 1);
}

void CameraActionList::PrintFooter(FILE* file, uint32_t& level) const
{
    level = level - 1;
    PrintIndent(file, level);
    std::fprintf(file, "}\n");
}

// Holds the lock through the whole walk, so a step must not add or remove actions of this list:
// that would invalidate the loop's iterators.
template <typename Step>
void CameraActionList::ForEachAction(Step step) const
{
    SyncLock hold(m_lock);
    for (CameraAction* action : m_actions)
        step(*action);
}

void CameraActionList::Initialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The status is tested only before the walk. After an action fails, the later ones are still
    // called with the error held, and each decides for itself whether to do anything.
    ForEachAction([&](CameraAction& action) { action.Initialize(status); });
}

void CameraActionList::Uninitialize(int32_t& status)
{
    ForEachAction([&](CameraAction& action) { action.Uninitialize(status); });
}

void CameraActionList::ConfigureBoard(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ForEachAction([&](CameraAction& action) { action.ConfigureBoard(status); });
}

void CameraActionList::UnconfigureBoard(int32_t& status)
{
    ForEachAction([&](CameraAction& action) { action.UnconfigureBoard(status); });
}
