/* A host that hands the buffer array of one setup to the next, as an application does after a stop or a change of
 * region or to another board's session, starts a stopped setup again after calls that take its session back down,
 * and hands driver buffers of the image's size and a line short of it to every export that writes an image; it checks
 * every image against the frame that the board's camera makes. Usage:
 *   buffer-array-host PATH-OF-VEXA.OUT CASE
 * with CASE one of the names in kCases below, or a name of kWriters followed by "/exact" or "/short". It prints
 * "passed" and ends with code 0 when every check holds; a failed check prints what it found and ends with code 1. What
 * it opened is closed and the module unloaded before the end, so that a leak checker sees everything the driver still
 * holds. */
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTS(X)                                                                                                     \
    X(imgInterfaceOpen)                                                                                                \
    X(imgSessionOpen)                                                                                                  \
    X(imgClose)                                                                                                        \
    X(imgRingSetup)                                                                                                    \
    X(imgSequenceSetup)                                                                                                \
    X(imgGrabSetup)                                                                                                    \
    X(imgGrab)                                                                                                         \
    X(imgSnap)                                                                                                         \
    X(imgSessionGetBufferSize)                                                                                         \
    X(imgSessionExamineBuffer2)                                                                                        \
    X(imgSessionReleaseBuffer)                                                                                         \
    X(imgSessionStopAcquisition)                                                                                       \
    X(imgSessionStartAcquisition)                                                                                      \
    X(imgSessionTriggerConfigure2)                                                                                     \
    X(imgSessionConfigure)                                                                                             \
    X(qvvexauSessionConfigure)                                                                                         \
    X(imgSessionAcquire)                                                                                               \
    X(imgSetAttribute2)                                                                                                \
    X(imgGetAttribute)                                                                                                 \
    X(imgCreateBuffer)                                                                                                 \
    X(imgDisposeBuffer)                                                                                                \
    X(imgCreateBufList)                                                                                                \
    X(imgDisposeBufList)                                                                                               \
    X(imgSetBufferElement2)                                                                                            \
    X(imgSnapArea)                                                                                                     \
    X(imgGrabArea)                                                                                                     \
    X(imgSessionCopyBuffer)                                                                                            \
    X(imgSessionCopyArea)                                                                                              \
    X(imgSessionCopyAreaWbHelper)                                                                                      \
    X(imgSessionCopyBufferByNumber)                                                                                    \
    X(qvvexauSessionCopyBufferByNumber)                                                                                \
    X(imgSessionCopyAreaByNumber)                                                                                      \
    X(imgSessionClearBuffer)

#define DECLARE(name) static __typeof__(&name) p_##name;
EXPORTS(DECLARE)
#undef DECLARE

#include "HostChecks.h"

enum
{
    kBuffers = 4,
    kColumns = kFrameColumns,
    kLines = 480,
    kHalfLines = 240,
    /* A buffer number on the second pass of a ring of kBuffers. */
    kSecondPass = kBuffers + 1,
    /* Setups in a row on one array. */
    kRounds = 8,
    /* What the caller writes over its own buffers once the driver is done with them. */
    kCallersByte = 0x5A,
    /* The acquisition trigger's action that takes a frame for each trigger, and none, which takes it off. */
    kTriggerEachBuffer = 3,
    kTriggerOff = 0,
    /* The time limit per buffer that a configured trigger gives the session, in milliseconds: a bound, never waited
     * out while the frames come. */
    kTriggerTimeoutMs = 5000,
};

static uint32_t interfaceId;
static uint32_t sessionId;

/* The session's region is kLines high until a case changes it. */
static uint32_t regionLines = kLines;

/* Makes the region `lines` high. Writing the height takes a stopped session back down, so it is written only when it
 * changes. */
static int SetLines(uint32_t lines)
{
    if (lines != regionLines)
        CHECK(p_imgSetAttribute2(sessionId, kAttrRoiHeight, lines));
    regionLines = lines;
    return 0;
}

/* Examines a buffer of the second pass of the running ring, then stops the ring. */
static int CheckRunningRing(void* const* buffers, uint32_t lines)
{
    const int wrong = CheckRunningFrames(sessionId, buffers, kBuffers, lines, kSecondPass, 1);
    CHECK(p_imgSessionStopAcquisition(sessionId));
    return wrong;
}

/* A ring started on the array, checked as it runs and stopped. Every entry holds a buffer after it. */
static int Ring(void** buffers, uint32_t lines)
{
    CHECK(p_imgRingSetup(sessionId, kBuffers, buffers, 0, 1));
    for (int i = 0; i < kBuffers; ++i)
        EXPECT(buffers[i] != NULL);
    return CheckRunningRing(buffers, lines);
}

