#include "vexa/source/User/Attributes/Attribute.h"

#include "platform/ksl/Memory.h"

#include <atomic>
#include <new>

namespace {

// The target's pool is 147,456 bytes of 4-byte objects; pointers and vtables grow with the build, so does the pool.
constexpr std::size_t kPoolBytes = 147456 / 4 * sizeof(void*);
constexpr std::size_t kPoolStep = 8;

alignas(std::max_align_t) unsigned char pool[kPoolBytes];
std::atomic<std::size_t> poolCursor{0};

bool InPool(const void* block)
{
    const auto* byte = static_cast<const unsigned char*>(block);
    return byte >= pool && byte < pool + kPoolBytes;
}

} // namespace

void* Attribute::operator new(std::size_t size, DefaultPoolTag)
{
    const std::size_t step = (size + kPoolStep - 1) / kPoolStep * kPoolStep;
    std::size_t start = poolCursor.load();
    do {
        if (step > kPoolBytes - start)
            throw std::bad_alloc();
    } while (!poolCursor.compare_exchange_weak(start, start + step));
    return pool + start;
}

void* Attribute::operator new(std::size_t size) noexcept
{
    return _memNew(size, kMemAllocNonPaged);
}

void Attribute::operator delete(void* block)
{
    if (block == nullptr || InPool(block))
        return;
    _memDelete(block);
}

std::size_t Attribute::PoolBytesUsed()
{
    return poolCursor.load();
}

std::size_t Attribute::PoolBytes()
{
    return kPoolBytes;
}

void Attribute::Validate(int32_t&) {}
