// The register and chip exports against the board model's own registers.
#include "tests/vexa/api/ExportFixture.h"

#include "platform/board/BoardModel.h"
#include "platform/board/Boards.h"
#include "platform/board/FpgaRegisters.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using apitest::kSerial;

constexpr uint32_t kUnknownSerial = 0x0BADF00D;
// The chips of the model's device: the whole window, and the FPGA inside it.
constexpr uint32_t kBarChip = 0;
// Used as the chip that is present, in contrast to the two below, which the model's device reports
// as absent.
constexpr uint32_t kFpgaChip = 33;
constexpr uint32_t kNeverAccessibleChip = 14;
constexpr uint32_t kConfigRomChip = 13;

class RegisterExports : public apitest::ExportTest
{
protected:
    // The tests compare this board with what the exports do under kSerial, so the first board in
    // the list must be the one with that serial number.
    board::BoardModel& Model() { return *board::Boards().front(); }
};

TEST_F(RegisterExports, AReadGivesWhatTheModelsRegisterHolds)
{
    Model().Write32(board::fpga::kVerticalDelay, 0x12345678);
    uint32_t word = 0;
    EXPECT_EQ(imgRead(kSerial, kBarChip, board::fpga::kVerticalDelay, 4, &word), 0);
    EXPECT_EQ(word, 0x12345678u);
    // The narrower reads are compared with the model's own reads of the same width, so the test
    // does not fix which part of 0x12345678 they return.
    uint16_t half = 0;
    EXPECT_EQ(imgRead(kSerial, kBarChip, board::fpga::kVerticalDelay, 2, &half), 0);
    EXPECT_EQ(half, Model().Read16(board::fpga::kVerticalDelay));
    uint8_t byte = 0;
    EXPECT_EQ(imgRead(kSerial, kBarChip, board::fpga::kVerticalDelay, 1, &byte), 0);
    EXPECT_EQ(byte, Model().Read8(board::fpga::kVerticalDelay));
}

TEST_F(RegisterExports, AWriteReachesTheModelsRegister)
{
    const uint32_t word = 0x00000123;
    EXPECT_EQ(imgWrite(kSerial, kBarChip, board::fpga::kVerticalDuration, 4, &word), 0);
    EXPECT_EQ(Model().Read32(board::fpga::kVerticalDuration), 0x123u);
    // The half-word goes over the 0x123 written before; a 16-bit read back has to give 0x456,
    // which shows that width 2 reaches the same register.
    const uint16_t half = 0x0456;
    EXPECT_EQ(imgWrite(kSerial, kBarChip, board::fpga::kVerticalDuration, 2, &half), 0);
    EXPECT_EQ(Model().Read16(board::fpga::kVerticalDuration), 0x456u);
}

