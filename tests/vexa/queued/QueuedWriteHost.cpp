// A Wirebench-style host that loads the driver with dlopen and gives memory up while the driver's worker or another
// board may still write it: a driver buffer disposed of under a queued copy or during a copy into it, caller memory
// whose copies are cancelled, stopped or closed, a host image of one board's running list handed to another board's
// grab and copy, the host's list of an interface that qvvexauCloseAll or its plain close closed. Usage:
//   queued-write-host PATH-OF-VEXA.OUT CASE
// It prints "passed" and ends with code 0 when every check holds; a failed check prints what it found and ends with
// code 1. Everything it opened is closed and the module unloaded before the end, so that a leak checker sees what the
// driver still holds.
#include "vexa/vexa.h"

#include "hosts/image/ImageLibrary.h"
#include "hosts/wirebench/RealTimeHost.h"
#include "platform/ksl/MemBlock.h"

#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kColumns = 640;
constexpr uint32_t kLines = 480;
constexpr uint32_t kRingSize = 4;
constexpr uint32_t kWaitMs = 20000;
constexpr uint32_t kNoOverride = 0xFFFFFFFF;
/// What the host writes over its own memory before it hands it to the driver.
constexpr uint8_t kHostsByte = 0x5A;
/// The trigger action that starts each buffer.
constexpr uint32_t kTriggerEachBuffer = 3;

#define EXPORTS(X)                                                                                                     \
    X(imgInterfaceOpen_WB)                                                                                             \
    X(imgClose_WB)                                                                                                     \
    X(imgSessionOpen)                                                                                                  \
    X(imgClose)                                                                                                        \
    X(qvvexauCloseAll)                                                                                                 \
    X(imgRingSetup)                                                                                                    \
    X(imgSessionStopAcquisition)                                                                                       \
    X(imgSessionAbort)                                                                                                 \
    X(imgSessionStartAcquisition)                                                                                      \
    X(imgSessionConfigure)                                                                                             \
    X(imgSessionTriggerConfigure2)                                                                                     \
    X(imgSetAttribute)                                                                                                 \
    X(imgGetAttribute)                                                                                                 \
    X(imgCreateBuffer)                                                                                                 \
    X(imgDisposeBuffer)                                                                                                \
    X(imgCreateBufList_WB)                                                                                             \
    X(imgDisposeBufList)                                                                                               \
    X(imgGetBufList_WB)                                                                                                \
    X(imgAssociateBufListWithInterface_WB)                                                                             \
    X(imgGetImageFromBufList_WB)                                                                                       \
    X(imgConfigureBuffer_WB)                                                                                           \
    X(imgSetBufferElement2)                                                                                            \
    X(imgGrabAcquire_WB)                                                                                               \
    X(imgCopyAcquiredBuffer_WB)                                                                                        \
    X(imgSessionCopyAreaWithOccur)                                                                                     \
    X(imgSessionCancelOccurrences)                                                                                     \
    X(imgSessionWaitBuffer)                                                                                            \
    X(imgGetOccurData)                                                                                                 \
    X(imgSessionCopyBufferByNumber)                                                                                    \
    X(imgSnap)                                                                                                         \
    X(imgGetBufferElement)

#define DECLARE(name) decltype(&::name) p_##name = nullptr;
EXPORTS(DECLARE)
#undef DECLARE

/// True, after saying what went wrong, when a check of the line failed: a call that failed, a condition that does
/// not hold, or a status other than the one expected.
bool CallFailed(int32_t status, const char* call, int line)
{
    if (status >= 0)
        return false;
    std::fprintf(stderr, "line %d: %s failed: 0x%08X\n", line, call, static_cast<unsigned>(status));
    return true;
}
bool DoesNotHold(bool holds, const char* condition, int line)
{
    if (!holds)
        std::fprintf(stderr, "line %d: %s does not hold\n", line, condition);
    return !holds;
}
bool AnswersOtherwise(int32_t status, int32_t expected, const char* call, int line)
{
    if (status != expected)
        std::fprintf(stderr, "line %d: %s answered 0x%08X, not 0x%08X\n", line, call, static_cast<unsigned>(status),
                     static_cast<unsigned>(expected));
    return status != expected;
}

