// A host that loads the driver with dlopen and writes an element of a session's buffer list while another thread
// starts that session, with the two calls stepped into each other at the list's lock. Usage:
//   list-change-host PATH-OF-VEXA.OUT CASE
// It prints "passed" and ends with code 0 when every check holds; a failed check prints what it found and ends with
// code 1.
//
// The steps come from two interposed platform calls. The list's lock is opened while the host creates the list, so
// the host wraps every lock opened then, and each take of it can hold its thread back. The unit's start allocates the
// kernel's copy of the list, a block of one entry per element, just before it reads the list for the kernel; the
// host notes that allocation, so that it knows when the start has come to its reading of the list.
#include "tests/support/HostCases.h"
#include "tests/vexa/bufferarrays/HostExports.h"
#include "vexa/vexa.h"

#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Sync.h"

#include <dlfcn.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace {

constexpr uint32_t kColumns = 640;
constexpr uint32_t kLines = 480;
constexpr uint32_t kWaitMs = 20000;
/// The list's elements: the first receives every frame and loops, the others receive none.
constexpr uint32_t kElements = 3;
/// The size of the kernel's copy of a list of kElements (one 32-byte entry each).
constexpr uint32_t kKernelCopyBytes = kElements * 32;
/// What the host writes over a buffer before the acquisition may write it.
constexpr uint8_t kHostsByte = 0x5A;

#define EXPORTS(X)                                                                                                     \
    LIST_SESSION_EXPORTS(X)                                                                                            \
    X(imgSetAttribute)                                                                                                 \
    X(imgSessionWaitBuffer)

EXPORTS(DECLARE_EXPORT)

} // namespace

#include "tests/vexa/bufferarrays/HostChecks.h"

namespace {

/// True once the flag is set, false when the limit passed first.
bool WaitFor(const std::atomic<bool>& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        sched_yield();
    }
    return true;
}

/// What the two threads of a case do, and how far each has got.
enum class Role
{
    None,
    Writer,
    Starter,
};
thread_local Role role = Role::None;
/// The number of takes of the list's lock that the thread has begun.
thread_local int takes = 0;
/// The starter has allocated the kernel's copy of the list.
thread_local bool copyAllocated = false;

/// The take of the list's lock at which the writer waits for the starter: 0 for none. A write whose look at the
/// list's session is apart from its change takes the lock three times (to read the sessions, in stepping the
/// session down, and to change the element); one that decides and changes in one step takes it fewer times and
/// never waits, and the case then runs the two calls one after the other.
int writerStopsAtTake = 0;
/// The writer waits when it first gives the list's lock back, until the starter has returned: a write that decides
/// and changes in one hold of the lock has changed the list then, and has not yet stepped the session down.
bool writerStopsAtFirstRelease = false;
/// The starter waits at its first take of the list's lock after it allocated the kernel's copy.
bool starterStops = false;
std::atomic<bool> writerStopped{false};
std::atomic<bool> writerTookAfterStop{false};
std::atomic<bool> writerReturned{false};
std::atomic<bool> starterStopped{false};
std::atomic<bool> starterReturned{false};

/// A lock of the driver's whose takes step the case's threads.
class SteppedLock final : public iSync
{
public:
    explicit SteppedLock(iSync* inner) : m_inner(inner) {}
    iSync* Inner() const { return m_inner; }

    uint32_t acquire(uint32_t timeoutMs, tStatus* status) override
    {
        ++takes;
        bool stopped = false;
        if (role == Role::Writer && takes == writerStopsAtTake) {
            writerStopped.store(true);
            WaitFor(starterStopped);
            stopped = true;
        } else if (role == Role::Starter && starterStops && copyAllocated) {
            starterStops = false;
            starterStopped.store(true);
            // Goes on once the writer has made its change, or when it returned without taking the lock again.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
            while (!writerTookAfterStop.load() && !writerReturned.load() && std::chrono::steady_clock::now() < end)
                sched_yield();
        }
        const uint32_t taken = m_inner->acquire(timeoutMs, status);
        if (stopped)
            m_writerHolds = true;
        return taken;
    }
    void release(tStatus* status) override
    {
        m_inner->release(status);
        if (role == Role::Writer && std::exchange(m_writerHolds, false))
            writerTookAfterStop.store(true);
        if (role == Role::Writer && std::exchange(writerStopsAtFirstRelease, false)) {
            writerStopped.store(true);
            WaitFor(starterReturned);
        }
    }
    void reset(tStatus* status) override { m_inner->reset(status); }
    void post(tSyncPostMode mode, uint32_t count, tStatus* status) override { m_inner->post(mode, count, status); }
    tKernelToken getKernelToken(tStatus* status) override { return m_inner->getKernelToken(status); }

private:
    iSync* m_inner;
    bool m_writerHolds = false;
};