/* A sequence over the array that returns once it is filled: buffer i holds frame i. */
static int Sequence(void** buffers, uint32_t lines)
{
    const uint32_t values[kBuffers] = {0};
    CHECK(p_imgSequenceSetup(sessionId, kBuffers, buffers, values, 1, 0));
    for (uint32_t i = 0; i < kBuffers; ++i) {
        EXPECT(buffers[i] != NULL);
        if (CheckFrame(buffers[i], lines, i) != 0)
            return 1;
    }
    return 0;
}

/* One image snapped into the array's second buffer, which a stopped ring made. */
static int SnapIntoSecond(void** buffers, uint32_t lines)
{
    void* snapped = buffers[1];
    CHECK(p_imgSnap(sessionId, &snapped));
    EXPECT(snapped == buffers[1]);
    return CheckFrame(snapped, lines, 0);
}

/* A snap into the array's second buffer, which a stopped ring of a smaller region made: refused, and the ring's
 * frame stays in it. */
static int SnapRefusedIntoSecond(void** buffers, uint32_t lines)
{
    (void)lines;
    const uint8_t first = *(const uint8_t*)buffers[1];
    void* snapped = buffers[1];
    EXPECT(p_imgSnap(sessionId, &snapped) == kErrBufferTooSmall);
    EXPECT(snapped == buffers[1]);
    return CheckFrame(snapped, kHalfLines, (uint8_t)(kInverseOfSeven * first));
}

/* The session's list disposed of with its buffers, which marks the caller's own for release too, then a ring on the
 * array: the caller's buffers stay its own. */
static int RingAfterListDisposedWithBuffers(void** buffers, uint32_t lines)
{
    uint32_t list = 0;
    CHECK(p_imgGetAttribute(sessionId, kAttrCurrentBufList, &list));
    CHECK(p_imgDisposeBufList(list, 1));
    return Ring(buffers, lines);
}

/* The session's acquisition trigger: the software trigger with that action, or none. */
static int Trigger(uint32_t action)
{
    CHECK(p_imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kTriggerTimeoutMs, action));
    return 0;
}

/* Writes the region's height with the value it has, which takes the stopped session back down all the same. */
static int RegionWrittenAgain(void)
{
    CHECK(p_imgSetAttribute2(sessionId, kAttrRoiHeight, regionLines));
    return 0;
}

/* The stopped ring started again on the list that its setup made, checked as it runs and stopped. */
static int RingAgain(void** buffers, uint32_t lines)
{
    CHECK(p_imgSessionStartAcquisition(sessionId));
    return CheckRunningRing(buffers, lines);
}

static int RingAgainAfterRegionWritten(void** buffers, uint32_t lines)
{
    return RegionWrittenAgain() != 0 || RingAgain(buffers, lines) != 0;
}

static int RingAgainAfterTriggerTakenOff(void** buffers, uint32_t lines)
{
    return Trigger(kTriggerEachBuffer) != 0 || Trigger(kTriggerOff) != 0 || RingAgain(buffers, lines) != 0;
}

/* The stopped ring started again with the software trigger put on: a frame for each trigger. The trigger is taken
 * off after. */
static int RingAgainPaced(void** buffers, uint32_t lines)
{
    enum
    {
        kTriggers = 2,
    };
    if (Trigger(kTriggerEachBuffer) != 0)
        return 1;
    CHECK(p_imgSessionStartAcquisition(sessionId));
    for (int i = 0; i < kTriggers; ++i)
        CHECK(p_imgSetAttribute2(sessionId, kAttrSendSoftwareTrigger, 1u));
    const int wrong = CheckRunningFrames(sessionId, buffers, kBuffers, lines, 0, kTriggers);
    CHECK(p_imgSessionStopAcquisition(sessionId));
    return wrong != 0 || Trigger(kTriggerOff) != 0;
}

/* The stopped ring, whose buffers the driver made for a smaller region, refused at the start without a frame written
 * into them. */
static int RingRefusedAgain(void** buffers, uint32_t lines)
{
    (void)lines;
    for (int i = 0; i < kBuffers; ++i)
        memset(buffers[i], 0, (size_t)kColumns * kHalfLines);
    EXPECT_STATUS(p_imgSessionStartAcquisition(sessionId), kErrBufferTooSmall);
    for (int i = 0; i < kBuffers; ++i)
        for (size_t at = 0; at < (size_t)kColumns * kHalfLines; ++at)
            EXPECT(((const uint8_t*)buffers[i])[at] == 0);
    return 0;
}

/* The sequence, which stopped once filled, started again on its list: buffer i receives frame i again. The last
 * buffer can be examined before the acquisition has ended, so the stop waits for its end. */
