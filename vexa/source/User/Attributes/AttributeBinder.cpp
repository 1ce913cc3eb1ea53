#include "vexa/source/User/Attributes/AttributeBinder.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

AttributeBinderPool pool;

// strtoul as the target's 32-bit `unsigned long` gives it, on every build: a magnitude above 32 bits saturates, a
// minus sign negates modulo 2^32.
uint32_t ToUnsigned32(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || magnitude > UINT32_MAX)
        return UINT32_MAX;
    const auto value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

} // namespace

AttributeBinderPool& AttributeBinderBase::Pool()
{
    return pool;
}

namespace BinderText {

void Parse(const char* text, uint32_t& value, int32_t&)
{
    if (text != nullptr)
        value = ToUnsigned32(text);
}

void Parse(const char* text, double& value, int32_t&)
{
    if (text != nullptr)
        value = std::strtod(text, nullptr);
}

void Parse(const char* text, KPString& value, int32_t& status)
{
    if (text == nullptr)
        return;
    KPString parsed(text);
    if (parsed.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    value = parsed;
    if (value.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

void Parse(const char* text, u64& value, int32_t&)
{
    if (text != nullptr)
        value = ToUnsigned32(text);
}

void Format(const uint32_t& value, char* buffer, uint32_t size)
{
    if (buffer != nullptr && size != 0)
        std::snprintf(buffer, size, "%" PRIu32, value);
}

void Format(const double& value, char* buffer, uint32_t size)
{
    if (buffer != nullptr && size != 0)
        std::snprintf(buffer, size, "%.14e", value);
}

void Format(const KPString& value, char* buffer, uint32_t size)
{
    if (buffer != nullptr && size != 0)
        std::snprintf(buffer, size, "\"%s\"", value.c_str() == nullptr ? "" : value.c_str());
}

void Format(const u64& value, char* buffer, uint32_t size)
{
    if (buffer != nullptr && size != 0)
        std::snprintf(buffer, size, "%" PRIu32, static_cast<uint32_t>(value));
}

} // namespace BinderText
