// The advertising service's side of a service announcement: the publisher interface that the core implements for
// each registered service, and the service's entry point, which the core finds by name in the system symbol table.
#pragma once

#include "qv/sarvoXT/IUnknown.h"

#include <cstdint>

// The advertising service's own objects; the core passes none of them on.
class ISarvoSocket;
class ISarvoSocketReceiver;
class IHosts;

class ISarvoPublisher : public IUnknown
{
public:
    virtual int32_t Subscribe(ISarvoSocket* socket, ISarvoSocketReceiver*& receiver) = 0;
    virtual int32_t OnConnectionChange(IHosts* hosts) = 0;

protected:
    ~ISarvoPublisher() = default;
};

inline constexpr qv::bxl::Guid IID_ISARVOPUBLISHER{
    0x4F939DC5, 0x4676, 0x11D1, {0xAA, 0xC1, 0x00, 0xA0, 0x24, 0x9E, 0xA9, 0x9A}};

/// Announces a service. `reserved` points to eight zero bytes and `kind` is 2. A negative result is the failure's
/// code; otherwise `advertisement` holds an object that the caller releases once to withdraw the announcement.
using AdvertiseNonSarvoServiceFunction = int32_t(const char16_t* name, const char16_t* type, const char16_t* vendor,
                                                 const char16_t* version, const uint8_t* reserved, uint32_t kind,
                                                 uint32_t port, ISarvoPublisher* publisher, IUnknown** advertisement);
inline constexpr char k_AdvertiseNonSarvoServiceSymbol[] = "AdvertiseNonSarvoService";