// Each leaves the case with 1 when its check fails.
#define CHECK(call)                                                                                                    \
    do {                                                                                                               \
        if (CallFailed((call), #call, __LINE__))                                                                       \
            return 1;                                                                                                  \
    } while (0)
#define EXPECT(condition)                                                                                              \
    do {                                                                                                               \
        if (DoesNotHold((condition), #condition, __LINE__))                                                            \
            return 1;                                                                                                  \
    } while (0)
#define EXPECT_STATUS(call, expected)                                                                                  \
    do {                                                                                                               \
        if (AnswersOtherwise((call), static_cast<int32_t>(expected), #call, __LINE__))                                 \
            return 1;                                                                                                  \
    } while (0)

/// The byte that the camera writes at column x of line y of the acquisition's frame n.
uint8_t FramePixel(uint32_t x, uint32_t y, uint32_t n)
{
    return static_cast<uint8_t>(x + 3 * y + 7 * n);
}

/// 0 when the buffer holds frame n whole.
int CheckFrame(const uint8_t* image, uint32_t n)
{
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kColumns; ++x)
            if (image[y * kColumns + x] != FramePixel(x, y, n)) {
                std::fprintf(stderr, "frame %u: line %u column %u reads %u\n", n, y, x, image[y * kColumns + x]);
                return 1;
            }
    return 0;
}

/// 0 when every byte is still the host's own.
int CheckUntouched(const std::vector<uint8_t>& memory)
{
    for (size_t i = 0; i < memory.size(); ++i)
        if (memory[i] != kHostsByte) {
            std::fprintf(stderr, "byte %zu was written after the cancel: %u\n", i, memory[i]);
            return 1;
        }
    return 0;
}

/// An interface of the host with one session; both closed when it goes, unless the case closed them.
struct HostSession
{
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;

    int Open(const char* name)
    {
        CHECK(p_imgInterfaceOpen_WB(name, &interfaceId));
        CHECK(p_imgSessionOpen(interfaceId, &sessionId));
        return 0;
    }
    int Close()
    {
        if (sessionId != 0)
            CHECK(p_imgClose(sessionId, 1));
        if (interfaceId != 0)
            CHECK(p_imgClose_WB(interfaceId, 1));
        sessionId = interfaceId = 0;
        return 0;
    }
};

/// Opens a session of the host on each board of the bus, img0 and img1; 1 when a step failed.
int OpenBothBoards(HostSession& onImg0, HostSession& onImg1)
{
    CHECK(onImg0.Open("img0"));
    return onImg1.Open("img1");
}

/// A host image with a name, disposed of with the case.
struct HostImage
{
    GRImage_struct* image = nullptr;
    WB_GRImage cluster{};

    explicit HostImage(const std::string& name)
    {
        grimage::NewImage(&image, 0, 0, 0, 0);
        cluster = {wirebench::NewStringHandle(name), image};
    }
    ~HostImage()
    {
        DSDisposeHandle(static_cast<UHandle>(cluster.name));
        grimage::DisposeImage(image);
    }
    HostImage(const HostImage&) = delete;
    HostImage& operator=(const HostImage&) = delete;
};

/// The outcome of a queued request once its occurrence fired.
struct Outcome
{
    int32_t status = 0;
    uint32_t number = 0;
    uint32_t index = 0;
};

/// Waits for the occurrence and collects what its request left.
int Collect(uint32_t occurrence, Outcome& outcome)
{
    EXPECT(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
    uint32_t notReady = 1;
    outcome.status = p_imgGetOccurData(&occurrence, &outcome.number, &outcome.index, nullptr, &notReady);
    EXPECT(notReady == 0);
    return 0;
}

/// Starts a ring of kRingSize buffers (the driver's for null entries) in which each buffer waits for a software
/// trigger.
int StartTriggeredRing(const HostSession& host, void** ring)
{
    CHECK(p_imgSessionTriggerConfigure2(host.sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kWaitMs,
                                        kTriggerEachBuffer));
    CHECK(p_imgRingSetup(host.sessionId, kRingSize, ring, 0, 1));
    return 0;
}

// A copy queued into a driver buffer that the caller disposes of before the buffer to copy has come: the dispose
// succeeds, the copy still gets its frame whole, and the buffer is freed once the copy lets go of it.
int QueuedCopyIntoADisposedBuffer()
{
    HostSession host;
    CHECK(host.Open("img0"));
    void* ring[kRingSize] = {};
    CHECK(p_imgRingSetup(host.sessionId, kRingSize, ring, 0, 1));
    void* buffer = nullptr;
    CHECK(p_imgCreateBuffer(host.sessionId, kImgHostMemory, kColumns * kLines, &buffer));
    // Buffer 40 is far enough ahead that the request is still waiting when the buffer goes.
    constexpr uint32_t kAhead = 40;
    const uint32_t occurrence = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, kAhead, 0, 0, kLines, kColumns, buffer, kColumns,
                                        kImgOverwriteGetNewest, &occurrence));
    EXPECT_STATUS(p_imgDisposeBuffer(buffer), 0);
    Outcome outcome;
    CHECK(Collect(occurrence, outcome));
    EXPECT_STATUS(outcome.status, 0);
    EXPECT(outcome.number == kAhead);
    // The buffer was the caller's to give up once, and it is gone now.
    EXPECT_STATUS(p_imgDisposeBuffer(buffer), kErrUnknownBufferAddress);
    wirebench::DisposeOccurrence(occurrence);
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    return host.Close();
}

// Copies queued into the caller's memory, cancelled while the first runs and waits for a frame that only a software
// trigger sends and the second waits behind it: after the cancel returns, neither writes a byte, both report the
// buffer as not available, and a copy queued after the cancel gets its frame whole.
int CancelledCopiesIntoCallerMemory()
{
    HostSession host;
    CHECK(host.Open("img0"));
    void* ring[kRingSize] = {};
    CHECK(StartTriggeredRing(host, ring));

    std::vector<uint8_t> first(kColumns * kLines, kHostsByte);
    std::vector<uint8_t> second(kColumns * kLines, kHostsByte);
    const uint32_t running = wirebench::NewOccurrence();
    const uint32_t behind = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, 0, 0, 0, kLines, kColumns, first.data(), kColumns,
                                        kImgOverwriteGetNewest, &running));
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, 1, 0, 0, kLines, kColumns, second.data(), kColumns,
                                        kImgOverwriteGetNewest, &behind));
    CHECK(p_imgSessionCancelOccurrences(host.sessionId, 0));

    // The frames the requests waited for come only now.
    for (int trigger = 0; trigger < 2; ++trigger)
        CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
    CHECK(p_imgSessionWaitBuffer(host.sessionId, 1, kWaitMs));
    Outcome outcome;
    CHECK(Collect(running, outcome));
    EXPECT_STATUS(outcome.status, kErrBufferNotAvailable);
    CHECK(Collect(behind, outcome));
    EXPECT_STATUS(outcome.status, kErrBufferNotAvailable);
    CHECK(CheckUntouched(first));
    CHECK(CheckUntouched(second));

    // The cancel was for what was queued then; a new copy runs.
    std::vector<uint8_t> later(kColumns * kLines, kHostsByte);
    const uint32_t after = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, 2, 0, 0, kLines, kColumns, later.data(), kColumns,
                                        kImgOverwriteGetNewest, &after));
    CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
    CHECK(Collect(after, outcome));
    EXPECT_STATUS(outcome.status, 0);
    EXPECT(outcome.number == 2);
    CHECK(CheckFrame(later.data(), 2));

    for (const uint32_t occurrence : {running, behind, after})
        wirebench::DisposeOccurrence(occurrence);
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    return host.Close();
}

