#include "vexa/source/User/Interface/ExportFrame.h"

#include "vexa/vexa.h"

#include <exception>

void* GetOldDriverFunction(const char*)
{
    return nullptr;
}

uint32_t ForceRemoveCallback(uint32_t id, int32_t status, uint32_t signal, void* callback)
{
    reinterpret_cast<VexaSignalCallback>(callback)(id, status, signal, nullptr);
    return 0;
}

namespace vexa {

int32_t StatusOfCurrentException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    } catch (int value) {
        // A clone that cannot be made throws 0.
        return value == 0 ? kErrOutOfMemory : kErrUnknown;
    } catch (...) {
        return kErrUnknown;
    }
}

} // namespace vexa
