// One item subscription that a variable asks of the real-time client, and the reads and writes through it.
#pragma once

#include "hosts/realtime/SarvoRealTime.h"
#include "qv/bxl/StringBase.h"

#include <cstdint>

class VarData;

class SarvoSubscription
{
public:
    SarvoSubscription() = default;
    /// Does not release the interface: that is `Release`'s work, before the variable goes.
    virtual ~SarvoSubscription();
    SarvoSubscription(const SarvoSubscription&) = delete;
    SarvoSubscription& operator=(const SarvoSubscription&) = delete;

    /// 0, 42 (refused or no client) or 54 (bad address).
    int32_t RequestRead(const qv::bxl::WideString& url, int32_t handle, bool timestamps);
    int32_t RequestWrite(const qv::bxl::WideString& url, int32_t handle, uint32_t requestParam1,
                         uint32_t requestParam2);
    /// Ends the subscription; the client runs no callback for it afterwards.
    void Release();
    bool Write(const VarData* value);
    bool ReadValue(VarData* out);
    bool ReadTime(_FILETIME* out);

    /// The record a request sends, and the URL as the client gets it (local-machine URLs name the loopback host).
    static SarvoItemRequest MakeRequest(uint32_t requestParam1, uint32_t requestParam2, bool write, bool timestamps);
    static qv::bxl::WideString NormalizeUrl(const qv::bxl::WideString& url);

private:
    int32_t Request(const qv::bxl::WideString& url, int32_t handle, uint32_t requestParam1, uint32_t requestParam2,
                    bool write, bool timestamps);

    ISarvoRealTimeSubscription* m_subscription = nullptr;
};
