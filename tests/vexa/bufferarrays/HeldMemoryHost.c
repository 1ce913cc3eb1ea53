/* A host that gives up memory while the board may still write it, in sequences of public calls that an application
 * may make: a list shared by two boards' sessions, an element that names two driver buffers, and session buffers that
 * a larger image replaces. Every frame it reads is checked against the frame that the board's camera makes. Usage:
 *   held-memory-host PATH-OF-VEXA.OUT CASE
 * with CASE one of the names in kCases below. It prints "passed" and ends with code 0 when every check holds; a failed
 * check prints what it found and ends with code 1. What it opened is closed and the module unloaded before the end,
 * so that a leak checker sees everything the driver still holds. */
#include "HostExports.h"
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTS(X)                                                                                                     \
    LIST_SESSION_EXPORTS(X)                                                                                            \
    X(imgSessionAcquire)                                                                                               \
    X(imgSnap)                                                                                                         \
    X(imgGrabSetup)                                                                                                    \
    X(imgGrab)                                                                                                         \
    X(imgSetAttribute2)                                                                                                \
    X(imgRingSetup)                                                                                                    \
    X(imgSequenceSetup)

EXPORTS(DECLARE_EXPORT)

#include "HostChecks.h"

enum
{
    kColumns = kFrameColumns,
    kLines = 480,
    kHalfLines = 240,
    kImageBytes = kColumns * kLines,
    /* Frames that a running list is left to write after the step under test. */
    kFramesAfter = 6,
    /* What the caller writes over its buffers to see whether the driver wrote them. */
    kCallersByte = 0x5A,
};

/* img0 and img1, a session each; the second only when the case asks for two boards. */
static uint32_t interfaces[2];
static uint32_t sessions[2];

/* A looping list of two new driver buffers of the image's size: commands Next and Loop. */
static int LoopOfTwo(void** buffers, uint32_t* list)
{
    CHECK(p_imgCreateBufList(2, list));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemListBufferSize, (uint32_t)kImageBytes));
    for (uint32_t i = 0; i < 2; ++i) {
        CHECK(p_imgCreateBuffer(0, kImgHostMemory, kImageBytes, &buffers[i]));
        CHECK(p_imgSetBufferElement2(*list, i, kBufItemAddress, buffers[i]));
        CHECK(
            p_imgSetBufferElement2(*list, i, kBufItemCommand, (uint32_t)(i == 0 ? kImgCommandNext : kImgCommandLoop)));
    }
    return 0;
}

/* img1 opened, and a looping list of two driver buffers running in img0's session; `other` is one more driver buffer
 * of the image's size. */
static int RunningInTheFirstSession(void** buffers, void** other, uint32_t* list)
{
    CHECK(p_imgInterfaceOpen("img1", &interfaces[1]));
    CHECK(p_imgSessionOpen(interfaces[1], &sessions[1]));
    if (LoopOfTwo(buffers, list) != 0)
        return 1;
    CHECK(p_imgCreateBuffer(0, kImgHostMemory, kImageBytes, other));
    CHECK(p_imgSessionConfigure(sessions[0], *list));
    CHECK(p_imgSessionStartAcquisition(sessions[0]));
    return 0;
}

/* One list configured in img0's session, which runs on it, and then in img1's. While img0 runs, no element of the list
 * is written, and the buffer that img0's board writes stays when the caller disposes of it; once img0 has stopped,
 * the element write goes through. */
static int OneListTwoSessions(void)
{
    void* buffers[2] = {NULL, NULL};
    void* other = NULL;
    uint32_t list = 0;
    if (RunningInTheFirstSession(buffers, &other, &list) != 0)
        return 1;
    CHECK(p_imgSessionConfigure(sessions[1], list));

    EXPECT_STATUS(p_imgSetBufferElement2(list, 0, kBufItemAddress, other), kErrAcquisitionInProgress);
    uintptr_t listed = 0;
    CHECK(p_imgGetBufferElement(list, 0, kBufItemAddress, &listed));
    EXPECT(listed == (uintptr_t)buffers[0]);
    /* The caller gives the buffer up; img0's board goes on writing it, and it stays until no one holds it. */
    CHECK(p_imgDisposeBuffer(buffers[0]));
    EXPECT_STATUS(p_imgDisposeBuffer(buffers[0]), kErrUnknownBufferAddress);
    if (CheckRunningFrames(sessions[0], buffers, 2, kLines, 0, kFramesAfter) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[0]));

    /* The write takes both sessions back: each programs the board again before it runs on the list. */
    CHECK(p_imgSetBufferElement2(list, 0, kBufItemAddress, other));
    CHECK(p_imgSessionConfigure(sessions[1], list));
    CHECK(p_imgSessionStartAcquisition(sessions[1]));
    void* const now[2] = {other, buffers[1]};
    if (CheckRunningFrames(sessions[1], now, 2, kLines, 0, 2) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[1]));
    CHECK(p_imgDisposeBufList(list, 0));
    CHECK(p_imgDisposeBuffer(other));
    CHECK(p_imgDisposeBuffer(buffers[1]));
    return 0;
}