// Copies queued into the caller's memory, each waiting for a frame that only a software trigger sends, when the
// caller takes its memory back otherwise than by a cancel: a stop and an abort of the acquisition (each followed by a
// new start), and the close of the session that queued the copy while another session keeps the unit running. Once the
// stop, the abort or the close has returned, no copy writes a byte, and each reports the buffer as not available.
int StoppedAndClosedCopiesIntoCallerMemory()
{
    HostSession host;
    CHECK(host.Open("img0"));
    void* ring[kRingSize] = {};
    CHECK(StartTriggeredRing(host, ring));

    std::vector<uint8_t> stopped(kColumns * kLines, kHostsByte);
    const uint32_t beforeTheStop = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, 0, 0, 0, kLines, kColumns, stopped.data(), kColumns,
                                        kImgOverwriteGetNewest, &beforeTheStop));
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    CHECK(p_imgSessionStartAcquisition(host.sessionId));
    CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
    CHECK(p_imgSessionWaitBuffer(host.sessionId, 0, kWaitMs));
    Outcome outcome;
    CHECK(Collect(beforeTheStop, outcome));
    EXPECT_STATUS(outcome.status, kErrBufferNotAvailable);
    CHECK(CheckUntouched(stopped));

    std::vector<uint8_t> aborted(kColumns * kLines, kHostsByte);
    const uint32_t beforeTheAbort = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, 1, 0, 0, kLines, kColumns, aborted.data(), kColumns,
                                        kImgOverwriteGetNewest, &beforeTheAbort));
    uint32_t abortedAt = 0;
    CHECK(p_imgSessionAbort(host.sessionId, &abortedAt));
    // The abort took the triggers away with the acquisition: a new ring starts it again.
    void* again[kRingSize] = {};
    CHECK(StartTriggeredRing(host, again));
    for (int trigger = 0; trigger < 2; ++trigger)
        CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
    CHECK(p_imgSessionWaitBuffer(host.sessionId, 1, kWaitMs));
    CHECK(Collect(beforeTheAbort, outcome));
    EXPECT_STATUS(outcome.status, kErrBufferNotAvailable);
    CHECK(CheckUntouched(aborted));

    uint32_t other = 0;
    CHECK(p_imgSessionOpen(host.interfaceId, &other));
    std::vector<uint8_t> closed(kColumns * kLines, kHostsByte);
    const uint32_t beforeTheClose = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(other, 2, 0, 0, kLines, kColumns, closed.data(), kColumns,
                                        kImgOverwriteGetNewest, &beforeTheClose));
    CHECK(p_imgClose(other, 0));
    CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
    CHECK(p_imgSessionWaitBuffer(host.sessionId, 2, kWaitMs));
    CHECK(Collect(beforeTheClose, outcome));
    EXPECT_STATUS(outcome.status, kErrBufferNotAvailable);
    CHECK(CheckUntouched(closed));

    for (const uint32_t occurrence : {beforeTheStop, beforeTheAbort, beforeTheClose})
        wirebench::DisposeOccurrence(occurrence);
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    return host.Close();
}

/// Spins until the flag is set or the time is up; true when it was set.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        sched_yield();
    }
    return true;
}

/// The page of the ring's first buffer that the copy reads last: made unreadable, so that the copy stops in the middle
/// of its write, in the fault handler below, until the host lets it go on.
uint8_t* stalledPage = nullptr;
size_t pageBytes = 0;
std::atomic<bool> copyStalled{false};
std::atomic<bool> copyMayGoOn{false};

void OnStalledRead(int, siginfo_t* info, void*)
{
    auto* address = static_cast<uint8_t*>(info->si_addr);
    if (stalledPage == nullptr || address < stalledPage || address >= stalledPage + pageBytes)
        _exit(2);
    copyStalled.store(true);
    while (!copyMayGoOn.load())
        sched_yield();
    mprotect(stalledPage, pageBytes, PROT_READ | PROT_WRITE);
}

