/*
 * Stores a message and a cause's code at construction and hands them back, while `getErrorCode`
 * answers one fixed code.
 */
#include "qv/bxl/ConfigurationException.h"

namespace qv::tagger::config {

ConfigurationException::ConfigurationException(const char* file, uint32_t line, const bxl::NarrowString& message,
                                               uint32_t code)
    : Exception(file, line), message(message), code(code)
{}

ConfigurationException::~ConfigurationException() = default;

const char* ConfigurationException::what() const noexcept
{
    // The text belongs to `message`, so the pointer must not outlive the exception.
    return message.c_str();
}

int32_t ConfigurationException::getErrorCode() const noexcept
{
    return kErrorCode;
}

uint32_t ConfigurationException::whatcode() const noexcept
{
    return code;
}

} // namespace qv::tagger::config
