// A driver that opens interface 1 with session 2 and closes whatever it is given: the exports that opening a
// configuration session needs, for a program that runs the configuration server without the driver module.
#pragma once

#include "platform/os/SymbolTable.h"

#include <cstdint>
#include <list>
#include <memory>

namespace test {

using Exports = std::list<std::unique_ptr<os::SymbolRegistration>>;

/// Registers a function of this program under a driver export's name, for as long as `exports` keeps it. The newest
/// registration of a name hides the older ones.
template <typename Function>
void Export(Exports& exports, const char* name, Function* function)
{
    exports.emplace_back(std::make_unique<os::SymbolRegistration>(name, os::SymbolAddress(function)));
}

namespace opening {

inline constexpr uint32_t kInterfaceId = 1;
inline constexpr uint32_t kSessionId = 2;

inline int32_t InterfaceOpen(const char*, uint32_t* id)
{
    *id = kInterfaceId;
    return 0;
}

inline int32_t SessionOpen(uint32_t, uint32_t* id)
{
    *id = kSessionId;
    return 0;
}

inline int32_t Ok(uint32_t)
{
    return 0;
}

inline int32_t Close(uint32_t, uint32_t)
{
    return 0;
}

} // namespace opening

/// What command 1 (init) calls of the driver.
inline void ExportOpening(Exports& exports)
{
    Export(exports, "imgInterfaceOpen", &opening::InterfaceOpen);
    Export(exports, "imgSessionOpen", &opening::SessionOpen);
    Export(exports, "qvvexauDisable32bitPhysMemLimitEnforcement", &opening::Ok);
    Export(exports, "imgClose", &opening::Close);
}

} // namespace test