/// A ring of the caller's pages with software triggers whose buffer 0 holds frame 0 and whose last page is made
/// unreadable, so that a copy of buffer 0 stops halfway through its write in the fault handler above.
struct StalledRing
{
    void* ring[kRingSize] = {};
    size_t bytes = 0;
    struct sigaction previous
    {};

    int Set(const HostSession& host)
    {
        pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        bytes = (kColumns * kLines + pageBytes - 1) / pageBytes * pageBytes;
        for (void*& buffer : ring) {
            buffer = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            EXPECT(buffer != MAP_FAILED);
        }
        CHECK(StartTriggeredRing(host, ring));
        CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
        CHECK(p_imgSessionWaitBuffer(host.sessionId, 0, kWaitMs));
        struct sigaction action
        {};
        action.sa_sigaction = OnStalledRead;
        action.sa_flags = SA_SIGINFO;
        EXPECT(sigaction(SIGSEGV, &action, &previous) == 0);
        stalledPage = static_cast<uint8_t*>(ring[0]) + bytes - pageBytes;
        EXPECT(mprotect(stalledPage, pageBytes, PROT_NONE) == 0);
        return 0;
    }
    /// After the acquisition has stopped.
    void Unmap()
    {
        sigaction(SIGSEGV, &previous, nullptr);
        for (void* buffer : ring)
            munmap(buffer, bytes);
    }
};

// A driver buffer that another thread disposes of while a synchronous copy into it is halfway through its write:
// the dispose succeeds at once, the copy writes its frame whole into memory that is still there, and the buffer is
// freed once the copy lets go of it.
int DisposedDuringASynchronousCopy()
{
    HostSession host;
    CHECK(host.Open("img0"));
    StalledRing stalled;
    CHECK(stalled.Set(host));
    void* buffer = nullptr;
    CHECK(p_imgCreateBuffer(0, kImgHostMemory, kColumns * kLines, &buffer));

    std::atomic<int32_t> disposed{1};
    std::thread disposer([&] {
        if (WaitFor(copyStalled, std::chrono::milliseconds(kWaitMs)))
            disposed.store(p_imgDisposeBuffer(buffer));
        copyMayGoOn.store(true);
    });
    uint32_t copied = 0;
    uint32_t index = 0;
    const int32_t status =
        p_imgSessionCopyBufferByNumber(host.sessionId, 0, buffer, kImgOverwriteGetNewest, &copied, &index);
    disposer.join();
    EXPECT_STATUS(status, 0);
    EXPECT_STATUS(disposed.load(), 0);
    EXPECT(copied == 0);
    // Given up once, the buffer went with the copy's hold.
    EXPECT_STATUS(p_imgDisposeBuffer(buffer), kErrUnknownBufferAddress);
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    CHECK(host.Close());
    stalled.Unmap();
    return 0;
}

/// Has the session acquire into system memory over a region of 320 x 120, so that host images serve as its buffers;
/// 1 when a step failed.
int AcquireIntoHostImages(uint32_t sessionId)
{
    CHECK(p_imgSetAttribute(sessionId, kAttrAcquireToSystemMemory, 1));
    CHECK(p_imgSetAttribute(sessionId, kAttrRoiWidth, 320));
    CHECK(p_imgSetAttribute(sessionId, kAttrRoiHeight, 120));
    return 0;
}

// Starts the session on a looping list of four host images of 320 x 120, acquired into system memory; 1 when a
// step failed.
int StartRingOfHostImages(uint32_t sessionId, std::vector<std::unique_ptr<HostImage>>& images)
{
    CHECK(AcquireIntoHostImages(sessionId));
    uint32_t list = 0;
    CHECK(p_imgCreateBufList_WB(sessionId, kRingSize, &list));
    for (uint32_t i = 0; i < kRingSize; ++i) {
        images.push_back(std::make_unique<HostImage>("buffer " + std::to_string(i)));
        CHECK(p_imgConfigureBuffer_WB(sessionId, i, &images[i]->cluster, kNoOverride, 0));
        CHECK(p_imgSetBufferElement2(list, i, kBufItemCommand, i + 1 == kRingSize ? kImgCommandLoop : kImgCommandNext));
    }
    CHECK(p_imgSessionConfigure(sessionId, list));
    CHECK(p_imgSessionStartAcquisition(sessionId));
    return 0;
}

/// Sets a ring up on the session and hands a host image of another board's running list to its grab and its copy:
/// each is refused with 0xBFF60106 and leaves the image's shape and pixels as they were; 1 when not.
int RingRefusesToGrabOrCopyInto(uint32_t sessionId, HostImage& taken)
{
    const uint8_t* pixels = taken.image->pixels;
    void* ring[kRingSize] = {};
    CHECK(p_imgRingSetup(sessionId, kRingSize, ring, 0, 1));
    uint32_t number = 0;
    uint32_t index = 0;
    EXPECT_STATUS(p_imgGrabAcquire_WB(sessionId, 0, &taken.cluster, &number), kErrImageAlreadyBuffer);
    UHandle rectangle = DSNewHandle(5 * sizeof(uint32_t));
    std::memset(*rectangle, 0, 5 * sizeof(uint32_t));
    const int32_t copied =
        p_imgCopyAcquiredBuffer_WB(sessionId, static_cast<uint32_t>(kImgBufferLast), kImgOverwriteGetNewest, rectangle,
                                   &taken.cluster, &number, &index);
    DSDisposeHandle(rectangle);
    EXPECT_STATUS(copied, kErrImageAlreadyBuffer);
    EXPECT(taken.image->width == 320 && taken.image->height == 120 && taken.image->pixels == pixels);
    return 0;
}

