// The advertising service's stand-in: `AdvertiseNonSarvoService`, found by name in the system symbol table, enters
// a service into a table that can be queried; the entry goes when its advertisement is released.
#pragma once

#include "platform/os/SymbolTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::security::host {

struct Advertisement
{
    std::u16string name;
    std::u16string type;
    std::u16string vendor;
    std::u16string version;
    uint32_t port = 0;
};

/// The services advertised now, in the order of their announcement.
std::vector<Advertisement> Advertisements();

/// Answers the port of the service advertised in this process under `name` and `type` (compared without regard to
/// case, as the core keys its services): true and `port` written, or false when none is advertised so.
using AdvertisedPortFunction = bool(const char16_t* name, const char16_t* type, uint32_t* port);
/// Where the query is found while the advertising service is loaded, so that a client needs no link to it.
inline constexpr char kAdvertisedPortSymbol[] = "AdvertisedServicePort";

/// The port that the service `name`/`type` of this process is advertised with: where its server listens. Nothing
/// when no advertising service is loaded or the service is not advertised.
inline std::optional<uint32_t> AdvertisedPort(const char16_t* name, const char16_t* type)
{
    char* address = nullptr;
    if (symFindByName(sysSymTbl, kAdvertisedPortSymbol, &address, nullptr) != OK || !address)
        return std::nullopt;
    uint32_t port = 0;
    if (!reinterpret_cast<AdvertisedPortFunction*>(address)(name, type, &port))
        return std::nullopt;
    return port;
}

} // namespace qv::security::host