static int SequenceAgain(void** buffers, uint32_t lines)
{
    CHECK(p_imgSessionStartAcquisition(sessionId));
    const int wrong = CheckRunningFrames(sessionId, buffers, kBuffers, lines, 0, kBuffers);
    CHECK(p_imgSessionStopAcquisition(sessionId));
    return wrong;
}

static int SequenceAgainAfterRegionWritten(void** buffers, uint32_t lines)
{
    return RegionWrittenAgain() != 0 || SequenceAgain(buffers, lines) != 0;
}

static int SequenceAgainAfterTriggerTakenOff(void** buffers, uint32_t lines)
{
    return Trigger(kTriggerEachBuffer) != 0 || Trigger(kTriggerOff) != 0 || SequenceAgain(buffers, lines) != 0;
}

/* A setup on the array, then `keeps`: whether every entry must be what it was before the step. */
struct Step
{
    int (*run)(void** buffers, uint32_t lines);
    uint32_t lines;
    int keeps;
};

enum
{
    kMostSteps = 5,
};

/* One array handed to every step in turn, its entries of `callerEntries` holding buffers of the caller's own (the
 * others start null). The caller's entries stay as they are throughout; the driver's are all freed when the interface
 * closes, and after that the caller uses and frees its own. */
struct Handover
{
    int callerEntries[kBuffers];
    struct Step steps[kMostSteps];
};

static int HandOver(const struct Handover* handover)
{
    uint32_t size = 0;
    CHECK(p_imgSessionGetBufferSize(sessionId, &size));
    void* buffers[kBuffers] = {NULL};
    void* own[kBuffers] = {NULL};
    for (int i = 0; i < kBuffers; ++i)
        if (handover->callerEntries[i])
            own[i] = buffers[i] = malloc(size);
    for (int s = 0; s < kMostSteps && handover->steps[s].run != NULL; ++s) {
        const struct Step* step = &handover->steps[s];
        void* before[kBuffers];
        memcpy(before, buffers, sizeof(before));
        if (SetLines(step->lines) != 0 || step->run(buffers, step->lines) != 0)
            return 1;
        for (int i = 0; i < kBuffers; ++i) {
            EXPECT(own[i] == NULL || buffers[i] == own[i]);
            EXPECT(!step->keeps || buffers[i] == before[i]);
        }
    }
    CHECK(p_imgClose(sessionId, 1));
    CHECK(p_imgClose(interfaceId, 1));
    sessionId = interfaceId = 0;
    /* Nothing of the driver's is left for the unload: a buffer that it still had would be disposed of here. */
    for (int i = 0; i < kBuffers; ++i)
        EXPECT(own[i] != NULL || p_imgDisposeBuffer(buffers[i]) == kErrUnknownBufferAddress);
    for (int i = 0; i < kBuffers; ++i) {
        if (own[i] == NULL)
            continue;
        memset(own[i], kCallersByte, size);
        free(own[i]);
    }
    return 0;
}

static const struct Handover kRingThrice = {{0}, {{Ring, kLines, 0}, {Ring, kLines, 1}, {Ring, kLines, 1}}};
static const struct Handover kSequenceTwice = {{0}, {{Sequence, kLines, 0}, {Sequence, kLines, 1}}};
/* The 480-line ring needs larger buffers than the first made; the last ring fits into those. */
static const struct Handover kRingOfGrowingRegion = {{0},
                                                     {{Ring, kHalfLines, 0}, {Ring, kLines, 0}, {Ring, kHalfLines, 1}}};
static const struct Handover kRingThenSequence = {{0}, {{Ring, kLines, 0}, {Sequence, kLines, 1}, {Ring, kLines, 1}}};
static const struct Handover kSnapIntoRingBuffer = {
    {0}, {{Ring, kLines, 0}, {SnapIntoSecond, kLines, 1}, {Ring, kLines, 1}}};
static const struct Handover kSnapIntoSmallerRingBuffer = {
    {0}, {{Ring, kHalfLines, 0}, {SnapRefusedIntoSecond, kLines, 1}, {Ring, kHalfLines, 1}}};
static const struct Handover kCallerBuffers = {{1, 1, 1, 1},
                                               {{Ring, kLines, 1}, {Sequence, kLines, 1}, {Ring, kLines, 1}}};
static const struct Handover kCallerBuffersMarkedForRelease = {
    {1, 1, 1, 1}, {{Ring, kLines, 1}, {RingAfterListDisposedWithBuffers, kLines, 1}, {Ring, kLines, 1}}};
static const struct Handover kMixedBuffers = {{1, 0, 1, 0},
                                              {{Ring, kLines, 0}, {Sequence, kLines, 1}, {Ring, kLines, 1}}};

/* Started again after calls that take the stopped session back down: the region written with its own value, the
 * software trigger put on and taken off, the region made half as high (as the step's lines say), the trigger put on. */
