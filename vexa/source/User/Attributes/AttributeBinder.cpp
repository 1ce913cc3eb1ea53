#include "vexa/source/User/Attributes/AttributeBinder.h"

#include "platform/ksl/Memory.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The target's pool is 12,288 bytes of 4-byte objects; pointers and vtables grow with the build, so does the pool.
constexpr std::size_t kPoolBytes = 12288 / 4 * sizeof(void*);
// Every binder starts on a boundary that suits a double.
constexpr std::size_t kPoolStep = 8;

alignas(std::max_align_t) unsigned char pool[kPoolBytes];
std::atomic<std::size_t> poolCursor{0};

bool InPool(const void* block)
{
    const auto* byte = static_cast<const unsigned char*>(block);
    return byte >= pool && byte < pool + kPoolBytes;
}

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

void* AttributeBinderBase::operator new(std::size_t size, DefaultPoolTag)
{
    const std::size_t step = (size + kPoolStep - 1) / kPoolStep * kPoolStep;
    std::size_t start = poolCursor.load();
    do {
        if (step > kPoolBytes - start)
            throw std::bad_alloc();
    } while (!poolCursor.compare_exchange_weak(start, start + step));
    return pool + start;
}

void* AttributeBinderBase::operator new(std::size_t size) noexcept
{
    return _memNew(size, kMemAllocNonPaged);
}

void AttributeBinderBase::operator delete(void* block)
{
    if (block == nullptr || InPool(block))
        return;
    _memDelete(block);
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
