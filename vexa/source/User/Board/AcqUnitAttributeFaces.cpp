// What the unit's attributes ask of it beyond its own map: its board's attributes and encoder, the buffer list it
// holds, its session buffers, its triggers and the fits of its tap geometry.
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

AttributeMap& VEXAAcqUnit::GetBoardAttributeMap()
{
    return m_board != nullptr ? m_board->GetAttributeMap() : AcqUnitAttributeOwner::GetBoardAttributeMap();
}

EncoderManagerInterface* VEXAAcqUnit::GetEncoderManager()
{
    return m_board != nullptr ? m_board->GetEncoderManager() : nullptr;
}

SessionBuffer& VEXAAcqUnit::GetSessionBuffer(SessionBufferMode::Enum mode)
{
    if (SessionBuffer* kept = BufferManager::FindSessionBuffer(GetInterfaceId(), mode))
        return *kept;
    // Without a manager nothing is kept: the record forgets what it is given.
    m_unkeptSessionBuffer = SessionBuffer{};
    return m_unkeptSessionBuffer;
}

CurrentBufferListInfo VEXAAcqUnit::GetCurrentBufferList()
{
    CurrentBufferListInfo info;
    // A unit validated without a list of its own holds the empty list, and shows it.
    if (m_bufferList == nullptr)
        return info;
    info.held = true;
    info.publicId = m_bufferList->GetPublicId();
    info.containsOnboardBuffer = m_bufferList->ContainsUnallocatedBuffer();
    return info;
}

bool VEXAAcqUnit::GetBufferListElementCount(uint32_t publicId, uint32_t& count)
{
    const BufferListReference list = FindBufferList(publicId);
    if (!list)
        return false;
    count = list->GetElementCount();
    return true;
}

uint32_t VEXAAcqUnit::GetAcquisitionTriggerCount() const
{
    return m_triggerList != nullptr ? m_triggerList->Count() : 0;
}

bool VEXAAcqUnit::HasTriggerAction(TriggerAction::Enum action) const
{
    return m_triggerList != nullptr && m_triggerList->HasAction(action);
}

uint32_t VEXAAcqUnit::CountTapValidRects()
{
    return TapDemystify::CountTapValidRects(this);
}

Rect VEXAAcqUnit::GetFittedAcqWindow(const Rect& window, int32_t& status)
{
    TapDemystify* geometry = m_tapGeometry.get();
    return geometry != nullptr ? geometry->GetFittedAcqWindow(window, status)
                               : AcqUnitAttributeOwner::GetFittedAcqWindow(window, status);
}

Rect VEXAAcqUnit::FitAcqWindow(const Rect& requested, const Rect& window, uint32_t hScale, uint32_t vScale,
                               int32_t& status)
{
    TapDemystify* geometry = m_tapGeometry.get();
    return geometry != nullptr ? geometry->FitAcqWindow(requested, window, hScale, vScale, status)
                               : AcqUnitAttributeOwner::FitAcqWindow(requested, window, hScale, vScale, status);
}

Rect VEXAAcqUnit::FitRect(const Rect& requested, const Rect& window, uint32_t hScale, uint32_t vScale, bool shrink,
                          bool sizeFirst, int32_t& status)
{
    TapDemystify* geometry = m_tapGeometry.get();
    return geometry != nullptr
               ? geometry->FitRect(requested, window, hScale, vScale, shrink, sizeFirst, status)
               : AcqUnitAttributeOwner::FitRect(requested, window, hScale, vScale, shrink, sizeFirst, status);
}