static const struct Handover kRingStartedAgain = {{0},
                                                  {{Ring, kLines, 0},
                                                   {RingAgainAfterRegionWritten, kLines, 1},
                                                   {RingAgainAfterTriggerTakenOff, kLines, 1},
                                                   {RingAgain, kHalfLines, 1},
                                                   {RingAgainPaced, kHalfLines, 1}}};
static const struct Handover kRingOfCallerBuffersStartedAgain = {
    {1, 1, 1, 1},
    {{Ring, kLines, 1}, {RingAgainAfterRegionWritten, kLines, 1}, {RingAgainAfterTriggerTakenOff, kLines, 1}}};
static const struct Handover kSequenceStartedAgain = {{0},
                                                      {{Sequence, kLines, 0},
                                                       {SequenceAgainAfterRegionWritten, kLines, 1},
                                                       {SequenceAgainAfterTriggerTakenOff, kLines, 1}}};
/* Driver buffers made for 240 lines do not fit 480; at 240 lines again the session starts on the same list. */
static const struct Handover kRingStartedAgainAtItsRegion = {
    {0}, {{Ring, kHalfLines, 0}, {RingRefusedAgain, kLines, 1}, {RingAgain, kHalfLines, 1}}};

/* A one-element list of `buffer`, as large as the session's image, that stops after one image. */
static int OneImageList(void* buffer, uint32_t* list)
{
    uint32_t size = 0;
    CHECK(p_imgSessionGetBufferSize(sessionId, &size));
    CHECK(p_imgCreateBufList(1, list));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemListBufferSize, size));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemAddress, buffer));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemCommand, (uint32_t)kImgCommandStop));
    return 0;
}

/* A one-element list of `buffer`, which the list frees. */
static int ListOf(void* buffer, uint32_t* list)
{
    if (OneImageList(buffer, list) != 0)
        return 1;
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemFreeAddress, buffer));
    CHECK(p_imgSetBufferElement2(*list, 0, kBufItemReleaseFlag, 1u));
    return 0;
}

/* A new driver buffer in a one-element list that frees it. */
static int NewListedBuffer(void** buffer, uint32_t* list)
{
    CHECK(p_imgCreateBuffer(sessionId, kImgHostMemory, 0, buffer));
    return ListOf(*buffer, list);
}

/* Two lists that both free one driver buffer, given in turn to the session that disposes of them. */
static int ListsSharingABuffer(void)
{
    void* buffer = NULL;
    CHECK(p_imgCreateBuffer(sessionId, kImgHostMemory, 0, &buffer));
    uint32_t first = 0, second = 0;
    if (ListOf(buffer, &first) != 0 || ListOf(buffer, &second) != 0)
        return 1;
    CHECK(p_qvvexauSessionConfigure(sessionId, first, 1));
    CHECK(p_imgSessionAcquire(sessionId, 0, NULL));
    if (CheckFrame(buffer, kLines, 0) != 0)
        return 1;
    CHECK(p_qvvexauSessionConfigure(sessionId, second, 1));
    memset(buffer, 0, (size_t)kColumns * kLines);
    CHECK(p_imgSessionAcquire(sessionId, 0, NULL));
    return CheckFrame(buffer, kLines, 0);
}

/* A list disposed of with its buffers while the session still holds it. */
static int DisposedListInUse(void)
{
    void* buffer = NULL;
    uint32_t list = 0;
    if (NewListedBuffer(&buffer, &list) != 0)
        return 1;
    CHECK(p_imgSessionConfigure(sessionId, list));
    CHECK(p_imgDisposeBufList(list, 1));
    CHECK(p_imgSessionAcquire(sessionId, 0, NULL));
    return CheckFrame(buffer, kLines, 0);
}

/* A buffer made for the session, in a list that frees it, given to the session of the second board; the first board
 * then closes. The buffer stays while the list holds it. */
static int BufferOfAClosedSession(void)
{
    void* buffer = NULL;
    uint32_t list = 0;
    if (NewListedBuffer(&buffer, &list) != 0)
        return 1;
    uint32_t otherInterface = 0, otherSession = 0;
    CHECK(p_imgInterfaceOpen("img1", &otherInterface));
    CHECK(p_imgSessionOpen(otherInterface, &otherSession));
    CHECK(p_imgSessionConfigure(otherSession, list));
    CHECK(p_imgClose(sessionId, 1));
    CHECK(p_imgClose(interfaceId, 1));
    sessionId = interfaceId = 0;
    CHECK(p_imgSessionAcquire(otherSession, 0, NULL));
    const int wrong = CheckFrame(buffer, kLines, 0);
    CHECK(p_imgDisposeBufList(list, 0));
    CHECK(p_imgClose(otherSession, 1));
    CHECK(p_imgClose(otherInterface, 1));
    return wrong;
}