// img0 acquires into a list of four host images; img1's grab and copy are handed one of those images, and img1's
// own list one of them too: each is refused with 0xBFF60106 and the image keeps its shape and its pixels, which
// img0's board goes on filling.
int HostImageOfAnotherBoardsRunningList()
{
    HostSession first;
    HostSession second;
    CHECK(OpenBothBoards(first, second));
    std::vector<std::unique_ptr<HostImage>> images;
    if (StartRingOfHostImages(first.sessionId, images) != 0)
        return 1;

    HostImage& taken = *images[0];
    const uint8_t* pixels = taken.image->pixels;
    CHECK(RingRefusesToGrabOrCopyInto(second.sessionId, taken));

    // img1's own list of host images may not take it either, once img1 acquires into system memory too.
    CHECK(p_imgSessionStopAcquisition(second.sessionId));
    CHECK(p_imgSetAttribute(second.sessionId, kAttrAcquireToSystemMemory, 1));
    uint32_t secondList = 0;
    CHECK(p_imgCreateBufList_WB(second.sessionId, 1, &secondList));
    EXPECT_STATUS(p_imgConfigureBuffer_WB(second.sessionId, 0, &taken.cluster, kNoOverride, 0), kErrImageAlreadyBuffer);
    EXPECT(taken.image->width == 320 && taken.image->height == 120 && taken.image->pixels == pixels);

    // img0's board still fills its images whole.
    uint32_t last = 0;
    CHECK(p_imgGetAttribute(first.sessionId, kAttrLastBufferNum, &last));
    CHECK(p_imgSessionWaitBuffer(first.sessionId, last + 2, kWaitMs));
    CHECK(p_imgSessionStopAcquisition(first.sessionId));
    CHECK(second.Close());
    return first.Close();
}

// img0 acquires into a list of four host images, and a new list of host images replaces that list while it runs,
// with or without a dispose of the old list's id first: the running unit still holds the old list, so its images are
// still buffers of a list. img1's grab and copy are handed one of them, and the new list too: each is refused with
// 0xBFF60106 and leaves the image as it was while img0's board fills it.
int HostImageOfARunningListGivenUp(bool disposedFirst)
{
    HostSession session;
    HostSession other;
    CHECK(OpenBothBoards(session, other));
    std::vector<std::unique_ptr<HostImage>> images;
    if (StartRingOfHostImages(session.sessionId, images) != 0)
        return 1;

    if (disposedFirst) {
        uint32_t list = 0;
        CHECK(p_imgGetBufList_WB(session.sessionId, &list));
        CHECK(p_imgDisposeBufList(list, 0));
    }
    uint32_t replacing = 0;
    CHECK(p_imgCreateBufList_WB(session.sessionId, 1, &replacing));
    HostImage& taken = *images[0];
    const uint8_t* pixels = taken.image->pixels;
    CHECK(RingRefusesToGrabOrCopyInto(other.sessionId, taken));
    CHECK(p_imgSessionStopAcquisition(other.sessionId));
    CHECK(other.Close());
    EXPECT_STATUS(p_imgConfigureBuffer_WB(session.sessionId, 0, &taken.cluster, kNoOverride, 0),
                  kErrImageAlreadyBuffer);
    EXPECT(taken.image->width == 320 && taken.image->height == 120 && taken.image->pixels == pixels);

    uint32_t last = 0;
    CHECK(p_imgGetAttribute(session.sessionId, kAttrLastBufferNum, &last));
    CHECK(p_imgSessionWaitBuffer(session.sessionId, last + kRingSize + 1, kWaitMs));
    CHECK(p_imgSessionStopAcquisition(session.sessionId));
    return session.Close();
}

/// Sets a ring up on img1 and grabs into each host image: none is a buffer of a list any more, so each grab succeeds
/// and gives the image the shape of img1's frames; 1 when not.
int AnotherBoardGrabsInto(std::initializer_list<HostImage*> images)
{
    HostSession other;
    CHECK(other.Open("img1"));
    void* ring[kRingSize] = {};
    CHECK(p_imgRingSetup(other.sessionId, kRingSize, ring, 0, 1));
    for (HostImage* image : images) {
        uint32_t number = 0;
        EXPECT_STATUS(p_imgGrabAcquire_WB(other.sessionId, 0, &image->cluster, &number), 0);
        EXPECT(image->image->width == kColumns && image->image->height == kLines);
    }
    CHECK(p_imgSessionStopAcquisition(other.sessionId));
    return other.Close();
}

/// Opens img0 through the host with the host's list of two elements, the image being element 0's buffer; 1 when a
/// step failed.
int OpenWithHostList(HostSession& host, uint32_t& list, HostImage& image)
{
    CHECK(host.Open("img0"));
    CHECK(AcquireIntoHostImages(host.sessionId));
    CHECK(p_imgCreateBufList_WB(host.sessionId, 2, &list));
    CHECK(p_imgConfigureBuffer_WB(host.sessionId, 0, &image.cluster, kNoOverride, 0));
    return 0;
}

