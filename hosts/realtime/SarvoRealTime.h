// The real-time client of the messaging protocol as the engine's modules see it: a client that subscribes items of a
// publish-subscribe server, the subscriptions it hands out, and the receiver through which values come back.
#pragma once

#include "platform/util/Export.h"
#include "qv/sarvoXT/IUnknown.h"
#include "qv/sarvoXT/dhvServer/ITEMDETAILS.h"

#include <cstdint>

class VarData;

/// A count of 100-ns intervals since 1601-01-01 UTC, low word first.
struct _FILETIME
{
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

/// The client's state of a subscription, as `OnStatusChange` reports it.
enum IASTATUS : int32_t
{
    IASTATUS_CONNECTED = 0,
    IASTATUS_DISCONNECTED = 1,
};

inline constexpr qv::bxl::Guid IID_ISARVOREALTIMERECEIVER{
    0x090FF7B4, 0xFFA4, 0x11D0, {0xAA, 0x93, 0x00, 0xA0, 0x24, 0x9E, 0xA9, 0x9A}};
inline constexpr qv::bxl::Guid IID_ISARVOREALTIMERECEIVER2{
    0x88510EDE, 0x5384, 0x4A3C, {0x92, 0xB5, 0x73, 0x79, 0x99, 0xFA, 0xF3, 0x2C}};

/// The record a subscribe request carries. Records that never leave the process are native structs.
struct SarvoItemRequest
{
    uint32_t mask = 0;
    uint16_t access = 0;
    uint8_t reserved[10] = {};
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    uint8_t last = 0;
    uint8_t tail[7] = {};
};
static_assert(sizeof(SarvoItemRequest) == 32);

namespace sarvo_request {
inline constexpr uint32_t kMaskBase = 0x41;
inline constexpr uint32_t kMaskParam1 = 0x10;
inline constexpr uint32_t kMaskParam2 = 0x20;
inline constexpr uint16_t kAccessBase = 4;
inline constexpr uint16_t kAccessTimestamps = 2;
inline constexpr uint16_t kAccessWrite = 8;
inline constexpr uint16_t kAccessRead = 1;
} // namespace sarvo_request

/// Bits of the mask that `Read` and the receiver's callbacks give.
namespace sarvo_data {
inline constexpr uint32_t kValue = 0x1;
inline constexpr uint32_t kQuality = 0x2;
inline constexpr uint32_t kTimestamp = 0x4;
} // namespace sarvo_data

class ISarvoRealTimeReceiver : public IUnknown
{
public:
    virtual void OnDataChange(int32_t handle, uint32_t mask, const VarData* value, uint32_t quality,
                              _FILETIME time) = 0;
    virtual void OnAttributeChange(int32_t handle, const qv::sarvoXT::dhvServer::ITEMDETAILS* details) = 0;
    virtual void OnStatusChange(int32_t handle, IASTATUS state, int32_t code, uint32_t detail) = 0;

protected:
    ~ISarvoRealTimeReceiver() = default;
};

class ISarvoRealTimeReceiverSync : public ISarvoRealTimeReceiver
{
public:
    virtual void OnInSync(int32_t handle, _FILETIME time, int32_t code) = 0;

protected:
    ~ISarvoRealTimeReceiverSync() = default;
};

class ISarvoRealTimeReceiver2 : public ISarvoRealTimeReceiverSync
{
public:
    /// `quality` holds the status code of the value (0 good) and `qualityStatus` its event flags' low word.
    virtual void OnDataChangeEx(int32_t handle, uint32_t mask, const VarData* value, uint64_t quality,
                                uint32_t qualityStatus, _FILETIME time) = 0;

protected:
    ~ISarvoRealTimeReceiver2() = default;
};

class ISarvoRealTimeSubscription : public IUnknown
{
public:
    virtual int32_t Write(const VarData* value) = 0;
    /// The subscription's state code: 0 while the server holds it.
    virtual int32_t GetState() = 0;
    /// The last value and time; the mask tells which were delivered.
    virtual int32_t Read(uint32_t* mask, VarData* value, uint32_t* quality, _FILETIME* time) = 0;

protected:
    ~ISarvoRealTimeSubscription() = default;
};

class ISarvoRealTime : public IUnknown
{
public:
    /// Answers a negative status on failure; the subscription holds one reference for the caller.
    virtual int32_t Subscribe(const char16_t* url, int32_t handle, const SarvoItemRequest* request,
                              ISarvoRealTimeSubscription** subscription) = 0;

protected:
    ~ISarvoRealTime() = default;
};

/// `flags` must be 0. Non-zero on success; the client holds its own reference on the receiver.
QV_EXPORT int32_t NewSarvoRealTime(uint32_t flags, ISarvoRealTimeReceiver2* receiver, ISarvoRealTime** client);
QV_EXPORT int32_t SarvoSocketStartup();
QV_EXPORT int32_t SarvoSocketCleanup();