/* A buffer in a list that frees it, disposed of by the caller while the session holds the list: it is gone for the
 * caller, and stays for the list, which still acquires into it. */
static int BufferDisposedWhileListed(void)
{
    void* buffer = NULL;
    uint32_t list = 0;
    if (NewListedBuffer(&buffer, &list) != 0)
        return 1;
    CHECK(p_imgSessionConfigure(sessionId, list));
    CHECK(p_imgDisposeBuffer(buffer));
    EXPECT(p_imgDisposeBuffer(buffer) == kErrUnknownBufferAddress);
    CHECK(p_imgSessionAcquire(sessionId, 0, NULL));
    const int wrong = CheckFrame(buffer, kLines, 0);
    CHECK(p_imgDisposeBufList(list, 0));
    return wrong;
}

/* Rings on one array whose buffers the caller disposes of after each stop, asking for new ones with null entries.
 * The session's old list still holds the disposed buffers until the new ring's list replaces it, and must then free
 * none of the new ones, whatever addresses they have. */
static int RingsOnBuffersDisposedOfAfterEach(void)
{
    void* buffers[kBuffers] = {NULL};
    for (int round = 0; round < kRounds; ++round) {
        if (Ring(buffers, kLines) != 0)
            return 1;
        for (int i = 0; i < kBuffers; ++i) {
            CHECK(p_imgDisposeBuffer(buffers[i]));
            buffers[i] = NULL;
        }
    }
    return 0;
}

/* A grab, replaced by a grab of the larger region: the session's buffer from the first grab goes to the second. */
static int GrabOfGrowingRegion(void)
{
    void* image = NULL;
    if (SetLines(kHalfLines) != 0)
        return 1;
    CHECK(p_imgGrabSetup(sessionId, 1));
    CHECK(p_imgGrab(sessionId, &image, 1));
    EXPECT(image != NULL);
    CHECK(p_imgSessionStopAcquisition(sessionId));
    if (SetLines(kLines) != 0)
        return 1;
    CHECK(p_imgGrabSetup(sessionId, 1));
    CHECK(p_imgGrab(sessionId, &image, 1));
    CHECK(p_imgSessionStopAcquisition(sessionId));
    /* Some frame of the grab, whole: its number modulo 256 follows from its first pixel, 7 n (183 is 1/7 mod 256). */
    const uint32_t n = (uint8_t)(kInverseOfSeven * *(const uint8_t*)image);
    return CheckFrame(image, kLines, n);
}

/* A snap of 240 lines, then a snap of 480 lines into the buffer that the first gave. */
static int SnapOfGrowingRegion(void)
{
    void* image = NULL;
    if (SetLines(kHalfLines) != 0)
        return 1;
    CHECK(p_imgSnap(sessionId, &image));
    if (CheckFrame(image, kHalfLines, 0) != 0 || SetLines(kLines) != 0)
        return 1;
    CHECK(p_imgSnap(sessionId, &image));
    return CheckFrame(image, kLines, 0);
}

/* A grab started again after calls that take the stopped session back down: the region written with its own value,
 * then the software trigger put on and taken off. Each run gives the newest frame whole. */
static int GrabStartedAgain(void)
{
    void* image = NULL;
    CHECK(p_imgGrabSetup(sessionId, 1));
    for (int run = 0; run < 3; ++run) {
        if (run == 1 && RegionWrittenAgain() != 0)
            return 1;
        if (run == 2 && (Trigger(kTriggerEachBuffer) != 0 || Trigger(kTriggerOff) != 0))
            return 1;
        if (run != 0)
            CHECK(p_imgSessionStartAcquisition(sessionId));
        CHECK(p_imgGrab(sessionId, &image, 1));
        CHECK(p_imgSessionStopAcquisition(sessionId));
        if (CheckSomeFrame(image, kLines) != 0)
            return 1;
    }
    return 0;
}

/* img0's ring on an array, stopped, then img1's ring on the same array, running; with `bothRun`, img0 then runs a
 * ring on an array of new buffers too. The interface `closedFirst` (0 for img0) closes while they run, and the other
 * session acquires on: every frame it gives is whole, in its own array. Then that one closes, and every buffer of
 * both arrays is freed, once. */
