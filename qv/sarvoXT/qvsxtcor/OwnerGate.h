// A host's object that the core calls, or releases, on its own threads: a socket's owner, a timer's owner, a
// registered service. Held so that the host may unload its module once it has let go of the object and of the core.
#pragma once

#include "qv/bxl/SmartPtr.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace qv::sarvoXT::XTCore {

/// Every call that a thread makes through a gate, one entry each, from before the host's code runs until the core
/// has nothing of the host's left from it. Taken after a gate's mutex, never before.
namespace host_calls {
/// The calling thread's call through `gate`; `what` names it in the line of a long wait.
void begin(const void* gate, const char* what);
void end(const void* gate);
/// The calls through `gate` under way now are calls into an object that its host has let go of.
void letGo(const void* gate);
/// Whether the calling thread is inside a call through a gate: the host's code is on its stack.
bool inCall();
/// Until no other thread is inside a call into an object that its host has let go of, or the bound has passed;
/// then a line names the calls still under way. A thread that is itself inside a call does not wait, so no two
/// threads wait for each other here. Takes no lock of the core's but the registry's own.
void awaitLetGo();
} // namespace host_calls

/// Holds one object of a host. Once the host lets go, no call to it begins; it is released at once on the thread
/// that let go, or by the last call under way when that ends, while that call still counts for
/// `host_calls::awaitLetGo`. No host code runs under the gate's mutex but the object's `addRef`.
template <typename Owner>
class OwnerGate
{
public:
    using Pointer = qv::bxl::SmartPtr<Owner>;

    explicit OwnerGate(Pointer owner = {}) : owner_(std::move(owner)) {}
    OwnerGate(const OwnerGate&) = delete;
    OwnerGate& operator=(const OwnerGate&) = delete;
    /// No call runs then, since each holds the object the gate belongs to.
    ~OwnerGate() { reset(); }

    /// The object with a reference, for the host's own thread; empty once let go of.
    Pointer get()
    {
        std::lock_guard gate(mutex_);
        return owner_;
    }

    /// Replaces the object; once the host has let go, nothing is taken any more.
    void set(Pointer owner)
    {
        // Released after the block, outside the mutex, since its release runs the host's code.
        Pointer old;
        {
            std::lock_guard gate(mutex_);
            if (letGo_)
                return;
            old = park(std::exchange(owner_, std::move(owner)));
        }
    }

    /// The object for a call of this thread, which `leave` ends; null when there is none, and then no call began.
    /// With `detach` the object is taken out as well: no other call begins, and it goes with the last call out.
    Owner* enter(const char* what, bool detach = false)
    {
        std::lock_guard gate(mutex_);
        Owner* owner = owner_.get();
        if (!owner)
            return nullptr;
        ++callers_;
        host_calls::begin(this, what);
        if (detach)
            parked_.push_back(std::move(owner_));
        return owner;
    }

    void leave()
    {
        std::vector<Pointer> parked;
        {
            std::lock_guard gate(mutex_);
            if (--callers_ == 0)
                parked.swap(parked_);
        }
        // The host's code of these releases runs while this call still counts.
        parked.clear();
        host_calls::end(this);
    }

    /// Runs `call` with the object unless there is none; false then. `call` lets no exception out.
    template <typename Call>
    bool call(const char* what, Call&& call)
    {
        Owner* owner = enter(what);
        if (!owner)
            return false;
        call(*owner);
        leave();
        return true;
    }

    /// The host has let go: from here on the gate calls nothing, and takes nothing.
    void letGo()
    {
        // Declared before the guard, so that it is released once the mutex is given back.
        Pointer owner;
        std::lock_guard gate(mutex_);
        letGo_ = true;
        owner = park(std::move(owner_));
        if (callers_ > 0)
            host_calls::letGo(this);
    }

    /// Drops the object without a call under way, as the end of what holds the gate does.
    void reset()
    {
        // Declared before the guard, so that they are released once the mutex is given back.
        Pointer owner;
        std::vector<Pointer> parked;
        std::lock_guard gate(mutex_);
        owner = std::move(owner_);
        parked.swap(parked_);
    }

private:
    /// Under the mutex: what the caller releases once it has left the mutex, or nothing while calls run.
    Pointer park(Pointer owner)
    {
        if (!owner || callers_ == 0)
            return owner;
        parked_.push_back(std::move(owner));
        return {};
    }

    std::mutex mutex_;
    Pointer owner_;
    std::vector<Pointer> parked_;
    uint32_t callers_ = 0;
    bool letGo_ = false;
};

} // namespace qv::sarvoXT::XTCore
