#include "vexa/source/Kernel/KernelSideDispatch.h"

#include "vexa/source/Kernel/Interface/KernelOperations.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/KernelProlog.h"
#include "vexa/source/Kernel/RequestBlock.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <utility>

constinit ModuleWidePointer<KernelSideDispatch> theDispatcher{"kernel-side dispatcher"};

namespace {

/// Re-initialising the kernel replaces the initialisation object, the device table and the memory map that every
/// other kernel call uses, so it runs alone: it holds this exclusively, every other call holds it shared.
std::shared_mutex kernelReplacement;

constexpr uint32_t kReinitKernelCode = 105;

void Dispatch(void* block, uint32_t code)
{
    int32_t& status = *Kernel::RequestHeaderStatus(block);
    WaitForKernelInit(status);
    if (status < 0)
        return;
    if (const Kernel::EntryBase* row = Kernel::DispatchRow(code))
        row->Execute(block);
}

} // namespace

void KernelSideDispatch::libDispatch(void* block)
{
    const uint32_t code = Kernel::RequestHeaderCode(block);
    if (code == kReinitKernelCode) {
        std::unique_lock alone(kernelReplacement);
        Dispatch(block, code);
    } else {
        std::shared_lock shared(kernelReplacement);
        Dispatch(block, code);
    }
}

std::unique_lock<std::shared_mutex> HoldOffKernelCalls()
{
    return std::unique_lock(kernelReplacement);
}

void SingleModeDispatch(void* block, unsigned long /*size*/, int32_t& status)
{
    if (status < 0)
        return;
    KernelSideDispatch* dispatcher = theDispatcher.Get();
    if (dispatcher == nullptr) {
        // After a failed load, or after unload: there is no kernel side to run anything.
        vexa::SetError(*Kernel::RequestHeaderStatus(block), kErrUnknown);
        return;
    }
    dispatcher->libDispatch(block);
}

namespace Kernel {

namespace {

/// The row of an operation R(A...): it takes the arguments out of the block, pins the devices they name, runs the
/// operation unless a device has gone, stores the result and releases what it pinned, last first. One class serves
/// every arity; operations of the same signature share it.
template <typename R, typename... A>
class EntryInfo final : public EntryBase
{
public:
    constexpr explicit EntryInfo(Imp::Operation<R, A...>* operation) : m_operation(operation) {}

    void Execute(void* block) const override { Run(RequestView<R, A...>(block), std::index_sequence_for<A...>{}); }

private:
    template <std::size_t... I>
    void Run(RequestView<R, A...> view, std::index_sequence<I...>) const
    {
        int32_t& status = view.Status();
        // Every prolog runs, left to right; since a prolog fails only on an error and the status never improves,
        // the ones that succeeded are the leading ones.
        std::size_t pinned = 0;
        ((pinned += KernelProlog(view.template Field<I>(), status) ? 1 : 0), ...);
        if (status != kErrDeviceGone) {
            if constexpr (std::is_void_v<R>)
                m_operation(Argument<I>(view)..., status);
            else
                view.SetResult(m_operation(Argument<I>(view)..., status));
        }
        ReleaseFrom<sizeof...(A)>(view, pinned, status);
    }

    /// A by-value argument is passed as a copy of the block's field, a reference as the object the block names.
    template <std::size_t I>
    static decltype(auto) Argument(const RequestView<R, A...>& view)
    {
        using T = std::tuple_element_t<I, std::tuple<A...>>;
        if constexpr (std::is_reference_v<T>)
            return static_cast<T>(*view.template Field<I>());
        else
            return T(view.template Field<I>());
    }

    template <std::size_t N>
    static void ReleaseFrom(const RequestView<R, A...>& view, std::size_t pinned, int32_t& status)
    {
        if constexpr (N > 0) {
            if (N <= pinned)
                KernelEpilog(view.template Field<N - 1>(), status);
            ReleaseFrom<N - 1>(view, pinned, status);
        }
    }

    Imp::Operation<R, A...>* m_operation;
};

#define VEXA_DEFINE_ROW(code, name, R, ...) constexpr EntryInfo<R __VA_OPT__(, ) __VA_ARGS__> row##code{&Imp::name};
VEXA_KERNEL_OPERATIONS(VEXA_DEFINE_ROW)
#undef VEXA_DEFINE_ROW

constexpr std::array<const EntryBase*, kKernelOperationCount> BuildTable()
{
    std::array<const EntryBase*, kKernelOperationCount> table{};
#define VEXA_PLACE_ROW(code, name, R, ...) table[code] = &row##code;
    VEXA_KERNEL_OPERATIONS(VEXA_PLACE_ROW)
#undef VEXA_PLACE_ROW
    return table;
}

// Built at compile time: no row is ever missing, and no start-up order is involved.
constexpr std::array<const EntryBase*, kKernelOperationCount> dispatchTable = BuildTable();

constexpr bool EveryRowFilled()
{
    for (const EntryBase* row : dispatchTable)
        if (row == nullptr)
            return false;
    return true;
}
static_assert(EveryRowFilled(), "every operation code from 0 to 145 has its row");

} // namespace

const EntryBase* DispatchRow(uint32_t operationCode)
{
    return operationCode < dispatchTable.size() ? dispatchTable[operationCode] : nullptr;
}

} // namespace Kernel
