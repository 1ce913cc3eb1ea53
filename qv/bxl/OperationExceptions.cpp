#include "qv/bxl/OperationExceptions.h"

namespace qv::bxl::exception {

#define QV_BXL_DETAILED_EXCEPTION(Name, text, code)                                                                    \
    Name::~Name() = default;                                                                                           \
    const char* Name::what() const noexcept                                                                            \
    {                                                                                                                  \
        return text;                                                                                                   \
    }                                                                                                                  \
    int32_t Name::getErrorCode() const noexcept                                                                        \
    {                                                                                                                  \
        return code;                                                                                                   \
    }                                                                                                                  \
    Name##2 ::Name##2(const char* file, uint32_t line, const NarrowString& detail)                                     \
        : Name(file, line), message(NarrowString(text ": ") + detail)                                                  \
    {}                                                                                                                 \
    Name##2 ::~Name##2() = default;                                                                                    \
    const char* Name##2 ::what() const noexcept                                                                        \
    {                                                                                                                  \
        return message.c_str();                                                                                        \
    }

QV_BXL_DETAILED_EXCEPTION(InvalidOperation, "Invalid operation", error::kInvalidOperation)
QV_BXL_DETAILED_EXCEPTION(NotFound, "Not found", error::kNotFound)

#undef QV_BXL_DETAILED_EXCEPTION

Timeout::~Timeout() = default;

const char* Timeout::what() const noexcept
{
    return "Operation timed out";
}

int32_t Timeout::getErrorCode() const noexcept
{
    return error::kTimeout;
}

} // namespace qv::bxl::exception
