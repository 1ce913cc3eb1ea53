// A host that loads the driver with dlopen and closes every interface while another thread opens one, the open held
// at the point where it has found its board and not yet referenced it. Usage:
//   close-all-host PATH-OF-VEXA.OUT CASE
// It prints "passed" and ends with code 0 when every check holds; a failed check prints what it found and ends with
// code 1.
#include "tests/support/HeldPoint.h"
#include "tests/support/HostCases.h"
#include "vexa/vexa.h"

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
    X(imgSessionReleaseBuffer)

#define DECLARE_EXPORT(name) decltype(&::name) p_##name = nullptr;
EXPORTS(DECLARE_EXPORT)

} // namespace

#include "tests/vexa/bufferarrays/HostChecks.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(20);
constexpr const char* kFound = "VEXABoard::Open::found";

/// True once the open is held at its point, false when the limit passed first.
bool WaitUntilHeld(test::HeldPoint& point)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!point.held()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sched_yield();
    }
    return true;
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

constexpr test::HostCase kCases[] = {
    {"open_of_a_new_board_racing_close_all", OpenOfANewBoardRacingCloseAll},
};

} // namespace

int main(int argc, char** argv)
{
    return test::RunHostCase(argc, argv, "close-all-host PATH CASE", kCases, [](void* driver) {
        EXPORTS(BIND_EXPORT)
        return 0;
    });
}