static int RingOfAnotherSession(int bothRun, int closedFirst)
{
    uint32_t interfaces[2] = {interfaceId, 0};
    uint32_t sessions[2] = {sessionId, 0};
    CHECK(p_imgInterfaceOpen("img1", &interfaces[1]));
    CHECK(p_imgSessionOpen(interfaces[1], &sessions[1]));
    void* shared[kBuffers] = {NULL};
    void* fresh[kBuffers] = {NULL};
    void** arrays[2] = {shared, shared};
    if (Ring(shared, kLines) != 0)
        return 1;
    CHECK(p_imgRingSetup(sessions[1], kBuffers, shared, 0, 1));
    if (bothRun) {
        arrays[0] = fresh;
        CHECK(p_imgRingSetup(sessions[0], kBuffers, fresh, 0, 1));
        if (CheckRunningFrames(sessions[0], fresh, kBuffers, kLines, 0, kBuffers) != 0)
            return 1;
    }
    if (CheckRunningFrames(sessions[1], shared, kBuffers, kLines, 0, kBuffers) != 0)
        return 1;

    CHECK(p_imgClose(interfaces[closedFirst], 1));
    const int other = 1 - closedFirst;
    /* img0's ring on the shared array was stopped: it runs again on the buffers its list kept. */
    if (other == 0 && !bothRun)
        CHECK(p_imgRingSetup(sessions[0], kBuffers, shared, 0, 1));
    if (CheckRunningFrames(sessions[other], arrays[other], kBuffers, kLines, 0, 2 * kBuffers) != 0)
        return 1;
    CHECK(p_imgClose(interfaces[other], 1));
    sessionId = interfaceId = 0;
    for (int i = 0; i < kBuffers; ++i) {
        EXPECT(p_imgDisposeBuffer(shared[i]) == kErrUnknownBufferAddress);
        EXPECT(p_imgDisposeBuffer(fresh[i]) == kErrUnknownBufferAddress || fresh[i] == NULL);
    }
    return 0;
}

static int RingOfAnotherSessionThatCloses(void)
{
    return RingOfAnotherSession(0, 0);
}

static int RingOfAnotherSessionClosedFirst(void)
{
    return RingOfAnotherSession(0, 1);
}

static int RingsOfTwoSessionsFirstClosesWhileAcquiring(void)
{
    return RingOfAnotherSession(1, 0);
}

static int RingsOfTwoSessionsSecondClosesWhileAcquiring(void)
{
    return RingOfAnotherSession(1, 1);
}

/* The exports that write an image into a buffer they are handed, each given a driver buffer of exactly the bytes that
 * its image takes or of one line less. The one of one line less is refused with kErrBufferTooSmall and nothing is
 * written into it; the other gets the image, whole. */

/* The acquisitions that the writers need: none, a running grab or a running ring of driver buffers. */
static int Stopped(void)
{
    return 0;
}

static int RunningGrab(void)
{
    CHECK(p_imgGrabSetup(sessionId, 1));
    return 0;
}

static int RunningRing(void)
{
    void* buffers[kBuffers] = {NULL};
    CHECK(p_imgRingSetup(sessionId, kBuffers, buffers, 0, 1));
    return 0;
}

/* A buffer number of the running ring that the copies by number wait for. */
enum
{
    kCopiedNumber = 1,
};

static int32_t Snap(void* buffer)
{
    return p_imgSnap(sessionId, &buffer);
}

static int32_t SnapArea(void* buffer)
{
    return p_imgSnapArea(sessionId, &buffer, 0, 0, kHalfLines, kColumns, 0);
}

static int32_t Grab(void* buffer)
{
    return p_imgGrab(sessionId, &buffer, 1);
}

static int32_t GrabArea(void* buffer)
{
    return p_imgGrabArea(sessionId, &buffer, 1, 0, 0, kHalfLines, kColumns, kColumns);
}

static int32_t CopyBuffer(void* buffer)
{
    return p_imgSessionCopyBuffer(sessionId, 0, buffer, 1);
}

static int32_t CopyArea(void* buffer)
{
    return p_imgSessionCopyArea(sessionId, 0, 0, 0, kHalfLines, kColumns, buffer, kColumns, 1);
}

static int32_t CopyAreaThroughPointer(void* buffer)
{
    return p_imgSessionCopyAreaWbHelper(sessionId, 0, 0, 0, kHalfLines, kColumns, &buffer, kColumns, 1);
}

static int32_t CopyBufferByNumber(void* buffer)
{
    return p_imgSessionCopyBufferByNumber(sessionId, kCopiedNumber, buffer, kImgOverwriteGetNewest, NULL, NULL);
}

static int32_t CopyOldestBufferByNumber(void* buffer)
{
    return p_qvvexauSessionCopyBufferByNumber(sessionId, kCopiedNumber, buffer, NULL, NULL);
}

static int32_t CopyAreaByNumber(void* buffer)
{
    return p_imgSessionCopyAreaByNumber(sessionId, kCopiedNumber, 0, 0, kHalfLines, kColumns, buffer, kColumns,
                                        kImgOverwriteGetNewest, NULL, NULL);
}

