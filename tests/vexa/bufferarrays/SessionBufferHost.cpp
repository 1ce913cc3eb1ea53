// A host whose snaps into a null pointer fail, and that then closes the interface without freeing its resources:
// what the driver never handed out goes with the unit, what it handed out stays the caller's. It counts the
// platform's memory blocks, which the driver's buffers are made of, before the interface opens and after it closed.
// Usage:
//   session-buffer-host PATH-OF-VEXA.OUT CASE
// It prints "passed" and ends with code 0 when every check holds; a failed check prints what it found and ends with
// code 1.
#include "vexa/vexa.h"

#include "platform/ksl/MemBlock.h"

#include <cstring>

#define EXPORTS(X)                                                                                                     \
    X(imgInterfaceOpen)                                                                                                \
    X(imgSessionOpen)                                                                                                  \
    X(imgClose)                                                                                                        \
    X(imgDisposeBuffer)                                                                                                \
    X(imgSessionExamineBuffer2)                                                                                        \
    X(imgSessionReleaseBuffer)                                                                                         \
    X(imgSessionTriggerConfigure2)                                                                                     \
    X(imgSnap)                                                                                                         \
    X(imgSnapArea)                                                                                                     \
    X(imgGrabSetup)                                                                                                    \
    X(imgGrab)                                                                                                         \
    X(imgSessionStopAcquisition)                                                                                       \
    X(imgRingSetup)                                                                                                    \
    X(imgSetAttribute2)

#define DECLARE(name) static __typeof__(&name) p_##name;
EXPORTS(DECLARE)
#undef DECLARE

#include "tests/vexa/bufferarrays/HostChecks.h"

namespace {

constexpr uint32_t kColumns = kFrameColumns;
constexpr uint32_t kLines = 480;
constexpr uint32_t kHalfLines = 240;
/// Short enough that a snap with no frame to come ends at once.
constexpr uint32_t kFrameTimeoutMs = 20;
constexpr uint32_t kTriggerOff = 0;
constexpr uint32_t kTriggerEachBuffer = 3;
constexpr uint8_t kCallersByte = 0x5A;

uint32_t interfaceId = 0;
uint32_t sessionId = 0;

/// Leaves the case with 1, after saying both counts, when the platform holds other than `expected` blocks.
#define EXPECT_BLOCKS(expected)                                                                                        \
    do {                                                                                                               \
        const size_t live_ = ksl::LiveBlocks();                                                                        \
        if (live_ != (expected)) {                                                                                     \
            fprintf(stderr, "line %d: %zu memory blocks, not %zu\n", __LINE__, live_, (size_t)(expected));             \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)

int Open()
{
    CHECK(p_imgInterfaceOpen("img0", &interfaceId));
    CHECK(p_imgSessionOpen(interfaceId, &sessionId));
    CHECK(p_imgSetAttribute2(sessionId, kAttrFrameTimeout, kFrameTimeoutMs));
    return 0;
}

/// The interface closed as a caller does who keeps what the driver gave it.
int CloseKeepingResources()
{
    CHECK(p_imgClose(interfaceId, 0));
    interfaceId = sessionId = 0;
    return 0;
}

/// Frames paced by the software line, which no one fires: a snap waits one frame timeout and fails.
int NoFrameComes()
{
    CHECK(p_imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kFrameTimeoutMs,
                                        kTriggerEachBuffer));
    return 0;
}

int FramesRunFree()
{
    CHECK(p_imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kFrameTimeoutMs,
                                        kTriggerOff));
    return 0;
}

/// A snap into a null pointer that times out leaves the pointer null; the buffer the driver made for it is the
/// unit's alone.
int FailedSnap(bool area)
{
    void* p = nullptr;
    const int32_t status = area ? p_imgSnapArea(sessionId, &p, 0, 0, kLines, kColumns, 0) : p_imgSnap(sessionId, &p);
    EXPECT_STATUS(status, kErrTimeout);
    EXPECT(p == nullptr);
    return 0;
}

int NeverHandedOut(bool area)
{
    const size_t before = ksl::LiveBlocks();
    if (Open() != 0 || NoFrameComes() != 0 || FailedSnap(area) != 0 || CloseKeepingResources() != 0)
        return 1;
    EXPECT_BLOCKS(before);
    return 0;
}

int FailedSnapBuffer()
{
    return NeverHandedOut(false);
}

int FailedSnapAreaBuffer()
{
    return NeverHandedOut(true);
}

