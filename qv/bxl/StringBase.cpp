#include "qv/bxl/StringBase.h"

#include "qv/bxl/Exception.h"

namespace qv::bxl::detail {

namespace {
constexpr const char* kSource = "qv/bxl/StringBase";
}

void ThrowStringOffsetOutOfRange(uint32_t line)
{
    throw exception::OutOfRange2(kSource, line, "String offset out of range");
}

void ThrowStringTooLarge(uint32_t line)
{
    throw exception::BoundExceeded2(kSource, line, "Resulting string too large");
}

void ThrowStringDeserializationError(uint32_t line)
{
    throw exception::DeserializationError(kSource, line);
}

} // namespace qv::bxl::detail