/* A ring whose first entry is the buffer: once it has a frame the ring stops, so that the frame stays. */
static int32_t RingWithBuffer(void* buffer)
{
    void* buffers[kBuffers] = {buffer};
    const int32_t status = p_imgRingSetup(sessionId, kBuffers, buffers, 0, 1);
    if (status < 0)
        return status;
    uint32_t number = 0;
    void* address = NULL;
    CHECK(p_imgSessionExamineBuffer2(sessionId, 0, &number, &address));
    CHECK(p_imgSessionReleaseBuffer(sessionId));
    CHECK(p_imgSessionStopAcquisition(sessionId));
    return status;
}

static int32_t SequenceWithBuffer(void* buffer)
{
    void* buffers[kBuffers] = {buffer};
    const uint32_t values[kBuffers] = {0};
    return p_imgSequenceSetup(sessionId, kBuffers, buffers, values, 1, 0);
}

/* A list that the caller builds of the buffer, given to the session, which acquires one image into it. */
static int32_t ListOfBuffer(void* buffer)
{
    uint32_t list = 0;
    if (OneImageList(buffer, &list) != 0)
        return 1;
    int32_t status = p_imgSessionConfigure(sessionId, list);
    if (status >= 0)
        status = p_imgSessionAcquire(sessionId, 0, NULL);
    CHECK(p_imgDisposeBufList(list, 0));
    return status;
}

struct Writer
{
    const char* name;
    int (*prepare)(void);
    int32_t (*write)(void* buffer);
    /* The lines of the image that the export writes, from the buffer's start. */
    uint32_t lines;
};

static const struct Writer kWriters[] = {
    {"snap", Stopped, Snap, kLines},
    {"snap_area", Stopped, SnapArea, kHalfLines},
    {"grab", RunningGrab, Grab, kLines},
    {"grab_area", RunningGrab, GrabArea, kHalfLines},
    {"copy_buffer", RunningRing, CopyBuffer, kLines},
    {"copy_area", RunningRing, CopyArea, kHalfLines},
    {"copy_area_through_pointer", RunningRing, CopyAreaThroughPointer, kHalfLines},
    {"copy_buffer_by_number", RunningRing, CopyBufferByNumber, kLines},
    {"copy_oldest_buffer_by_number", RunningRing, CopyOldestBufferByNumber, kLines},
    {"copy_area_by_number", RunningRing, CopyAreaByNumber, kHalfLines},
    {"ring", Stopped, RingWithBuffer, kLines},
    {"sequence", Stopped, SequenceWithBuffer, kLines},
    {"list_of_the_caller", Stopped, ListOfBuffer, kLines},
};

/* The writer into a driver buffer of its image's size, or of one line less with `short`. */
static int WriteIntoDriverBuffer(const struct Writer* writer, int tooShort)
{
    const uint32_t size = (writer->lines - (tooShort ? 1 : 0)) * kColumns;
    void* buffer = NULL;
    CHECK(p_imgCreateBuffer(0, kImgHostMemory, size, &buffer));
    memset(buffer, kCallersByte, size);
    if (writer->prepare() != 0)
        return 1;
    const int32_t status = writer->write(buffer);
    p_imgSessionStopAcquisition(sessionId);
    int wrong = 0;
    if (tooShort) {
        if (status != kErrBufferTooSmall) {
            fprintf(stderr, "%s into %u bytes: 0x%08X\n", writer->name, (unsigned)size, (unsigned)status);
            wrong = 1;
        }
        for (uint32_t i = 0; i < size && !wrong; ++i)
            if (((const uint8_t*)buffer)[i] != kCallersByte) {
                fprintf(stderr, "%s wrote byte %u of the buffer it refused\n", writer->name, (unsigned)i);
                wrong = 1;
            }
    } else if (status < 0) {
        fprintf(stderr, "%s into %u bytes: 0x%08X\n", writer->name, (unsigned)size, (unsigned)status);
        wrong = 1;
    } else {
        /* Some frame, whole: its number modulo 256 follows from its first pixel. */
        wrong = CheckFrame(buffer, writer->lines, (uint8_t)(kInverseOfSeven * *(const uint8_t*)buffer));
    }
    CHECK(p_imgDisposeBuffer(buffer));
    return wrong;
}

/* A list of a driver buffer a line short of the image, given to the session, which refuses to acquire into it; the
 * session's clearing of the list's buffer then leaves it as it was too. */
