// A host that loads the driver with dlopen and steps a close or close-all into other work on the same board: an open
// held where it has found its board and not yet referenced it, and a wait on a unit held just after the close has
// ended it, while the board is opened again. Usage:
//   close-all-host PATH-OF-VEXA.OUT CASE
// It prints "passed" and ends with code 0 when every check holds; a failed check prints what it found and ends with
// code 1.
#include "tests/support/HeldPoint.h"
#include "tests/support/HostCases.h"
#include "vexa/vexa.h"

#include "hosts/wirebench/RealTimeHost.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

#define EXPORTS(X)                                                                                                     \
    X(imgInterfaceOpen)                                                                                                \
    X(imgSessionOpen)                                                                                                  \
    X(imgClose)                                                                                                        \
    X(qvvexauCloseAll)                                                                                                 \
    X(qvvexauGetNumOpenedInterfaces)                                                                                   \
    X(imgSessionExamineBuffer2)                                                                                        \
    X(imgSessionReleaseBuffer)                                                                                         \
    X(imgRingSetup)                                                                                                    \
    X(imgSessionWaitBuffer)                                                                                            \
    X(imgSessionWaitBufferWithOccur)                                                                                   \
    X(imgGetOccurData)

#define DECLARE_EXPORT(name) decltype(&::name) p_##name = nullptr;
EXPORTS(DECLARE_EXPORT)

} // namespace

#include "tests/vexa/bufferarrays/HostChecks.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(20);
constexpr const char* kFound = "VEXABoard::Open::found";
constexpr const char* kSuspended = "UserModeInterruptHandler::Wait::suspended";
constexpr const char* kWoken = "UserModeInterruptHandler::Wait::woken";
constexpr const char* kWaitingForBoard = "AccessManager::Admit::waiting";
/// A buffer that the camera does not reach while a case runs, waited for far longer than a case takes.
constexpr uint32_t kFarBuffer = 1000000;
constexpr uint32_t kLongWaitMs = 600000;

/// True once the condition holds, false when the limit passed first.
template <typename Condition>
bool WaitUntil(Condition&& condition)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sched_yield();
    }
    return true;
}

/// True once the open is held at its point, false when the limit passed first.
bool WaitUntilHeld(test::HeldPoint& point)
{
    return WaitUntil([&] { return point.held(); });
}

// The open of img0 makes its board and is held once it has found it, before it has referenced it; close-all finds
// the board in the live map meanwhile. The open is then the later of the two: it succeeds on a live board, and its
// interface is open until the next close-all, after which its id answers as a closed one.
int OpenOfANewBoardRacingCloseAll()
{
    test::HeldPoint& point = test::HeldPoint::Arm(kFound);
    std::atomic<int32_t> opened{1};
    uint32_t interfaceId = 0;
    std::thread opener([&] { opened = p_imgInterfaceOpen("img0", &interfaceId); });
    const bool held = WaitUntilHeld(point);
    const int32_t closed = p_qvvexauCloseAll();
    point.open();
    opener.join();
    EXPECT(held);
    EXPECT_STATUS(closed, 0);
    EXPECT_STATUS(opened.load(), 0);
    uint32_t count = 0;
    CHECK(p_qvvexauGetNumOpenedInterfaces(&count));
    EXPECT(count == 1);
    uint32_t sessionId = 0;
    CHECK(p_imgSessionOpen(interfaceId, &sessionId));
    CHECK(p_imgClose(sessionId, 1));
    CHECK(p_qvvexauCloseAll());
    EXPECT_STATUS(p_imgSessionOpen(interfaceId, &sessionId), kErrInvalidInterfaceOrSession);
    EXPECT_STATUS(p_imgClose(interfaceId, 1), kErrInvalidInterfaceOrSession);
    CHECK(p_qvvexauGetNumOpenedInterfaces(&count));
    EXPECT(count == 0);
    // The board is whole: it opens again.
    CHECK(p_imgInterfaceOpen("img0", &interfaceId));
    CHECK(p_imgClose(interfaceId, 1));
    return 0;
}

enum class Closing
{
    Interface,
    All,
};

int32_t CloseTheInterface(Closing closing, uint32_t interfaceId)
{
    return closing == Closing::All ? p_qvvexauCloseAll() : p_imgClose(interfaceId, 1);
}

/// img0's unit acquiring into a ring of two driver buffers.
int StartRing(uint32_t& interfaceId, uint32_t& sessionId)
{
    CHECK(p_imgInterfaceOpen("img0", &interfaceId));
    CHECK(p_imgSessionOpen(interfaceId, &sessionId));
    void* buffers[2] = {nullptr, nullptr};
    CHECK(p_imgRingSetup(sessionId, 2, buffers, 0, 1));
    return 0;
}

/// Which wake-up the point holds a waiter at.
enum class Woken
{
    ByTheClose,
    ByItsTimeout,
};

