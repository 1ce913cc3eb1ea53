// The address of a remote service as a host asks the core to connect to it.
#pragma once

#include "qv/bxl/StringBase.h"

#include <array>
#include <cstdint>

namespace qv::sarvoXT {

struct ServiceInfo
{
    static constexpr uint32_t k_AddressNotSet = 0xFFFFFFFFu;
    static constexpr uint16_t k_PortNotSet = 0xFFFF;

    /// Copied with the rest; the core does not read it.
    qv::bxl::WideString host;
    /// The service path of the connect request is name, "/", type.
    qv::bxl::WideString name;
    qv::bxl::WideString type;
    /// IPv4, in host order.
    uint32_t address = k_AddressNotSet;
    /// Copied with the rest; the core does not read them.
    std::array<uint32_t, 4> reserved{};
    uint16_t port = k_PortNotSet;
};

} // namespace qv::sarvoXT
