// The callback object that the real-time client calls when a subscribed item's data change.
#pragma once

#include "hosts/realtime/SarvoRealTime.h"

#include <atomic>
#include <cstdint>

class SarvoReceiver : public ISarvoRealTimeReceiver2
{
public:
    /// Starts with one reference, its maker's.
    SarvoReceiver() = default;
    virtual ~SarvoReceiver();

    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void OnDataChange(int32_t handle, uint32_t mask, const VarData* value, uint32_t quality, _FILETIME time) override;
    void OnAttributeChange(int32_t handle, const qv::sarvoXT::dhvServer::ITEMDETAILS* details) override;
    void OnStatusChange(int32_t handle, IASTATUS state, int32_t code, uint32_t detail) override;
    void OnInSync(int32_t handle, _FILETIME time, int32_t code) override;
    void OnDataChangeEx(int32_t handle, uint32_t mask, const VarData* value, uint64_t quality, uint32_t qualityStatus,
                        _FILETIME time) override;

private:
    std::atomic<uint32_t> m_count{1};
};