/* The same list, img0 stopped on it but still configured for the board, then configured in img1's session. An
 * element write then takes both sessions back, so that img0 programs the board again before it runs on the list, as
 * it does when given the list again: its frames go into the buffer that the list names now, and none into the one
 * that the caller disposed of. */
static int OneListTwoSessionsFirstStopped(void)
{
    void* buffers[2] = {NULL, NULL};
    void* other = NULL;
    uint32_t list = 0;
    if (RunningInTheFirstSession(buffers, &other, &list) != 0)
        return 1;
    if (CheckRunningFrames(sessions[0], buffers, 2, kLines, 0, 2) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[0]));
    CHECK(p_imgSessionConfigure(sessions[1], list));

    CHECK(p_imgSetBufferElement2(list, 0, kBufItemAddress, other));
    CHECK(p_imgDisposeBuffer(buffers[0]));
    /* img0 no longer runs on what it programmed before the write. */
    void* const now[2] = {other, buffers[1]};
    CHECK(p_imgSessionStartAcquisition(sessions[0]));
    if (CheckRunningFrames(sessions[0], now, 2, kLines, 0, kFramesAfter) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[0]));
    CHECK(p_imgSessionConfigure(sessions[0], list));
    CHECK(p_imgSessionStartAcquisition(sessions[0]));
    if (CheckRunningFrames(sessions[0], now, 2, kLines, 0, kFramesAfter) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[0]));
    CHECK(p_imgDisposeBufList(list, 0));
    CHECK(p_imgDisposeBuffer(other));
    CHECK(p_imgDisposeBuffer(buffers[1]));
    return 0;
}

/* A one-element list that lists driver buffer A and frees driver buffer B (its free address, release flag set). */
static int ListingOneFreeingOther(void** a, void** b, uint32_t* list)
{
    CHECK(p_imgCreateBuffer(0, kImgHostMemory, kImageBytes, a));
    CHECK(p_imgCreateBuffer(0, kImgHostMemory, kImageBytes, b));
    CHECK(p_imgCreateBufList(1, list));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemListBufferSize, (uint32_t)kImageBytes));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemAddress, *a));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemFreeAddress, *b));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemReleaseFlag, 1u));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemCommand, (uint32_t)kImgCommandStop));
    return 0;
}

/* After the list's end, B is freed, once, and A is still the caller's. */
static int CheckListingOneFreeingOtherEnded(void* a, void* b)
{
    memset(a, kCallersByte, kImageBytes);
    CHECK(p_imgDisposeBuffer(a));
    EXPECT_STATUS(p_imgDisposeBuffer(b), kErrUnknownBufferAddress);
    return 0;
}

static int TwoAddressesInOneElement(void)
{
    void* a = NULL;
    void* b = NULL;
    uint32_t list = 0;
    if (ListingOneFreeingOther(&a, &b, &list) != 0)
        return 1;
    CHECK(p_imgDisposeBufList(list, 0));
    return CheckListingOneFreeingOtherEnded(a, b);
}

/* The same list acquired into, then let go by the session as the interface closes. */
static int TwoAddressesInOneElementAcquired(void)
{
    void* a = NULL;
    void* b = NULL;
    uint32_t list = 0;
    if (ListingOneFreeingOther(&a, &b, &list) != 0)
        return 1;
    CHECK(p_imgSessionConfigure(sessions[0], list));
    CHECK(p_imgSessionAcquire(sessions[0], 0, NULL));
    if (CheckFrame(a, kLines, 0) != 0)
        return 1;
    CHECK(p_imgDisposeBufList(list, 0));
    CHECK(p_imgClose(sessions[0], 1));
    CHECK(p_imgClose(interfaces[0], 1));
    sessions[0] = interfaces[0] = 0;
    return CheckListingOneFreeingOtherEnded(a, b);
}

