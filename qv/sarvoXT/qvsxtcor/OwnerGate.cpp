#include "qv/sarvoXT/qvsxtcor/OwnerGate.h"

#include "platform/os/Log.h"
#include "platform/os/TestPoint.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

namespace qv::sarvoXT::XTCore::host_calls {

namespace {

/// How long a host's release of the core waits for calls into what the host has let go of. A call that takes longer
/// is stuck in the host's own code; the release then goes on, and says which calls it left behind.
constexpr std::chrono::seconds k_AwaitBound{20};

struct Entry
{
    std::thread::id thread;
    const void* gate;
    const char* what;
    bool letGo;
};

/// Built with the module and destroyed with it, after the core's last thread has ended.
struct Registry
{
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<Entry> entries;
};

Registry g_registry;

bool Mine(const Entry& entry)
{
    return entry.thread == std::this_thread::get_id();
}

/// Under the registry's mutex.
bool Awaited(const Entry& entry)
{
    return entry.letGo && !Mine(entry);
}

} // namespace

void begin(const void* gate, const char* what)
{
    std::lock_guard guard(g_registry.mutex);
    g_registry.entries.push_back({std::this_thread::get_id(), gate, what, false});
}

void end(const void* gate)
{
    std::lock_guard guard(g_registry.mutex);
    auto& entries = g_registry.entries;
    const auto found = std::find_if(entries.rbegin(), entries.rend(),
                                    [gate](const Entry& entry) { return entry.gate == gate && Mine(entry); });
    if (found == entries.rend())
        return;
    const bool awaited = found->letGo;
    entries.erase(std::next(found).base());
    if (awaited)
        g_registry.ended.notify_all();
}

void letGo(const void* gate)
{
    std::lock_guard guard(g_registry.mutex);
    for (Entry& entry : g_registry.entries)
        if (entry.gate == gate)
            entry.letGo = true;
}

bool inCall()
{
    std::lock_guard guard(g_registry.mutex);
    return std::any_of(g_registry.entries.begin(), g_registry.entries.end(), Mine);
}

void awaitLetGo()
{
    const auto pending = [] { return std::any_of(g_registry.entries.begin(), g_registry.entries.end(), Awaited); };
    std::unique_lock guard(g_registry.mutex);
    // A thread with the host's code on its stack would wait for others that may be waiting for it.
    if (std::any_of(g_registry.entries.begin(), g_registry.entries.end(), Mine) || !pending())
        return;
    guard.unlock();
    os::TestPoint("HostCalls::awaitLetGo");
    guard.lock();
    if (g_registry.ended.wait_for(guard, k_AwaitBound, [&] { return !pending(); }))
        return;
    std::string calls;
    for (const Entry& entry : g_registry.entries)
        if (Awaited(entry))
            calls += std::string(calls.empty() ? "" : ", ") + entry.what;
    TraceError("host_calls::awaitLetGo",
               "gave up after %d s waiting for the core's calls into objects their host let go of: %s",
               int(k_AwaitBound.count()), calls.c_str());
    logMsg("qvsxtcor: a host's release of the core gave up after %d s waiting for the core's calls into objects "
           "the host let go of (%s); the host's module may still be running them\n",
           int(k_AwaitBound.count()), calls.c_str());
}

} // namespace qv::sarvoXT::XTCore::host_calls
