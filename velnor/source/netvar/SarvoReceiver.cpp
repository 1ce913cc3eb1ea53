/*
 * Routes the real-time client's data callbacks to the variable that owns the handle. Both data
 * callbacks end in OnDataChangeEx, which looks the handle up in VariableTable and passes on the
 * parts that the mask marks as present. Attribute, status and sync notices have no effect. The
 * object is reference counted and deletes itself with its last reference.
 */
#include "velnor/source/netvar/SarvoReceiver.h"

#include "qv/sarvoXT/Status.h"
#include "velnor/source/netvar/Variable.h"
#include "velnor/source/netvar/VariableTable.h"

namespace status = qv::sarvoXT::status;

SarvoReceiver::~SarvoReceiver() = default;

int32_t SarvoReceiver::QueryInterface(const qv::bxl::Guid& id, void** object)
{
    if (!object)
        return status::k_NullPointer;
    // All three ids get the same interface pointer, with a reference added that the caller has to
    // release.
    if (id == IID_IUnknown || id == IID_ISARVOREALTIMERECEIVER2 || id == IID_ISARVOREALTIMERECEIVER) {
        *object = static_cast<ISarvoRealTimeReceiver2*>(this);
        AddRef();
        return status::k_Success;
    }
    *object = nullptr;
    return status::k_NoInterface;
}

uint32_t SarvoReceiver::AddRef()
{
    return ++m_count;
}

uint32_t SarvoReceiver::Release()
{
    // Kept in a local because m_count is gone once the object has deleted itself.
    const uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

void SarvoReceiver::OnDataChange(int32_t handle, uint32_t mask, const VarData* value, uint32_t quality, _FILETIME time)
{
    OnDataChangeEx(handle, mask, value, uint64_t(quality), 0, time);
}

void SarvoReceiver::OnAttributeChange(int32_t, const qv::sarvoXT::dhvServer::ITEMDETAILS*) {}

void SarvoReceiver::OnStatusChange(int32_t, IASTATUS, int32_t, uint32_t) {}

void SarvoReceiver::OnInSync(int32_t, _FILETIME, int32_t) {}

void SarvoReceiver::OnDataChangeEx(int32_t handle, uint32_t mask, const VarData* value, uint64_t quality,
                                   uint32_t qualityStatus, _FILETIME time)
{
    if (handle == 0)
        return;
    // The client runs no callback for a subscription after releasing it, and a variable releases its subscription
    // before it leaves the table, so a variable found here lives through the call.
    Variable* variable = VariableTable::Instance().Find(handle);
    if (!variable)
        return;
    // A part that the mask does not mark is passed as null, even if the client supplied something.
    // With only the timestamp marked, a read variable gets a null value and fetches the value
    // through its own subscription.
    const VarData* delivered = (mask & sarvo_data::kValue) ? value : nullptr;
    const _FILETIME* stamped = (mask & sarvo_data::kTimestamp) ? &time : nullptr;
    if (delivered || stamped)
        variable->WriteToNBStructure(delivered, stamped);
    if (mask & sarvo_data::kQuality)
        variable->UpdateQuality(quality, qualityStatus);
}
