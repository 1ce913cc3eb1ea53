#include "vexa/source/User/Interface/ExportFrame.h"

#include "vexa/source/User/Buffer/TextConversion.h"

#include "vexa/vexa.h"

#include <cstdio>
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

void StringizeSerialNum(uint32_t serialNumber, char16_t* buffer, uint32_t size)
{
    char digits[9];
    std::snprintf(digits, sizeof(digits), "%08X", static_cast<unsigned>(serialNumber));
    MultiByteToUnicode(buffer, size, digits);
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