/// A failed snap of a small region made a buffer; the larger region's snap replaces it with one that it hands out.
/// Only that one is left once the interface closed, the caller's to use and to give up.
int FailedSnapBufferReplaced()
{
    const size_t before = ksl::LiveBlocks();
    if (Open() != 0)
        return 1;
    CHECK(p_imgSetAttribute2(sessionId, kAttrRoiHeight, kHalfLines));
    if (NoFrameComes() != 0 || FailedSnap(false) != 0 || FramesRunFree() != 0)
        return 1;
    CHECK(p_imgSetAttribute2(sessionId, kAttrRoiHeight, kLines));
    void* q = nullptr;
    CHECK(p_imgSnap(sessionId, &q));
    EXPECT(q != nullptr);
    if (CloseKeepingResources() != 0)
        return 1;
    EXPECT_BLOCKS(before + 1);
    if (CheckFrame(q, kLines, 0) != 0)
        return 1;
    CHECK(p_imgDisposeBuffer(q));
    EXPECT_BLOCKS(before);
    return 0;
}

/// A snap handed its buffer out; a failed snap into the same pointer sets it back to null. The caller had the
/// address and may have kept it: the buffer stays the caller's once the interface closed.
int HandedOutThenTakenBack()
{
    const size_t before = ksl::LiveBlocks();
    if (Open() != 0)
        return 1;
    void* p = nullptr;
    CHECK(p_imgSnap(sessionId, &p));
    EXPECT(p != nullptr);
    void* const kept = p;
    if (NoFrameComes() != 0)
        return 1;
    EXPECT_STATUS(p_imgSnap(sessionId, &p), kErrTimeout);
    EXPECT(p == nullptr);
    if (CloseKeepingResources() != 0)
        return 1;
    std::memset(kept, kCallersByte, size_t{kColumns} * kLines);
    CHECK(p_imgDisposeBuffer(kept));
    EXPECT_BLOCKS(before);
    return 0;
}

/// A grab into a null pointer hands the grab's session buffer out: once the interface closed without freeing its
/// resources, the buffer is the caller's, to write and to dispose of, and no later unit of the interface frees it.
int GrabBufferHandedOut()
{
    if (Open() != 0)
        return 1;
    CHECK(p_imgGrabSetup(sessionId, 1));
    void* p = nullptr;
    CHECK(p_imgGrab(sessionId, &p, 1));
    EXPECT(p != nullptr);
    // The grab gives the newest frame, which on a slow machine need not be the first.
    if (CheckSomeFrame(p, kLines) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessionId));
    if (CloseKeepingResources() != 0)
        return 1;
    // A unit that takes the same interface id again, closed with its resources freed, has no claim on it.
    if (Open() != 0)
        return 1;
    CHECK(p_imgClose(interfaceId, 1));
    interfaceId = sessionId = 0;
    const size_t before = ksl::LiveBlocks();
    std::memset(p, kCallersByte, size_t{kColumns} * kLines);
    CHECK(p_imgDisposeBuffer(p));
    EXPECT_BLOCKS(before - 1);
    return 0;
}

/// A ring setup into null entries that the board cannot take (acquisition to system memory off, and no onboard
/// memory): the setup fails and sets the entries back to null, so the buffers it made never reach the caller. They go
/// however the interface closes.
int FailedRingSetupBuffers()
{
    const size_t before = ksl::LiveBlocks();
    if (Open() != 0)
        return 1;
    CHECK(p_imgSetAttribute2(sessionId, kAttrAcquireToSystemMemory, 0u));
    void* buffers[4] = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_STATUS(p_imgRingSetup(sessionId, 4, buffers, 0, 0), kErrNoOnboardMemory);
    for (void* buffer : buffers)
        EXPECT(buffer == nullptr);
    if (CloseKeepingResources() != 0)
        return 1;
    EXPECT_BLOCKS(before);
    return 0;
}

struct Case
{
    const char* name;
    int (*run)();
};

constexpr Case kCases[] = {
    {"failed_snap_buffer", FailedSnapBuffer},
    {"failed_snap_area_buffer", FailedSnapAreaBuffer},
    {"failed_snap_buffer_replaced", FailedSnapBufferReplaced},
    {"handed_out_then_taken_back", HandedOutThenTakenBack},
    {"failed_ring_setup_buffers", FailedRingSetupBuffers},
    {"grab_buffer_handed_out", GrabBufferHandedOut},
};

/// The first interface's open makes what the module keeps while loaded; the counts start after it.
int WarmUp()
{
    if (Open() != 0)
        return 1;
    CHECK(p_imgClose(sessionId, 1));
    CHECK(p_imgClose(interfaceId, 1));
    interfaceId = sessionId = 0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "session-buffer-host PATH CASE");
    const Case* chosen = nullptr;
    for (const Case& c : kCases)
        if (std::strcmp(c.name, argv[2]) == 0)
            chosen = &c;
    if (chosen == nullptr)
        return Fail(argv[2], "no such case");
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == nullptr)
        return Fail(argv[1], dlerror());
    EXPORTS(BIND_EXPORT)

    const int result = WarmUp() != 0 ? 1 : chosen->run();
    if (interfaceId != 0)
        CHECK(p_imgClose(interfaceId, 1));
    if (dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    if (result == 0)
        printf("passed\n");
    return result;
}