/* A pointer that a snap handed out, given again after a larger snap replaced the session buffer: it still points at
 * the buffer it was, which is too small for the larger image, so the snap into it is refused and writes nothing. */
static int ReplacedSnapBuffer(void)
{
    static uint8_t before[kColumns * kHalfLines];
    void* p = NULL;
    void* q = NULL;
    CHECK(p_imgSetAttribute2(sessions[0], kAttrRoiHeight, (uint32_t)kHalfLines));
    CHECK(p_imgSnap(sessions[0], &p));
    EXPECT(p != NULL);
    if (CheckFrame(p, kHalfLines, 0) != 0)
        return 1;
    memcpy(before, p, sizeof(before));
    CHECK(p_imgSetAttribute2(sessions[0], kAttrRoiHeight, (uint32_t)kLines));
    CHECK(p_imgSnap(sessions[0], &q));
    EXPECT(q != NULL && q != p);
    void* again = p;
    EXPECT_STATUS(p_imgSnap(sessions[0], &again), kErrBufferTooSmall);
    EXPECT(again == p);
    EXPECT(memcmp(before, p, sizeof(before)) == 0);
    if (CheckFrame(q, kLines, 0) != 0)
        return 1;
    /* The smaller region fits the old buffer again. */
    CHECK(p_imgSetAttribute2(sessions[0], kAttrRoiHeight, (uint32_t)kHalfLines));
    memset(p, kCallersByte, sizeof(before));
    CHECK(p_imgSnap(sessions[0], &again));
    EXPECT(again == p);
    if (CheckFrame(p, kHalfLines, 0) != 0)
        return 1;
    /* It stays the caller's to give up; the session buffer goes with the session. */
    CHECK(p_imgDisposeBuffer(p));
    EXPECT_STATUS(p_imgDisposeBuffer(p), kErrUnknownBufferAddress);
    return 0;
}

/* The same for the session buffer of a grab. */
static int ReplacedGrabBuffer(void)
{
    static uint8_t before[kColumns * kHalfLines];
    void* p = NULL;
    void* q = NULL;
    CHECK(p_imgSetAttribute2(sessions[0], kAttrRoiHeight, (uint32_t)kHalfLines));
    CHECK(p_imgGrabSetup(sessions[0], 1));
    CHECK(p_imgGrab(sessions[0], &p, 1));
    EXPECT(p != NULL);
    if (CheckSomeFrame(p, kHalfLines) != 0)
        return 1;
    memcpy(before, p, sizeof(before));
    CHECK(p_imgSessionStopAcquisition(sessions[0]));
    CHECK(p_imgSetAttribute2(sessions[0], kAttrRoiHeight, (uint32_t)kLines));
    CHECK(p_imgGrabSetup(sessions[0], 1));
    CHECK(p_imgGrab(sessions[0], &q, 1));
    EXPECT(q != NULL && q != p);
    void* again = p;
    EXPECT_STATUS(p_imgGrab(sessions[0], &again, 1), kErrBufferTooSmall);
    EXPECT(again == p);
    EXPECT(memcmp(before, p, sizeof(before)) == 0);
    if (CheckSomeFrame(q, kLines) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[0]));
    /* The session buffer is the caller's to give up too; the older one goes with the session. */
    CHECK(p_imgDisposeBuffer(q));
    EXPECT_STATUS(p_imgDisposeBuffer(q), kErrUnknownBufferAddress);
    return 0;
}

/* A ring of two buffers that the setup makes, run in img0's session until a frame of each is in, and img0 closed
 * without freeing its resources: the buffers stay, each the caller's, though the setup's list goes with the unit. With
 * `setups` 2 the ring is set up again on the same array first, and the second setup takes the buffers over. */
static int RingOfTwoClosedWithoutFreeing(void** buffers, int setups)
{
    CHECK(p_imgRingSetup(sessions[0], 2, buffers, 0, setups == 1));
    EXPECT(buffers[0] != NULL && buffers[1] != NULL && buffers[0] != buffers[1]);
    if (setups == 2) {
        void* const made[2] = {buffers[0], buffers[1]};
        CHECK(p_imgRingSetup(sessions[0], 2, buffers, 0, 1));
        EXPECT(buffers[0] == made[0] && buffers[1] == made[1]);
    }
    if (CheckRunningFrames(sessions[0], buffers, 2, kLines, 0, 2) != 0)
        return 1;
    CHECK(p_imgSessionStopAcquisition(sessions[0]));
    CHECK(p_imgClose(sessions[0], 0));
    CHECK(p_imgClose(interfaces[0], 0));
    sessions[0] = interfaces[0] = 0;
    return 0;
}

