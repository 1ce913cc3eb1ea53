// The kernel side of the call gate: the dispatcher that every request block passes, and its table of one row per
// kernel operation.
#pragma once

#include "vexa/shared/ModuleWide.h"

#include "platform/util/Export.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>

/// Receives every request block of the user side.
class KernelSideDispatch
{
public:
    virtual ~KernelSideDispatch() = default;

    /// Waits for kernel initialisation, takes over its status, and runs the operation's row unless that status is an
    /// error. A code outside the table runs nothing.
    virtual void libDispatch(void* block);
};

/// The dispatcher of the loaded module; null before load, after unload and after a failed creation.
extern ModuleWidePointer<KernelSideDispatch> theDispatcher;

/// Waits until no kernel call runs and keeps new ones waiting while the lock lives: for tearing the kernel down.
std::unique_lock<std::shared_mutex> HoldOffKernelCalls();

/// Hands the block to the dispatcher when `status` holds no error. `size` is not used.
QV_EXPORT void SingleModeDispatch(void* block, unsigned long size, int32_t& status);

namespace Kernel {

/// One row of the dispatch table: it knows the argument list of its operation.
class EntryBase
{
public:
    virtual void Execute(void* block) const = 0;

protected:
    ~EntryBase() = default;
};

/// The row of an operation code, or null for a code outside the table.
const EntryBase* DispatchRow(uint32_t operationCode);

} // namespace Kernel
