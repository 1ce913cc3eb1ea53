#include "qv/bxl/OperationExceptions.h"

namespace qv::bxl::exception {

namespace {
constexpr const char* kInvalidOperationText = "Invalid operation";
constexpr const char* kNotFoundText = "Not found";
} // namespace

InvalidOperation::~InvalidOperation() = default;

const char* InvalidOperation::what() const noexcept
{
    return kInvalidOperationText;
}

int32_t InvalidOperation::getErrorCode() const noexcept
{
    return error::kInvalidOperation;
}

InvalidOperation2::InvalidOperation2(const char* file, uint32_t line, const NarrowString& detail)
    : InvalidOperation(file, line), message(NarrowString(kInvalidOperationText) + NarrowString(": ") + detail)
{}

InvalidOperation2::~InvalidOperation2() = default;

const char* InvalidOperation2::what() const noexcept
{
    return message.c_str();
}

NotFound::~NotFound() = default;

const char* NotFound::what() const noexcept
{
    return kNotFoundText;
}

int32_t NotFound::getErrorCode() const noexcept
{
    return error::kNotFound;
}

NotFound2::NotFound2(const char* file, uint32_t line, const NarrowString& detail)
    : NotFound(file, line), message(NarrowString(kNotFoundText) + NarrowString(": ") + detail)
{}

NotFound2::~NotFound2() = default;

const char* NotFound2::what() const noexcept
{
    return message.c_str();
}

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
