// A registered service's announcement to the controller's advertising service, and the publisher object that the
// advertising service talks back to.
#pragma once

#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISarvoPublisher.h"

#include <cstdint>

namespace qv::sarvoXT::XTCore {

/// A member of its service record, which holds one reference for its whole life, so the advertising service's
/// releases never delete it.
class AdvertInterface : private ISarvoPublisher
{
public:
    explicit AdvertInterface(uint16_t port);
    virtual ~AdvertInterface();
    AdvertInterface(const AdvertInterface&) = delete;
    AdvertInterface& operator=(const AdvertInterface&) = delete;

    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t Subscribe(ISarvoSocket* socket, ISarvoSocketReceiver*& receiver) override;
    int32_t OnConnectionChange(IHosts* hosts) override;

    void registerServiceWithQJAds(uint16_t port, const char16_t* name, const char16_t* type, const char16_t* vendor,
                                  const char16_t* version, qv::bxl::StatusChain& status);
    /// Releases the announcement once; a second call does nothing.
    void unregisterServiceWithQJAds();

    ISarvoPublisher* publisher() { return this; }
    uint16_t port() const { return port_; }
    bool advertised() const { return advertisement_ != nullptr; }

private:
    int32_t count_;
    IUnknown* advertisement_ = nullptr;
    uint16_t port_;
};

} // namespace qv::sarvoXT::XTCore
