// A failed call into the configuration store: the operation that failed and the store's result.
#pragma once

#include "platform/util/Export.h"
#include "qv/bxl/Guid.h"

#include <cstdint>
#include <stdexcept>
#include <string>

class QV_EXPORT CtqsException : public std::runtime_error
{
public:
    /// `operation` is "Interface::Method"; the interface and its id are accepted for the record and not kept.
    CtqsException(const std::string& operation, const void* interface, const qv::bxl::Guid& interfaceId,
                  int32_t result);
    ~CtqsException() override;

    /// The store's result exactly as returned.
    uint32_t code;
    // Kept empty: nothing in the system fills or reads them.
    std::u16string source;
    std::u16string description;
    std::u16string helpFile;
};

namespace qv::tagger::config::tqs {

/// Raises `CtqsException` for a negative store result, and hands back any other.
inline int32_t CheckStoreResult(int32_t result, const char* operation, const void* interface,
                                const bxl::Guid& interfaceId)
{
    if (result < 0)
        throw CtqsException(operation, interface, interfaceId, result);
    return result;
}

} // namespace qv::tagger::config::tqs