// img0, opened by the host, acquires into the host's list of a host image and a driver buffer that the caller has
// given up, and qvvexauCloseAll closes every interface: as after img0's own close, the list goes with its id, the
// driver buffer with it, and the image is free for another board's grab.
int HostListGivenUpByCloseAll()
{
    HostSession host;
    uint32_t list = 0;
    HostImage image("buffer 0");
    CHECK(OpenWithHostList(host, list, image));
    void* buffer = nullptr;
    CHECK(p_imgCreateBuffer(host.sessionId, kImgHostMemory, 0, &buffer));
    CHECK(p_imgSetBufferElement2(list, 1, kBufItemAddress, buffer));
    CHECK(p_imgSetBufferElement2(list, 0, kBufItemCommand, kImgCommandNext));
    CHECK(p_imgSetBufferElement2(list, 1, kBufItemCommand, kImgCommandLoop));
    CHECK(p_imgSessionConfigure(host.sessionId, list));
    CHECK(p_imgSessionStartAcquisition(host.sessionId));
    CHECK(p_imgSessionWaitBuffer(host.sessionId, 3, kWaitMs));
    // The element still holds the buffer.
    EXPECT_STATUS(p_imgDisposeBuffer(buffer), 0);

    CHECK(p_qvvexauCloseAll());
    const size_t blocks = ksl::LiveBlocks();
    EXPECT_STATUS(p_imgDisposeBufList(list, 0), 0);
    EXPECT(ksl::LiveBlocks() < blocks);
    return AnotherBoardGrabsInto({&image});
}

// img0's host list of one image outlives img0's close, plain or by qvvexauCloseAll, and the caller hands the list to
// img0 opened again, which gives it an image of its own: the list answers with that image, and once that interface
// closes with the host's close, the list goes with both images, which another board's grab may then take.
int HostListTakenUpAgain(bool closeAll)
{
    HostSession first;
    uint32_t list = 0;
    HostImage kept("kept");
    CHECK(OpenWithHostList(first, list, kept));
    if (closeAll) {
        CHECK(p_qvvexauCloseAll());
    } else {
        CHECK(p_imgClose(first.sessionId, 0));
        CHECK(p_imgClose(first.interfaceId, 1));
    }

    HostSession again;
    CHECK(again.Open("img0"));
    CHECK(AcquireIntoHostImages(again.sessionId));
    CHECK(p_imgAssociateBufListWithInterface_WB(again.sessionId, list));
    uint32_t tracked = 0;
    CHECK(p_imgGetBufList_WB(again.sessionId, &tracked));
    EXPECT(tracked == list);
    HostImage added("added");
    CHECK(p_imgConfigureBuffer_WB(again.sessionId, 1, &added.cluster, kNoOverride, 0));
    WB_GRImage exported{};
    CHECK(p_imgGetImageFromBufList_WB(list, 1, &exported));
    DSDisposeHandle(static_cast<UHandle>(exported.name));
    EXPECT(exported.image == added.image);
    CHECK(again.Close());
    return AnotherBoardGrabsInto({&kept, &added});
}

/// The column from which a copy within one buffer reads its rows, and the columns it writes from the row's start.
constexpr uint32_t kShift = 16;
constexpr uint32_t kShiftedColumns = kColumns - kShift;

/// 0 when frame n lies in the buffer moved left by kShift columns, the last kShift columns of each row as they were.
int CheckShiftedFrame(const uint8_t* image, uint32_t n)
{
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kColumns; ++x) {
            const uint8_t expected = FramePixel(x < kShiftedColumns ? x + kShift : x, y, n);
            if (image[y * kColumns + x] != expected) {
                std::fprintf(stderr, "frame %u moved: line %u column %u reads %u, not %u\n", n, y, x,
                             image[y * kColumns + x], expected);
                return 1;
            }
        }
    return 0;
}

/// Queues a copy of the area from column kShift of buffer `number` into `destination`, the buffer itself, lets
/// `bring` bring the frames it waits for, and collects it: it copied buffer `copied`.
template <typename Bring>
int CopyWithinItself(uint32_t sessionId, uint32_t number, uint8_t* destination, uint32_t copied, Bring&& bring)
{
    const uint32_t occurrence = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(sessionId, number, 0, kShift, kLines, kShiftedColumns, destination, kColumns,
                                        kImgOverwriteGetNewest, &occurrence));
    CHECK(bring());
    Outcome outcome;
    CHECK(Collect(occurrence, outcome));
    wirebench::DisposeOccurrence(occurrence);
    EXPECT_STATUS(outcome.status, 0);
    EXPECT(outcome.number == copied);
    return 0;
}

// A ring over the caller's memory M0 and M1, each buffer started by a software trigger, and a queued copy of buffer
// 5, which is M1, into M1 from column 16: the rows move left as a move of the whole area moves them.
int QueuedCopyWithinARingBuffer()
{
    HostSession host;
    CHECK(host.Open("img0"));
    std::vector<uint8_t> m0(kColumns * kLines, kHostsByte);
    std::vector<uint8_t> m1(kColumns * kLines, kHostsByte);
    void* ring[2] = {m0.data(), m1.data()};
    CHECK(p_imgSessionTriggerConfigure2(host.sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kWaitMs,
                                        kTriggerEachBuffer));
    CHECK(p_imgRingSetup(host.sessionId, 2, ring, 0, 1));
    constexpr uint32_t kCopied = 5;
    CHECK(CopyWithinItself(host.sessionId, kCopied, m1.data(), kCopied, [&] {
        for (uint32_t n = 0; n <= kCopied; ++n) {
            CHECK(p_imgSetAttribute(host.sessionId, kAttrSendSoftwareTrigger, 1));
            CHECK(p_imgSessionWaitBuffer(host.sessionId, n, kWaitMs));
        }
        return 0;
    }));
    CHECK(CheckShiftedFrame(m1.data(), kCopied));
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    return host.Close();
}