/// With the thread that the point holds awake in its wait on img0's unit, and that unit being closed: img0 is opened
/// again, and the point is let go once that open waits for the board or has returned. The open must not destroy the
/// closed unit while the woken thread may still use it. The new interface then acquires.
int ReopenWhileAWaiterHoldsItsUnit(test::HeldPoint& point, Woken woken, Closing closing, uint32_t interfaceId)
{
    std::atomic<int32_t> closed{1};
    std::thread closer([&] { closed = CloseTheInterface(closing, interfaceId); });
    // The close ends the wait and hands the woken thread the board before it goes on; a waiter already awake is
    // handed it while the close waits for its steps to be delivered.
    const bool held = woken == Woken::ByTheClose
                          ? WaitUntilHeld(point)
                          : WaitUntil([&] { return point.passes(kWaitingForBoard, closer.get_id()) != 0; });
    std::atomic<int32_t> reopened{1};
    std::atomic<bool> returned{false};
    uint32_t reopenedId = 0;
    std::thread opener([&] {
        reopened = p_imgInterfaceOpen("img0", &reopenedId);
        returned = true;
    });
    const bool reached = WaitUntil([&] { return returned || point.passes(kWaitingForBoard, opener.get_id()) != 0; });
    point.open();
    closer.join();
    opener.join();
    EXPECT(held);
    EXPECT(reached);
    EXPECT_STATUS(closed.load(), 0);
    EXPECT_STATUS(reopened.load(), 0);
    uint32_t newSession = 0;
    CHECK(p_imgSessionOpen(reopenedId, &newSession));
    void* buffers[2] = {nullptr, nullptr};
    CHECK(p_imgRingSetup(newSession, 2, buffers, 0, 1));
    CHECK(p_imgSessionWaitBuffer(newSession, 1, 20000));
    CHECK(p_imgClose(reopenedId, 1));
    return 0;
}

// The caller's own wait for a buffer, held once it is awake, before it takes the board back: woken by the close, or
// by its own time-out just before the close, which still finds it queued.
int CallersWaitEndedByAClose(Woken woken, Closing closing)
{
    const uint32_t timeoutMs = woken == Woken::ByTheClose ? kLongWaitMs : 1;
    uint32_t interfaceId = 0, sessionId = 0;
    if (StartRing(interfaceId, sessionId) != 0)
        return 1;
    std::atomic<bool> armed{false};
    std::atomic<int32_t> waited{1};
    std::thread waiter([&] {
        while (!armed)
            sched_yield();
        waited = p_imgSessionWaitBuffer(sessionId, kFarBuffer, timeoutMs);
    });
    test::HeldPoint& point = test::HeldPoint::Arm(kWoken, "", waiter.get_id());
    armed = true;
    const bool waiting = woken == Woken::ByTheClose
                             ? WaitUntil([&] { return point.passes(kSuspended, waiter.get_id()) != 0; })
                             : WaitUntilHeld(point);
    const int result = waiting ? ReopenWhileAWaiterHoldsItsUnit(point, woken, closing, interfaceId) : 1;
    waiter.join();
    EXPECT(waiting);
    EXPECT(result == 0);
    // Ended by the stop that the close makes.
    EXPECT_STATUS(waited.load(), kErrBufferNotAvailable);
    return 0;
}

int CallersWaitEndedByACloseOfItsInterface()
{
    return CallersWaitEndedByAClose(Woken::ByTheClose, Closing::Interface);
}

int CallersWaitEndedByACloseAll()
{
    return CallersWaitEndedByAClose(Woken::ByTheClose, Closing::All);
}

int CallersWaitTimedOutAsACloseOfItsInterfaceEndsIt()
{
    return CallersWaitEndedByAClose(Woken::ByItsTimeout, Closing::Interface);
}

int CallersWaitTimedOutAsACloseAllEndsIt()
{
    return CallersWaitEndedByAClose(Woken::ByItsTimeout, Closing::All);
}

// A buffer wait queued on the driver's workers, beside the request with which the running unit stops itself; the
// first of the two that the close ends is held, the other still waits.
int QueuedWaitEndedByAClose(Closing closing)
{
    test::HeldPoint& point = test::HeldPoint::Arm(kWoken);
    uint32_t interfaceId = 0, sessionId = 0;
    if (StartRing(interfaceId, sessionId) != 0)
        return 1;
    const size_t before = point.passes(kSuspended);
    const uint32_t occurrence = wirebench::NewOccurrence();
    CHECK(p_imgSessionWaitBufferWithOccur(interfaceId, kFarBuffer, kLongWaitMs, &occurrence));
    const bool waiting = WaitUntil([&] { return point.passes(kSuspended) > before; });
    const int result = waiting ? ReopenWhileAWaiterHoldsItsUnit(point, Woken::ByTheClose, closing, interfaceId) : 1;
    const bool fired = wirebench::WaitOnOccurrence(occurrence, 0, 20000);
    uint32_t number = 0, index = 0, notReady = 0;
    const int32_t outcome = p_imgGetOccurData(&occurrence, &number, &index, nullptr, &notReady);
    wirebench::DisposeOccurrence(occurrence);
    EXPECT(waiting);
    EXPECT(result == 0);
    EXPECT(fired);
    EXPECT_STATUS(outcome, kErrBufferNotAvailable);
    return 0;
}

int QueuedWaitEndedByACloseOfItsInterface()
{
    return QueuedWaitEndedByAClose(Closing::Interface);
}

int QueuedWaitEndedByACloseAll()
{
    return QueuedWaitEndedByAClose(Closing::All);
}

constexpr test::HostCase kCases[] = {
    {"open_of_a_new_board_racing_close_all", OpenOfANewBoardRacingCloseAll},
    {"callers_wait_ended_by_a_close_of_its_interface", CallersWaitEndedByACloseOfItsInterface},
    {"callers_wait_ended_by_a_close_all", CallersWaitEndedByACloseAll},
    {"callers_wait_timed_out_as_a_close_of_its_interface_ends_it", CallersWaitTimedOutAsACloseOfItsInterfaceEndsIt},
    {"callers_wait_timed_out_as_a_close_all_ends_it", CallersWaitTimedOutAsACloseAllEndsIt},
    {"queued_wait_ended_by_a_close_of_its_interface", QueuedWaitEndedByACloseOfItsInterface},
    {"queued_wait_ended_by_a_close_all", QueuedWaitEndedByACloseAll},
};

} // namespace

int main(int argc, char** argv)
{
    return test::RunHostCase(argc, argv, "close-all-host PATH CASE", kCases, [](void* driver) {
        EXPORTS(BIND_EXPORT)
        return 0;
    });
}
