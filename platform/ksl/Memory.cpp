#include "platform/ksl/Memory.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr uint64_t kNoLimit = UINT64_MAX;

// Allocations still allowed before the failure switch trips; kNoLimit when it is off.
std::atomic<uint64_t> g_remaining{kNoLimit};

} // namespace

namespace ksl {

void FailAllocationsAfter(uint64_t successes)
{
    g_remaining.store(successes);
}

void StopFailingAllocations()
{
    g_remaining.store(kNoLimit);
}

bool AllocationAllowed()
{
    uint64_t remaining = g_remaining.load();
    while (remaining != kNoLimit) {
        if (remaining == 0)
            return false;
        if (g_remaining.compare_exchange_weak(remaining, remaining - 1))
            return true;
    }
    return true;
}

} // namespace ksl

void* _memNew(size_t size, tMemAllocationFlags /*flags*/)
{
    if (!ksl::AllocationAllowed())
        return nullptr;
    // A zero-byte request still gets a block of its own, so that it can be told apart from a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void _memDelete(void* block)
{
    std::free(block);
}
