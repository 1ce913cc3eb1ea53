#include "qv/sarvoXT/qvsxtcor/OwnerGate.h"

#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <chrono>
#include <condition_variable>
#include <set>

namespace qv::sarvoXT::XTCore::owners_let_go {

namespace {

/// A wait this long is said, and said again after as long.
constexpr std::chrono::seconds k_WaitTrace{10};

/// Built with the module and destroyed with it, after the core's last thread has ended.
struct Calls
{
    std::mutex mutex;
    std::condition_variable settled;
    std::multiset<std::thread::id> threads;
};

Calls g_calls;

} // namespace

void add(std::thread::id thread)
{
    std::lock_guard guard(g_calls.mutex);
    g_calls.threads.insert(thread);
}

void remove(std::thread::id thread)
{
    std::lock_guard guard(g_calls.mutex);
    if (const auto found = g_calls.threads.find(thread); found != g_calls.threads.end())
        g_calls.threads.erase(found);
    g_calls.settled.notify_all();
}

void await()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock guard(g_calls.mutex);
    while (!g_calls.settled.wait_for(guard, k_WaitTrace,
                                     [&] { return g_calls.threads.size() == g_calls.threads.count(self); }))
        TraceLog(k_TagSocketLife, "owners_let_go::await", "Waiting on %d calls to owners whose hosts let go of them",
                 int(g_calls.threads.size() - g_calls.threads.count(self)));
}

} // namespace qv::sarvoXT::XTCore::owners_let_go