// A snap into the caller's memory M2, a start, which runs on the snap's list, and a queued copy of the last buffer,
// M2 again, into M2 from column 16.
int QueuedCopyWithinASnappedBuffer()
{
    HostSession host;
    CHECK(host.Open("img0"));
    std::vector<uint8_t> m2(kColumns * kLines, kHostsByte);
    void* snapped = m2.data();
    CHECK(p_imgSnap(host.sessionId, &snapped));
    EXPECT(snapped == m2.data());
    CHECK(CheckFrame(m2.data(), 0));
    CHECK(p_imgSessionStartAcquisition(host.sessionId));
    CHECK(CopyWithinItself(host.sessionId, static_cast<uint32_t>(kImgBufferLast), m2.data(), 0,
                           [&] { return p_imgSessionWaitBuffer(host.sessionId, 0, kWaitMs); }));
    CHECK(CheckShiftedFrame(m2.data(), 0));
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    return host.Close();
}

/// The id of the calling thread, for ThreadSleeps.
pid_t ThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

/// Whether the thread of this process sleeps in the kernel, waiting for a lock, a condition or an event.
bool ThreadSleeps(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

/// Spins until the call on the other thread has returned or that thread sleeps; false when the time is up first.
bool WaitUntilReturnedOrAsleep(const std::atomic<bool>& returned, const std::atomic<pid_t>& thread,
                               std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!returned.load() && (thread.load() == 0 || !ThreadSleeps(thread.load()))) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        sched_yield();
    }
    return true;
}

// A copy queued into the caller's memory is halfway through its write when another thread calls qvvexauCloseAll:
// as with the plain close of the interface, the close may not return before that write is over, so that the caller
// finds the whole frame and may free the memory once it has returned. The revoke of the copy's pin is not all that
// keeps this: the worker writes under its hold of the board, which the close of the board waits for too, and once the
// board is closed its id no longer resolves. Only a copy held up before it looks the board up, across the whole close
// and a new open of the same interface, which gives the board its id back, would write once the close has returned
// without the revoke, and no call holds a copy there.
int CopyInProgressUnderCloseAll()
{
    HostSession host;
    CHECK(host.Open("img0"));
    StalledRing stalled;
    CHECK(stalled.Set(host));
    std::vector<uint8_t> destination(kColumns * kLines, kHostsByte);
    const uint32_t occurrence = wirebench::NewOccurrence();
    CHECK(p_imgSessionCopyAreaWithOccur(host.sessionId, 0, 0, 0, kLines, kColumns, destination.data(), kColumns,
                                        kImgOverwriteGetNewest, &occurrence));
    EXPECT(WaitFor(copyStalled, std::chrono::milliseconds(kWaitMs)));

    std::atomic<pid_t> closer{0};
    std::atomic<bool> closed{false};
    std::atomic<int32_t> closeStatus{1};
    bool wholeWhenClosed = false;
    std::thread closing([&] {
        closer.store(ThreadId());
        closeStatus.store(p_qvvexauCloseAll());
        wholeWhenClosed = CheckFrame(destination.data(), 0) == 0;
        closed.store(true);
    });
    // The close either returns while the write stands still, or waits for it; then the write may go on.
    const bool reached = WaitUntilReturnedOrAsleep(closed, closer, std::chrono::milliseconds(kWaitMs));
    copyMayGoOn.store(true);
    closing.join();
    EXPECT(reached);
    EXPECT_STATUS(closeStatus.load(), 0);
    EXPECT(wholeWhenClosed);
    Outcome outcome;
    CHECK(Collect(occurrence, outcome));
    wirebench::DisposeOccurrence(occurrence);
    stalled.Unmap();
    return 0;
}