/// Set while the host creates the list: every lock opened then is stepped.
std::atomic<bool> stepNewLocks{false};

/// The platform's own definition of a call that the host defines too. The platform library came with the module
/// (the host itself needs nothing of it), so it is found by its name among the libraries loaded.
template <typename Function>
Function Next(const char* name)
{
    void* platform = dlopen("libqv_platform.so", RTLD_LAZY | RTLD_NOLOAD);
    void* found = platform != nullptr ? dlsym(platform, name) : nullptr;
    if (found == nullptr) {
        std::fprintf(stderr, "%s: %s\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

} // namespace

iSync* syncOpen(const iSync::tParam& param, tStatus* status)
{
    static const auto open = Next<iSync* (*)(const iSync::tParam&, tStatus*)>("_Z8syncOpenRKN5iSync6tParamEPi");
    iSync* lock = open(param, status);
    if (!stepNewLocks || lock == nullptr)
        return lock;
    return new SteppedLock(lock);
}

void syncClose(iSync* sync, tStatus* status)
{
    static const auto close = Next<void (*)(iSync*, tStatus*)>("_Z9syncCloseP5iSyncPi");
    if (auto* stepped = dynamic_cast<SteppedLock*>(sync)) {
        close(stepped->Inner(), status);
        delete stepped;
        return;
    }
    close(sync, status);
}

void tMemBlockReferenceBase::allocate(uint32_t size, tStatus* status, tMemAllocationFlags flags, uint32_t alignment)
{
    static const auto allocate =
        Next<void (*)(tMemBlockReferenceBase*, uint32_t, tStatus*, tMemAllocationFlags, uint32_t)>(
            "_ZN22tMemBlockReferenceBase8allocateEjPijj");
    if (role == Role::Starter && size == kKernelCopyBytes)
        copyAllocated = true;
    allocate(this, size, status, flags, alignment);
}

namespace {

/// A session on img0 that acquires into system memory, configured on a list whose element 0 is the buffer `first`
/// and loops; the host's buffer `second` is to take its place.
struct ListSession
{
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
    uint32_t listId = 0;
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;

    int Set()
    {
        CHECK(p_imgInterfaceOpen("img0", &interfaceId));
        CHECK(p_imgSessionOpen(interfaceId, &sessionId));
        CHECK(p_imgSetAttribute(sessionId, kAttrAcquireToSystemMemory, 1));
        void* memory = nullptr;
        CHECK(p_imgCreateBuffer(sessionId, kImgHostMemory, kColumns * kLines, &memory));
        first = static_cast<uint8_t*>(memory);
        CHECK(p_imgCreateBuffer(sessionId, kImgHostMemory, kColumns * kLines, &memory));
        second = static_cast<uint8_t*>(memory);
        std::memset(first, kHostsByte, kColumns * kLines);
        std::memset(second, kHostsByte, kColumns * kLines);
        stepNewLocks = true;
        const int32_t created = p_imgCreateBufList(kElements, &listId);
        stepNewLocks = false;
        CHECK(created);
        CHECK(p_imgSetBufferElement2(listId, 0, kBufItemListBufferSize, kColumns * kLines));
        CHECK(p_imgSetBufferElement2(listId, 0, kBufItemAddress, static_cast<void*>(first)));
        CHECK(p_imgSetBufferElement2(listId, 0, kBufItemCommand, kImgCommandLoop));
        // Configured, the unit has programmed the list once before the race.
        CHECK(p_imgSessionConfigure(sessionId, listId));
        return 0;
    }
    int Close()
    {
        CHECK(p_imgClose(sessionId, 1));
        CHECK(p_imgClose(interfaceId, 1));
        CHECK(p_imgDisposeBufList(listId, 0));
        return 0;
    }
};

/// Runs the element write and the start on two threads, the one named first starting first and the other once the
/// first has stopped at its step (or returned); their statuses.
void Race(ListSession& session, Role first, int32_t& written, int32_t& started)
{
    const std::function<void()> write = [&] {
        role = Role::Writer;
        written = p_imgSetBufferElement2(session.listId, 0, kBufItemAddress, static_cast<void*>(session.second));
        writerReturned.store(true);
    };
    const std::function<void()> start = [&] {
        role = Role::Starter;
        started = p_imgSessionStartAcquisition(session.sessionId);
        starterReturned.store(true);
    };
    const bool writerFirst = first == Role::Writer;
    std::thread one(writerFirst ? write : start);
    const std::atomic<bool>& stopped = writerFirst ? writerStopped : starterStopped;
    const std::atomic<bool>& returned = writerFirst ? writerReturned : starterReturned;
    while (!stopped.load() && !returned.load())
        sched_yield();
    std::thread two(writerFirst ? start : write);
    one.join();
    two.join();
}

/// After the race, the caller gives the first buffer up and the acquisition goes on: frames reach the buffer that
/// element 0 names, and no other.
int FramesGoWhereTheListSays(ListSession& session, int32_t written, int32_t started)
{
    CHECK(started);
    uintptr_t element = 0;
    CHECK(p_imgGetBufferElement(session.listId, 0, kBufItemAddress, &element));
    const uint8_t* named = written == 0 ? session.second : session.first;
    EXPECT(element == reinterpret_cast<uintptr_t>(named));
    // The first buffer is the caller's to give up either way; if the unit still runs on it, it stays until the unit
    // lets it go.
    CHECK(p_imgDisposeBuffer(session.first));
    constexpr uint32_t kFrames = 3;
    for (uint32_t n = 0; n < kFrames; ++n)
        CHECK(p_imgSessionWaitBuffer(session.sessionId, n, kWaitMs));
    CHECK(p_imgSessionStopAcquisition(session.sessionId));
    // The buffer the element names now holds a whole frame of the loop.
    return written == 0 ? CheckSomeFrame(session.second, kLines) : 0;
}

// The writer has looked at the list's session and stops before it writes; the start then reads the list for the
// kernel and stops before it takes its holds, the writer writes, and the start goes on.
int ElementWriteRacingAStart()
{
    ListSession session;
    CHECK(session.Set());
    writerStopsAtTake = 3;
    starterStops = true;
    int32_t written = 0;
    int32_t started = 0;
    Race(session, Role::Writer, written, started);
    // The write came before the start took the list for its run.
    EXPECT(written == 0);
    EXPECT(FramesGoWhereTheListSays(session, written, started) == 0);
    return session.Close();
}

// The start comes to its reading of the list for the kernel and stops there; the write comes then.
int StartRacingAnElementWrite()
{
    ListSession session;
    CHECK(session.Set());
    // A change that takes the session back to initialized, so that the start validates and programs the list again.
    CHECK(p_imgSetBufferElement2(session.listId, 1, kBufItemCommand, kImgCommandNone));
    starterStops = true;
    int32_t written = 0;
    int32_t started = 0;
    Race(session, Role::Starter, written, started);
    EXPECT(starterStopped.load());
    // The start had taken the list for its run when the write came.
    EXPECT(written == kErrAcquisitionInProgress);
    EXPECT(FramesGoWhereTheListSays(session, written, started) == 0);
    return session.Close();
}

// The write has changed the list and not yet stepped the session down when the start comes: the start finds the
// list changed since the session validated it, and validates and programs it again before it runs.
int StartBetweenAWriteAndItsStepDown()
{
    ListSession session;
    CHECK(session.Set());
    writerStopsAtFirstRelease = true;
    int32_t written = 0;
    int32_t started = 0;
    Race(session, Role::Writer, written, started);
    EXPECT(writerStopped.load());
    EXPECT(written == 0);
    EXPECT(FramesGoWhereTheListSays(session, written, started) == 0);
    return session.Close();
}

constexpr test::HostCase kCases[] = {
    {"element_write_racing_a_start", ElementWriteRacingAStart},
    {"start_racing_an_element_write", StartRacingAnElementWrite},
    {"start_between_a_write_and_its_step_down", StartBetweenAWriteAndItsStepDown},
};

} // namespace

int main(int argc, char** argv)
{
    return test::RunHostCase(argc, argv, "list-change-host PATH CASE", kCases, [](void* driver) {
        EXPORTS(BIND_EXPORT)
        return 0;
    });
}
