// A host's object that the core calls on its own threads, held so that the host's module may go once the host has
// let go of it and of the core.
#pragma once

#include "qv/bxl/SmartPtr.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qv::sarvoXT::XTCore {

/// The threads that still call or release an owner that its host has let go of, one entry for each such call.
namespace owners_let_go {
void add(std::thread::id thread);
void remove(std::thread::id thread);
/// Until no other thread has an entry. Said in the trace when it is long.
void await();
} // namespace owners_let_go

/// Holds one owner. Once the host lets go, no call to it begins; it is released at once on the thread that let go,
/// or by the last call under way when that ends, and those calls count for `owners_let_go::await`. No host code runs
/// under the gate's mutex but the owner's `addRef`.
template <typename Owner>
class OwnerGate
{
public:
    using Pointer = qv::bxl::SmartPtr<Owner>;

    explicit OwnerGate(Pointer owner = {}) : owner_(std::move(owner)) {}
    OwnerGate(const OwnerGate&) = delete;
    OwnerGate& operator=(const OwnerGate&) = delete;

    /// The owner with a reference, or empty.
    Pointer get()
    {
        std::lock_guard gate(mutex_);
        return owner_;
    }

    /// Replaces the owner; nothing once the host has let go.
    void set(Pointer owner)
    {
        Pointer old;
        std::lock_guard gate(mutex_);
        if (letGo_)
            return;
        old = park(std::exchange(owner_, std::move(owner)));
    }

    /// The owner for a call of this thread, which `leave` ends; null when there is none. With `detach` the owner is
    /// taken out as well: no other call begins, and it goes with the last call out.
    Owner* enter(bool detach = false)
    {
        std::lock_guard gate(mutex_);
        Owner* owner = owner_.get();
        if (!owner)
            return nullptr;
        callers_.push_back(std::this_thread::get_id());
        if (detach)
            parked_.push_back(std::move(owner_));
        return owner;
    }

    void leave()
    {
        const std::thread::id self = std::this_thread::get_id();
        for (;;) {
            std::vector<Pointer> parked;
            {
                std::lock_guard gate(mutex_);
                // The last call out releases what was taken out while calls ran, and counts as a call until it has.
                if (callers_.size() != 1 || parked_.empty()) {
                    callers_.erase(std::find(callers_.begin(), callers_.end(), self));
                    if (counted_) {
                        owners_let_go::remove(self);
                        counted_ = !callers_.empty();
                    }
                    return;
                }
                parked.swap(parked_);
            }
        }
    }

    /// Runs `call` with the owner unless there is none; false then. `call` lets no exception out.
    template <typename Call>
    bool call(Call&& call)
    {
        Owner* owner = enter();
        if (!owner)
            return false;
        call(*owner);
        leave();
        return true;
    }

    /// The host has let go.
    void letGo()
    {
        Pointer owner;
        std::lock_guard gate(mutex_);
        letGo_ = true;
        owner = park(std::move(owner_));
        if (!callers_.empty() && !counted_) {
            counted_ = true;
            for (const std::thread::id caller : callers_)
                owners_let_go::add(caller);
        }
    }

    /// For the end of the object: no call runs then, since each holds it.
    void reset()
    {
        Pointer owner;
        std::lock_guard gate(mutex_);
        owner = std::move(owner_);
    }

private:
    /// Under the mutex: what the caller releases after leaving it, or nothing when calls run.
    Pointer park(Pointer owner)
    {
        if (!owner || callers_.empty())
            return owner;
        parked_.push_back(std::move(owner));
        return {};
    }

    std::mutex mutex_;
    Pointer owner_;
    std::vector<Pointer> parked_;
    std::vector<std::thread::id> callers_;
    bool letGo_ = false;
    bool counted_ = false;
};

} // namespace qv::sarvoXT::XTCore
