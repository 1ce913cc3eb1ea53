/*
 * Supplies the answers of a unit that lacks a board, acquisition progress or tap geometry. The
 * progress queries all end in Unknown, while the board map is a single module-wide object that
 * BuildNoBoardMap has to create before GetBoardAttributeMap is used.
 */
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AttributeMap.h"

namespace {

// The 0 could also be a real index or count, so callers must go by the status.
uint32_t Unknown(int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
    return 0;
}

/// Never filled: every look-up in it reaches the caller's not-supported answer.
constinit ModuleWide<AttributeMap> noBoardMap{"board attribute map of a unit without a board"};

} // namespace

void AcqUnitAttributeOwner::BuildNoBoardMap()
{
    noBoardMap.Build();
}

void AcqUnitAttributeOwner::DestroyNoBoardMap()
{
    noBoardMap.Destroy();
}

AttributeMap& AcqUnitAttributeOwner::GetBoardAttributeMap()
{
    // One map serves every unit that does not override this, so an entry added through the
    // reference would show up for all of them.
    return noBoardMap.Get();
}

uint32_t AcqUnitAttributeOwner::GetLastTransferredBufferIndex(int32_t& status)
{
    return Unknown(status);
}

uint32_t AcqUnitAttributeOwner::GetLastTransferredBufferNum(int32_t& status)
{
    return Unknown(status);
}

uint32_t AcqUnitAttributeOwner::GetLastAcquiredBufferIndex(int32_t& status)
{
    return Unknown(status);
}

uint32_t AcqUnitAttributeOwner::GetLastAcquiredBufferNum(int32_t& status)
{
    return Unknown(status);
}

uint32_t AcqUnitAttributeOwner::GetLastBufferIndex(int32_t& status)
{
    return Unknown(status);
}

uint32_t AcqUnitAttributeOwner::GetLastBufferNum(int32_t& status)
{
    return Unknown(status);
}

uint32_t AcqUnitAttributeOwner::GetAcquisitionStopCount(int32_t& status)
{
    return Unknown(status);
}

void AcqUnitAttributeOwner::SetTapDemystify(uint32_t kind, int32_t& status)
{
    // Kind 0 leaves the status untouched; kind 1, for example, is refused.
    if (kind != 0)
        vexa::SetError(status, kErrBadTapDemystifyType);
}