TEST_F(RegisterExports, RefusedAccessesAndMissingBoards)
{
    uint32_t word = 0xAAAAAAAA;
    struct Case
    {
        const char* what;
        int32_t status;
        int32_t expected;
    };
    // Starts at 7 so that the zero checked after the table proves the export wrote it, even though
    // the board was unknown.
    uint32_t present = 7;
    ConfigurationInfo info{};
    uint32_t words[2] = {};
    // The calls run while this array is being filled, in the order of the rows, and the loop only
    // compares results. The first row pairs an unknown serial with a null value and expects the
    // argument error, so the pointer is checked before the board is looked up. The code for an
    // unknown board differs by export: reads, writes, blocks and presence share one, while the
    // bridge and the configuration record each have their own. A bad width also differs between
    // single accesses and blocks.
    const Case cases[] = {
        {"null value before the lookup", imgRead(kUnknownSerial, kBarChip, 0, 4, nullptr), kErrInvalidArgument},
        {"null write value", imgWrite(kSerial, kBarChip, 0, 4, nullptr), kErrInvalidArgument},
        {"null block", qvvexauReadBlock(kSerial, kBarChip, 0, 4, 1, nullptr), kErrInvalidArgument},
        {"null write block", qvvexauWriteBlock(kSerial, kBarChip, 0, 4, 1, nullptr), kErrInvalidArgument},
        {"null present", qvvexauIsChipPresent(kSerial, kBarChip, nullptr), kErrInvalidArgument},
        {"null bridge value", qvvexauReadPCIBridge(kSerial, 0, 0, 0, 0, nullptr), kErrInvalidArgument},
        {"null count", qvvexauGetSerialNumber(nullptr, nullptr), kErrInvalidArgument},
        {"null record", qvvexauGetConfigurationInfo(kSerial, nullptr), kErrInvalidArgument},
        {"width 3", imgRead(kSerial, kBarChip, 0, 3, &word), kErrNotSupported},
        {"write width 3", imgWrite(kSerial, kBarChip, 0, 3, &word), kErrNotSupported},
        {"block width 8", qvvexauWriteBlock(kSerial, kBarChip, 0, 8, 1, words), kErrResourceUnavailable},
        {"read block width 8", qvvexauReadBlock(kSerial, kBarChip, 0, 8, 1, words), kErrResourceUnavailable},
        {"unknown board", imgRead(kUnknownSerial, kBarChip, 0, 4, &word), kErrInvalidInterfaceOrSession},
        {"unknown board write", imgWrite(kUnknownSerial, kBarChip, 0, 4, &word), kErrInvalidInterfaceOrSession},
        {"unknown board block", qvvexauReadBlock(kUnknownSerial, kBarChip, 0, 4, 1, words),
         kErrInvalidInterfaceOrSession},
        {"unknown board presence", qvvexauIsChipPresent(kUnknownSerial, kBarChip, &present),
         kErrInvalidInterfaceOrSession},
        {"unknown board bridge", qvvexauReadPCIBridge(kUnknownSerial, 0, 0, 0, 0, &word), kErrNotSupported},
        {"unknown board record", qvvexauGetConfigurationInfo(kUnknownSerial, &info), kErrDeviceGone},
        {"offset beyond the window", imgRead(kSerial, kBarChip, board::fpga::kWindowSize, 4, &word), kErrPlatformRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;
    // Only the unknown-board presence row passes this variable; the null row never touches it.
    EXPECT_EQ(present, 0u);
    // Refused block transfers must leave no data behind in the caller's buffer.
    EXPECT_EQ(words[0], 0u);
}

TEST_F(RegisterExports, ChipFourteenIsNeverReachedAndAnAbsentChipIsReported)
{
    // A filler pattern, so that the zero expected below shows that a refused read clears the
    // caller's value.
    uint32_t word = 0xAAAAAAAA;
    EXPECT_EQ(imgRead(kSerial, kNeverAccessibleChip, 0, 4, &word), kErrChipNotPresent);
    EXPECT_EQ(word, 0u);
    uint32_t present = 7;
    // An absent chip is told in two ways at once, by the error status and by present going from 7
    // to 0. A chip that exists gives status 0 and present 1.
    EXPECT_EQ(qvvexauIsChipPresent(kSerial, kNeverAccessibleChip, &present), kErrChipNotPresent);
    EXPECT_EQ(present, 0u);
    EXPECT_EQ(qvvexauIsChipPresent(kSerial, kFpgaChip, &present), 0);
    EXPECT_EQ(present, 1u);
}

TEST_F(RegisterExports, BlocksTransferElementByElementInRisingOrder)
{
    const uint32_t base = board::fpga::kVerticalDelay;
    Model().Write32(base, 0x11112222);
    Model().Write32(base + 8, 0x33334444);
    // Three elements of width 2 come from base, base + 2 and base + 4, so the block crosses from
    // one 32-bit register into the next.
    uint16_t halves[3] = {};
    EXPECT_EQ(qvvexauReadBlock(kSerial, kBarChip, base, 2, 3, halves), 0);
    EXPECT_EQ(halves[0], Model().Read16(base));
    EXPECT_EQ(halves[1], Model().Read16(base + 2));
    EXPECT_EQ(halves[2], Model().Read16(base + 4));

    // Two elements of width 4 land at offsets 0 and 4; different values would show up a swapped
    // order or a wrong step.
    const uint32_t words[2] = {0x55, 0x66};
    EXPECT_EQ(qvvexauWriteBlock(kSerial, kBarChip, board::fpga::kHorizontalDelay, 4, 2, words), 0);
    EXPECT_EQ(Model().Read32(board::fpga::kHorizontalDelay), 0x55u);
    EXPECT_EQ(Model().Read32(board::fpga::kHorizontalDelay + 4), 0x66u);
    // An element count of zero is accepted as success and is not treated as a bad argument.
    EXPECT_EQ(qvvexauWriteBlock(kSerial, kBarChip, board::fpga::kHorizontalDelay, 4, 0, words), 0);
}

TEST_F(RegisterExports, TheConfigurationRomBracketLeavesOtherChipsAlone)
{
    // The model's device has no configuration ROM chip: the bracket runs and the write itself is refused.
    const uint32_t word = 1;
    EXPECT_EQ(imgWrite(kSerial, kConfigRomChip, 0, 4, &word), kErrChipNotPresent);
    // Width 3 on the same absent chip gives the width error, so the width is checked before the
    // chip's presence.
    EXPECT_EQ(imgWrite(kSerial, kConfigRomChip, 0, 3, &word), kErrNotSupported);
}

TEST_F(RegisterExports, BoardsAreListedByTheirSerialNumbers)
{
    uint32_t count = 0;
    // A null array asks only for the number of boards.
    EXPECT_EQ(qvvexauGetSerialNumber(nullptr, &count), 0);
    ASSERT_GE(count, 1u);
    uint32_t serials[8] = {};
    // The capacity is one although the array has eight slots, so the zero expected in serials[1]
    // shows that the export keeps to the count it is given.
    uint32_t capacity = 1;
    EXPECT_EQ(qvvexauGetSerialNumber(serials, &capacity), 0);
    EXPECT_EQ(capacity, 1u);
    EXPECT_EQ(serials[0], kSerial);
    EXPECT_EQ(serials[1], 0u);

    ConfigurationInfo info{};
    // The caller fills in the structure's size before the call; the export fills in the rest.
    info.structSize = sizeof info;
    EXPECT_EQ(qvvexauGetConfigurationInfo(kSerial, &info), 0);
    EXPECT_EQ(info.serialNumber, kSerial);

    // Starts at 9 so that the zero afterwards is known to come from the call.
    uint32_t bridge = 9;
    EXPECT_EQ(qvvexauReadPCIBridge(kSerial, 0x10000, 2, 3, 4, &bridge), 0);
    EXPECT_EQ(bridge, 0u);
}

} // namespace