static int ClearOfAShortBuffer(void)
{
    const uint32_t size = (kLines - 1) * kColumns;
    void* buffer = NULL;
    uint32_t list = 0;
    CHECK(p_imgCreateBuffer(0, kImgHostMemory, size, &buffer));
    memset(buffer, kCallersByte, size);
    if (OneImageList(buffer, &list) != 0)
        return 1;
    EXPECT(p_imgSessionConfigure(sessionId, list) == kErrBufferTooSmall);
    EXPECT(p_imgSessionAcquire(sessionId, 0, NULL) == kErrBufferTooSmall);
    EXPECT(p_imgSessionClearBuffer(sessionId, 0, 0) == kErrBufferTooSmall);
    for (uint32_t i = 0; i < size; ++i)
        EXPECT(((const uint8_t*)buffer)[i] == kCallersByte);
    CHECK(p_imgDisposeBufList(list, 0));
    CHECK(p_imgDisposeBuffer(buffer));
    return 0;
}

/* A case is a handover of one array or a function of its own. */
struct Case
{
    const char* name;
    const struct Handover* handover;
    int (*run)(void);
};

static const struct Case kCases[] = {
    {"ring_thrice", &kRingThrice, NULL},
    {"sequence_twice", &kSequenceTwice, NULL},
    {"ring_of_growing_region", &kRingOfGrowingRegion, NULL},
    {"ring_then_sequence", &kRingThenSequence, NULL},
    {"caller_buffers", &kCallerBuffers, NULL},
    {"caller_buffers_marked_for_release", &kCallerBuffersMarkedForRelease, NULL},
    {"mixed_buffers", &kMixedBuffers, NULL},
    {"snap_into_ring_buffer", &kSnapIntoRingBuffer, NULL},
    {"snap_into_smaller_ring_buffer", &kSnapIntoSmallerRingBuffer, NULL},
    {"lists_sharing_a_buffer", NULL, ListsSharingABuffer},
    {"disposed_list_in_use", NULL, DisposedListInUse},
    {"buffer_of_a_closed_session", NULL, BufferOfAClosedSession},
    {"buffer_disposed_while_listed", NULL, BufferDisposedWhileListed},
    {"rings_on_buffers_disposed_of_after_each", NULL, RingsOnBuffersDisposedOfAfterEach},
    {"grab_of_growing_region", NULL, GrabOfGrowingRegion},
    {"snap_of_growing_region", NULL, SnapOfGrowingRegion},
    {"ring_started_again", &kRingStartedAgain, NULL},
    {"ring_of_caller_buffers_started_again", &kRingOfCallerBuffersStartedAgain, NULL},
    {"sequence_started_again", &kSequenceStartedAgain, NULL},
    {"ring_started_again_at_its_region", &kRingStartedAgainAtItsRegion, NULL},
    {"grab_started_again", NULL, GrabStartedAgain},
    {"clear_of_a_short_buffer", NULL, ClearOfAShortBuffer},
    {"ring_of_another_session_that_closes", NULL, RingOfAnotherSessionThatCloses},
    {"ring_of_another_session_closed_first", NULL, RingOfAnotherSessionClosedFirst},
    {"rings_of_two_sessions_first_closes_while_acquiring", NULL, RingsOfTwoSessionsFirstClosesWhileAcquiring},
    {"rings_of_two_sessions_second_closes_while_acquiring", NULL, RingsOfTwoSessionsSecondClosesWhileAcquiring},
};

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "buffer-array-host PATH CASE");
    const struct Case* chosen = NULL;
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
        if (strcmp(kCases[i].name, argv[2]) == 0)
            chosen = &kCases[i];
    /* A writer's case is its name followed by "/exact" or "/short". */
    const struct Writer* writer = NULL;
    const char* slash = strchr(argv[2], '/');
    for (size_t i = 0; slash != NULL && i < sizeof(kWriters) / sizeof(kWriters[0]); ++i)
        if (strncmp(kWriters[i].name, argv[2], (size_t)(slash - argv[2])) == 0 &&
            kWriters[i].name[slash - argv[2]] == '\0')
            writer = &kWriters[i];
    const int tooShort = slash != NULL && strcmp(slash, "/short") == 0;
    if (chosen == NULL && (writer == NULL || (!tooShort && strcmp(slash, "/exact") != 0)))
        return Fail(argv[2], "no such case");
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == NULL)
        return Fail(argv[1], dlerror());
    EXPORTS(BIND_EXPORT)

    CHECK(p_imgInterfaceOpen("img0", &interfaceId));
    CHECK(p_imgSessionOpen(interfaceId, &sessionId));
    const int result = writer != NULL             ? WriteIntoDriverBuffer(writer, tooShort)
                       : chosen->handover != NULL ? HandOver(chosen->handover)
                                                  : chosen->run();
    if (sessionId != 0)
        CHECK(p_imgClose(sessionId, 1));
    if (interfaceId != 0)
        CHECK(p_imgClose(interfaceId, 1));
    if (dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    if (result == 0)
        printf("passed\n");
    return result;
}