/* The caller hands them to img1's sequence, whose board writes them, and then gives them back, once. */
static int HandedToImg1AndGivenBack(void** buffers)
{
    CHECK(p_imgInterfaceOpen("img1", &interfaces[1]));
    CHECK(p_imgSessionOpen(interfaces[1], &sessions[1]));
    memset(buffers[0], kCallersByte, kImageBytes);
    memset(buffers[1], kCallersByte, kImageBytes);
    uint32_t values[2] = {0, 0};
    CHECK(p_imgSequenceSetup(sessions[1], 2, buffers, values, 1, 0));
    if (CheckFrame(buffers[0], kLines, 0) != 0 || CheckFrame(buffers[1], kLines, 1) != 0)
        return 1;
    CHECK(p_imgClose(sessions[1], 1));
    CHECK(p_imgClose(interfaces[1], 1));
    sessions[1] = interfaces[1] = 0;
    for (int i = 0; i < 2; ++i) {
        CHECK(p_imgDisposeBuffer(buffers[i]));
        EXPECT_STATUS(p_imgDisposeBuffer(buffers[i]), kErrUnknownBufferAddress);
    }
    return 0;
}

static int SetupBuffersAfterACloseWithoutFreeing(void)
{
    void* buffers[2] = {NULL, NULL};
    return RingOfTwoClosedWithoutFreeing(buffers, 1) != 0 || HandedToImg1AndGivenBack(buffers) != 0;
}

/* Never given back: the module's unload frees them, which the leak checker sees. */
static int SetupBuffersLeftAtUnload(void)
{
    void* buffers[2] = {NULL, NULL};
    if (RingOfTwoClosedWithoutFreeing(buffers, 1) != 0)
        return 1;
    memset(buffers[0], kCallersByte, kImageBytes);
    memset(buffers[1], kCallersByte, kImageBytes);
    return 0;
}

/* The same after a ring set up twice on one array. */
static int RingTwiceOnOneArrayThenClosedWithoutFreeing(void)
{
    void* buffers[2] = {NULL, NULL};
    return RingOfTwoClosedWithoutFreeing(buffers, 2) != 0 || HandedToImg1AndGivenBack(buffers) != 0;
}

struct Case
{
    const char* name;
    int (*run)(void);
    /* The case opens img1 too. */
    int twoBoards;
};

static const struct Case kCases[] = {
    {"one_list_two_sessions", OneListTwoSessions, 1},
    {"one_list_two_sessions_first_stopped", OneListTwoSessionsFirstStopped, 1},
    {"two_addresses_in_one_element", TwoAddressesInOneElement, 0},
    {"two_addresses_in_one_element_acquired", TwoAddressesInOneElementAcquired, 0},
    {"replaced_snap_buffer", ReplacedSnapBuffer, 0},
    {"replaced_grab_buffer", ReplacedGrabBuffer, 0},
    {"setup_buffers_after_a_close_without_freeing", SetupBuffersAfterACloseWithoutFreeing, 1},
    {"setup_buffers_left_at_unload", SetupBuffersLeftAtUnload, 0},
    {"ring_twice_on_one_array_closed_without_freeing", RingTwiceOnOneArrayThenClosedWithoutFreeing, 1},
};

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "held-memory-host PATH CASE");
    const struct Case* chosen = NULL;
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
        if (strcmp(kCases[i].name, argv[2]) == 0)
            chosen = &kCases[i];
    if (chosen == NULL)
        return Fail(argv[2], "no such case");
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == NULL)
        return Fail(argv[1], dlerror());
    EXPORTS(BIND_EXPORT)

    CHECK(p_imgInterfaceOpen("img0", &interfaces[0]));
    CHECK(p_imgSessionOpen(interfaces[0], &sessions[0]));
    const int result = chosen->run();
    for (int i = 1; i >= 0; --i) {
        if (sessions[i] != 0)
            CHECK(p_imgClose(sessions[i], 1));
        if (interfaces[i] != 0)
            CHECK(p_imgClose(interfaces[i], 1));
    }
    if (dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    if (result == 0)
        printf("passed\n");
    return result;
}
