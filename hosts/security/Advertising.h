// The advertising service's stand-in: `AdvertiseNonSarvoService`, found by name in the system symbol table, enters
// a service into a table that can be queried; the entry goes when its advertisement is released.
#pragma once

#include <cstdint>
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

} // namespace qv::security::host
