/*
 * Builds a new action of a requested kind and hands it to the list, which then owns it.
 * CreateAction checks the kind, MakeAction constructs the object and AppendAction stores it; the
 * returned id lets the caller find the action again.
 */
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraAttributes/CameraActionClock.h"
#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"
#include "vexa/source/User/CameraAttributes/CameraActionList.h"
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"

#include "vexa/VexaStatus.h"

#include <memory>
#include <new>

namespace {

/// The action kinds by the numbers that camera-file editing passes.
std::unique_ptr<CameraAction> MakeAction(uint32_t kind, AcqUnitAttributeOwner* unit, int32_t& status)
{
    switch (kind) {
    case CameraActionKind::Clock: return std::unique_ptr<CameraAction>(new (std::nothrow) CameraActionClock(unit));
    case CameraActionKind::Interface:
        return std::unique_ptr<CameraAction>(new (std::nothrow) CameraActionInterface(unit, status));
    case CameraActionKind::PG: return std::unique_ptr<CameraAction>(new (std::nothrow) CameraActionPG(unit, status));
    case CameraActionKind::Serial: return std::unique_ptr<CameraAction>(new (std::nothrow) CameraActionSerial(unit));
    }
    // Reached only for a number without a case. CreateAction refuses kind 4, which equals kCount,
    // before it gets here; a new kind needs both a higher kCount and a case, or its null is
    // reported as lack of memory.
    return nullptr;
}

} // namespace

uint32_t CameraActionList::CreateAction(uint32_t kind, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    if (kind >= CameraActionKind::kCount) {
        vexa::SetError(status, kErrUnknown);
        return 0;
    }
    std::unique_ptr<CameraAction> action = MakeAction(kind, m_unit, status);
    if (action == nullptr || vexa::Failed(status)) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    // `action` still owns the object during the append, so a failure frees it; only after success
    // does release leave it to the list.
    AppendAction(action.get(), status);
    if (vexa::Failed(status))
        return 0;
    return action.release()->GetId();
}
