// The serial-link exports on the model board, whose device has no serial unit: every transfer fails as the kernel
// reports it, and the checks before the transfer are seen.
#include "tests/vexa/api/ExportFixture.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kUnknownId = 0x7FFF0001;

class SerialExports : public apitest::ExportTest
{};

// The order of checks is the session id, then the pointers, then the port. The first call has both
// an unknown id and a null size and reports the id; the last two have valid arguments and so get
// as far as the missing port.
TEST_F(SerialExports, SessionCallsCheckTheirPointersAfterTheLookup)
{
    OpenSession();
    char bytes[8] = {};
    // On input the size gives the buffer's length, here 8 bytes, and it is passed by pointer, so
    // it can be missing like the buffer itself.
    uint32_t size = sizeof bytes;
    EXPECT_EQ(imgSessionSerialWrite(kUnknownId, bytes, nullptr, 10), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionSerialWrite(sessionId, bytes, nullptr, 10), kErrInvalidArgument);
    EXPECT_EQ(imgSessionSerialWrite(sessionId, nullptr, &size, 10), kErrInvalidArgument);
    EXPECT_EQ(imgSessionSerialRead(sessionId, nullptr, &size, 10), kErrInvalidArgument);
    EXPECT_EQ(imgSessionSerialReadBytes(sessionId, nullptr, &size, 10), kErrInvalidArgument);
    EXPECT_EQ(imgSessionSerialReadBytes(sessionId, bytes, nullptr, 10), kErrInvalidArgument);
    EXPECT_EQ(imgSessionSerialFlush(kUnknownId), kErrInvalidInterfaceOrSession);
    // The fixture's unit has its serial port switched off.
    EXPECT_EQ(imgSessionSerialWrite(sessionId, bytes, &size, 10), kErrNoSerialPort);
    EXPECT_EQ(imgSessionSerialReadBytes(sessionId, bytes, &size, 10), kErrNoSerialPort);
}

TEST_F(SerialExports, ConnectionsAreOpenedOnlyOnAPortTheBoardHas)
{
    ConfigurationInfo info{};
    info.structSize = sizeof info;
    ASSERT_EQ(qvvexauGetConfigurationInfo(apitest::kSerial, &info), 0);
    // The last case opens unit 0, so without this guard a board with no units would fail there for
    // the wrong reason.
    ASSERT_GT(info.numAcqUnits, 0u);

    // Set to 7 again before the failing opens, so that each zero shows that a refused open clears
    // the handle and leaves no stale value to be used later.
    uint32_t handle = 7;
    EXPECT_EQ(qvvexauSerialConnectionOpen(apitest::kSerial, 0, 9600, 8, 1, 0, 0, 0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauSerialConnectionOpen(0x0BADF00D, 0, 9600, 8, 1, 0, 0, 0, &handle), kErrSerialResponse);
    EXPECT_EQ(handle, 0u);
    handle = 7;
    // Units count from 0, so the number of units is the first number out of range: with one unit,
    // unit 1 is refused.
    EXPECT_EQ(qvvexauSerialConnectionOpen(apitest::kSerial, info.numAcqUnits, 9600, 8, 1, 0, 0, 0, &handle),
              kErrBadAcqUnitNumber);
    EXPECT_EQ(handle, 0u);
    // The device has no serial unit, so the port cannot be opened and no connection is left behind.
    handle = 7;
    EXPECT_EQ(qvvexauSerialConnectionOpen(apitest::kSerial, 0, 9600, 8, 1, 0, 0, 0, &handle), kErrNoSerialPort);
    EXPECT_EQ(handle, 0u);
}

TEST_F(SerialExports, AnUnknownHandleIsRefused)
{
    char bytes[4] = {};
    uint32_t size = sizeof bytes;
    uint32_t count = 0;
    // No connection is opened in this test, so no handle can be known.
    const uint32_t handle = 0x80000005;
    EXPECT_EQ(qvvexauSerialConnectionClose(handle), kErrSerialResponse);
    EXPECT_EQ(qvvexauSerialConnectionFlush(handle), kErrSerialResponse);
    EXPECT_EQ(qvvexauSerialConnectionGetNumBytesReceived(handle, &count), kErrSerialResponse);
    EXPECT_EQ(qvvexauSerialConnectionWrite(handle, bytes, &size, 10), kErrSerialResponse);
    EXPECT_EQ(qvvexauSerialConnectionRead(handle, bytes, &size, 10), kErrSerialResponse);
    // Here the pointers are checked before the handle: the handle is still unknown, yet the
    // argument error is reported. The session calls above do it the other way round.
    EXPECT_EQ(qvvexauSerialConnectionGetNumBytesReceived(handle, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauSerialConnectionWrite(handle, nullptr, &size, 10), kErrInvalidArgument);
    EXPECT_EQ(qvvexauSerialConnectionRead(handle, bytes, nullptr, 10), kErrInvalidArgument);
}

} // namespace