// img0 waits in a grab into a host image for a frame that only a software trigger sends, and meanwhile img1's host
// list is given the same image: the image may serve one of them, never both, or the grab would reshape and write the
// memory that img1's board fills.
int GrabAgainstAListTakingItsImage()
{
    HostSession grabbing;
    HostSession listing;
    CHECK(OpenBothBoards(grabbing, listing));
    void* ring[kRingSize] = {};
    CHECK(StartTriggeredRing(grabbing, ring));
    CHECK(AcquireIntoHostImages(listing.sessionId));
    uint32_t list = 0;
    CHECK(p_imgCreateBufList_WB(listing.sessionId, 1, &list));

    HostImage image("contested");
    std::atomic<pid_t> grabber{0};
    std::atomic<bool> grabbed{false};
    std::atomic<int32_t> grabStatus{1};
    std::thread grab([&] {
        grabber.store(ThreadId());
        uint32_t number = 0;
        grabStatus.store(p_imgGrabAcquire_WB(grabbing.sessionId, 0, &image.cluster, &number));
        grabbed.store(true);
    });
    const bool reached = WaitUntilReturnedOrAsleep(grabbed, grabber, std::chrono::milliseconds(kWaitMs));
    const int32_t configured = p_imgConfigureBuffer_WB(listing.sessionId, 0, &image.cluster, kNoOverride, 0);
    const uint8_t* listed = image.image->pixels;
    CHECK(p_imgSetAttribute(grabbing.sessionId, kAttrSendSoftwareTrigger, 1));
    grab.join();
    EXPECT(reached);
    EXPECT((grabStatus.load() == 0) != (configured == 0));
    EXPECT(grabStatus.load() == 0 || grabStatus.load() == kErrImageAlreadyBuffer);
    EXPECT(configured == 0 || configured == kErrImageAlreadyBuffer);
    if (configured == 0) {
        uintptr_t element = 0;
        CHECK(p_imgGetBufferElement(list, 0, kBufItemAddress, &element));
        EXPECT(image.image->pixels == listed && element == reinterpret_cast<uintptr_t>(listed));
    }
    CHECK(p_imgSessionStopAcquisition(grabbing.sessionId));
    CHECK(listing.Close());
    return grabbing.Close();
}

// img0 acquires into the host's list of one image, and the host's list is replaced while it runs: the image stays
// marked as written from outside while img0 still holds the old list, and the mark ends as soon as img0 is given
// another list, with no other call in between.
int HostListGoesWithItsLastUnit()
{
    HostSession host;
    CHECK(host.Open("img0"));
    CHECK(AcquireIntoHostImages(host.sessionId));
    uint32_t list = 0;
    CHECK(p_imgCreateBufList_WB(host.sessionId, 1, &list));
    HostImage first("first");
    CHECK(p_imgConfigureBuffer_WB(host.sessionId, 0, &first.cluster, kNoOverride, 0));
    CHECK(p_imgSetBufferElement2(list, 0, kBufItemCommand, kImgCommandLoop));
    CHECK(p_imgSessionConfigure(host.sessionId, list));
    CHECK(p_imgSessionStartAcquisition(host.sessionId));
    CHECK(p_imgSessionWaitBuffer(host.sessionId, 1, kWaitMs));

    uint32_t replacing = 0;
    CHECK(p_imgCreateBufList_WB(host.sessionId, 1, &replacing));
    EXPECT(first.image->external != 0);
    CHECK(p_imgSessionStopAcquisition(host.sessionId));
    HostImage second("second");
    CHECK(p_imgConfigureBuffer_WB(host.sessionId, 0, &second.cluster, kNoOverride, 0));
    CHECK(p_imgSetBufferElement2(replacing, 0, kBufItemCommand, kImgCommandLoop));
    EXPECT(first.image->external != 0);
    CHECK(p_imgSessionConfigure(host.sessionId, replacing));
    EXPECT(first.image->external == 0);
    return host.Close();
}

struct Case
{
    const char* name;
    int (*run)();
};

constexpr Case kCases[] = {
    {"queued_copy_into_a_disposed_buffer", QueuedCopyIntoADisposedBuffer},
    {"cancelled_copies_into_caller_memory", CancelledCopiesIntoCallerMemory},
    {"stopped_and_closed_copies_into_caller_memory", StoppedAndClosedCopiesIntoCallerMemory},
    {"disposed_during_a_synchronous_copy", DisposedDuringASynchronousCopy},
    {"host_image_of_another_boards_running_list", HostImageOfAnotherBoardsRunningList},
    {"host_image_of_a_replaced_running_list", [] { return HostImageOfARunningListGivenUp(false); }},
    {"host_image_of_a_disposed_running_list", [] { return HostImageOfARunningListGivenUp(true); }},
    {"host_list_given_up_by_close_all", HostListGivenUpByCloseAll},
    {"host_list_taken_up_again_after_a_close", [] { return HostListTakenUpAgain(false); }},
    {"host_list_taken_up_again_after_close_all", [] { return HostListTakenUpAgain(true); }},
    {"queued_copy_within_a_ring_buffer", QueuedCopyWithinARingBuffer},
    {"queued_copy_within_a_snapped_buffer", QueuedCopyWithinASnappedBuffer},
    {"copy_in_progress_under_close_all", CopyInProgressUnderCloseAll},
    {"grab_against_a_list_taking_its_image", GrabAgainstAListTakingItsImage},
    {"host_list_goes_with_its_last_unit", HostListGoesWithItsLastUnit},
};

int Fail(const char* what, const char* why)
{
    std::fprintf(stderr, "%s: %s\n", what, why != nullptr ? why : "not found");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "queued-write-host PATH CASE");
    const Case* chosen = nullptr;
    for (const Case& c : kCases)
        if (std::strcmp(c.name, argv[2]) == 0)
            chosen = &c;
    if (chosen == nullptr)
        return Fail(argv[2], "no such case");
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == nullptr)
        return Fail(argv[1], dlerror());
#define BIND(name)                                                                                                     \
    p_##name = reinterpret_cast<decltype(&::name)>(dlsym(driver, #name));                                              \
    if (p_##name == nullptr)                                                                                           \
        return Fail(#name, dlerror());
    EXPORTS(BIND)
#undef BIND
    const int result = chosen->run();
    if (dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    if (result == 0)
        std::printf("passed\n");
    return result;
}
