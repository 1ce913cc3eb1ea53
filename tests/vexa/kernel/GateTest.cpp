/*
 * Drives the kernel call gate from the Kernel:: wrappers, or from a hand-made RequestBlock,
 * through the dispatcher to a scripted device. Each Gate test loads the driver with a counting
 * table, waits for initialisation through Table() and only then adds its device. The device notes
 * the status and the reference counts it sees during the call, and the test compares them with the
 * counts afterwards. The file-level table pointer links factory, device and tests, so it must not
 * be used before that wait. The layout test at the end needs no driver and checks block sizes and
 * argument offsets only.
 */
#include "FakeDevices.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/vexa.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Positive values are warnings and negative ones errors. Two different warnings are needed to tell
// a replaced warning from one that survived.
constexpr int32_t kWarning = 0x3FF60010;
constexpr int32_t kOtherWarning = 0x3FF60020;

// Set by the factory during initialisation and replaced at each load, so a test starts with
// counters at zero.
test::CountingTable* table = nullptr;
int32_t factoryStatus = 0;

VEXADeviceTable* BuildCountingTable(int32_t& status)
{
    // Stored before the function returns, so whoever has waited for initialisation finds the
    // pointer set.
    table = new test::CountingTable;
    vexa::SetError(status, factoryStatus);
    return table;
}

/// Loads the kernel with a counting table and unloads it at the end.
class Gate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXADeviceTable::SetFactory(&BuildCountingTable);
        // A fatal failure here makes GoogleTest skip the test body, so no test calls into a driver
        // that did not load.
        ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    }
    void TearDown() override { EXPECT_EQ(kpMain(kModuleEventUnload), 0); }

    /// Waits for initialisation, so that the table exists.
    test::CountingTable& Table()
    {
        int32_t status = 0;
        WaitForKernelInit(status);
        // Tests call this first; after that they may use the file-level pointer directly.
        return *table;
    }
};

/// Records what its operations saw.
class ScriptedDevice : public test::QuietDevice
{
public:
    uint32_t Read32(ChipCode, uint32_t offset, int32_t& status) override
    {
        // Taken before the answer is merged, so it shows what the gate passed in and not what the
        // device made of it.
        seenStatus = status;
        // Both counts are copied while the call is running. Reading them afterwards could not show
        // whether the reference was taken before the operation or given back too early.
        referencesDuringCall = table->references;
        dereferencesDuringCall = table->dereferences;
        ++calls;
        if (answer != 0)
            vexa::MergeStatus(status, answer);
        // Depends on the offset, so the result proves that the argument arrived: 0x40 gives 0x41.
        // Even offset 0 gives 1, which differs from the 0 of a refused call.
        return offset + 1;
    }
    // The top bit is set here and in the 16-bit value, so a result widened with its sign would not
    // compare equal.
    uint8_t Read8(ChipCode, uint32_t, int32_t&) override { return 0xAB; }
    uint16_t Read16(ChipCode, uint32_t, int32_t&) override { return 0xBEEF; }

    int32_t answer = 0;
    // Starts at a value the gate is not expected to pass, so a 0 proves that the operation ran.
    // The -1 of the two counts below serves the same end.
    int32_t seenStatus = 1;
    int calls = 0;
    int referencesDuringCall = -1;
    int dereferencesDuringCall = -1;
};

TEST_F(Gate, ADeviceOperationPinsItsDeviceForExactlyTheCall)
{
    ScriptedDevice device;
    VEXADeviceHandle handle = Table().Add(&device);

    int32_t status = 0;
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x40, status), 0x41u);
    EXPECT_EQ(status, 0);
    // One reference and no release during the call, then one of each after it: the device is held
    // for the whole operation.
    EXPECT_EQ(device.referencesDuringCall, 1);
    EXPECT_EQ(device.dereferencesDuringCall, 0);
    EXPECT_EQ(table->references, 1);
    EXPECT_EQ(table->dereferences, 1);

    // A device-less operation passes the table by.
    uint32_t serials[4] = {};
    EXPECT_EQ(Kernel::GetSerialNumbers(serials, 4, status), 0u);
    // Still the counts of the first call, so GetSerialNumbers neither took nor released a
    // reference.
    EXPECT_EQ(table->references, 1);
    EXPECT_EQ(table->dereferences, 1);
}

TEST_F(Gate, ARemovedDeviceIsNotTouchedAndNotReleased)
{
    ScriptedDevice device;
    VEXADeviceHandle handle = Table().Add(&device);
    table->Remove(handle);

    int32_t status = 0;
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x40, status), 0u);
    EXPECT_EQ(status, kErrDeviceGone);
    EXPECT_EQ(device.calls, 0);
    // ReferenceDevice refused, so no reference was taken and there is none to give back. A release
    // here would unbalance the count.
    EXPECT_EQ(table->dereferences, 0);
}

TEST_F(Gate, TheNoDeviceHandleReturnsZeroAndLeavesTheStatusAlone)
{
    ScriptedDevice device;
    Table().Add(&device);
    // A success, a warning and an error are each tried, since the status must come back exactly as
    // held in all three.
    for (int32_t held : {0, kWarning, static_cast<int32_t>(kErrInvalidInterfaceOrSession)}) {
        int32_t status = held;
        EXPECT_EQ(Kernel::Read32(Globals::SpecialNonExistantDeviceId, ChipCode::ThirdGenFPGA, 0, status), 0u);
        EXPECT_EQ(status, held);
    }
    EXPECT_EQ(device.calls, 0);
    EXPECT_EQ(table->references, 0);
}

TEST_F(Gate, ADispatchedCallMergesStatusAsTheConventionsSay)
{
    ScriptedDevice device;
    VEXADeviceHandle handle = Table().Add(&device);
    struct Case
    {
        // The status the caller holds, what the device merges into its own, what the caller holds
        // afterwards, and how often the device may run.
        int32_t held;
        int32_t answer;
        int32_t after;
        int calls;
    };
    // In the second row the caller holds 0x3FF60010, the device starts from 0 and merges
    // 0x3FF60020, and merging that back leaves the caller with 0x3FF60020.
    const Case cases[] = {
        {kWarning, 0, kWarning, 1},                  // a warning survives a later success
        {kWarning, kOtherWarning, kOtherWarning, 1}, // a new warning replaces an old one
        {kWarning, kErrTimeout, kErrTimeout, 1},     // an error wins
        {kErrOutOfMemory, 0, kErrOutOfMemory, 0},    // the first error survives; nothing runs
        {0, kErrTimeout, kErrTimeout, 1},
    };
    for (const Case& c : cases) {
        // One device serves all the cases, so its records are reset before each.
        device.calls = 0;
        device.seenStatus = 1;
        device.answer = c.answer;
        int32_t status = c.held;
        Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0, status);
        EXPECT_EQ(status, c.after) << c.held << " then " << c.answer;
        EXPECT_EQ(device.calls, c.calls);
        // With an error held the device does not run, and seenStatus keeps the 1 set above.
        if (c.calls != 0) {
            EXPECT_EQ(device.seenStatus, 0) << "the operation runs with the initialisation status";
        }
    }
}

TEST_F(Gate, NarrowResultsFillOnlyTheirBytesOfTheResultField)
{
    ScriptedDevice device;
    VEXADeviceHandle handle = Table().Add(&device);

    int32_t status = 0;
    EXPECT_EQ(Kernel::Read8(handle, ChipCode::BAR, 0, status), 0xAB);
    EXPECT_EQ(Kernel::Read16(handle, ChipCode::BAR, 0, status), 0xBEEF);

    // Through a block whose result field is not clean: only the first byte changes.
    Kernel::RequestBlock<uint8_t, VEXADeviceHandle, ChipCode, uint32_t> block(4, status, handle, ChipCode::BAR, 0);
    auto* bytes = static_cast<unsigned char*>(block.Data());
    // Must come after the block is built and before the dispatch, so that bytes the dispatcher
    // leaves alone can be recognised.
    std::memset(bytes + offsetof(Kernel::RequestHeader, result), 0xEE, 4);
    // Dispatched by hand, because the Read8 wrapper builds a block of its own that the test could
    // not prepare.
    theDispatcher.Get()->libDispatch(block.Data());
    const unsigned char* result = bytes + offsetof(Kernel::RequestHeader, result);
    // The byte lands at the start of the field whatever the byte order. A result widened to 32
    // bits would have overwritten the 0xEE bytes as well.
    EXPECT_EQ(result[0], 0xAB);
    EXPECT_EQ(result[1], 0xEE);
    EXPECT_EQ(result[3], 0xEE);
    EXPECT_EQ(status, 0);
}

TEST_F(Gate, ACodeOutsideTheTableRunsNothing)
{
    // Called only for its wait, so that the table exists when its counter is read below.
    Table();
    int32_t status = 0;
    // Codes run from 0 to kKernelOperationCount - 1, so this is the first one past the end.
    Kernel::RequestBlock<uint32_t> block(kKernelOperationCount, status);
    theDispatcher.Get()->libDispatch(block.Data());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(block.Result(), 0u);
    EXPECT_EQ(table->references, 0);
}

TEST_F(Gate, TheOtherFamiliesDoNothing)
{
    ScriptedDevice device;
    VEXADeviceHandle handle = Table().Add(&device);
    int32_t status = 0;
    // An empty block reference is enough, because the operation does nothing with it.
    tMemBlockReferenceTemplate<char> block;
    EXPECT_EQ(Kernel::ConfigureLUT(handle, block, status), 0u);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Kernel::ThirdGenProgramFPGA(handle, u"/c/none.bin", true, 0, status));
    EXPECT_EQ(Kernel::GetCachedMasterInterrupts(handle, status), 0);
    EXPECT_EQ(status, 0);
}

TEST(GateLayout, BlocksMatchTheTargetLayout)
{
    // Blocks can hold pointers and references, so their sizes depend on the pointer width.
    // GTEST_SKIP leaves the test here.
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "the operation table gives the layout of the 32-bit target";
    // Block sizes of operations 0 to 145 on the target.
    constexpr std::array<size_t, kKernelOperationCount> expected = {
        12, 20, 28, 20, 24, 24, 24, 32, 28, 28, 28, 32, 16, 16, 16, 24, 20, 24, 16, 24, 24, 20, 20, 20, 20,
        20, 28, 20, 20, 20, 20, 20, 20, 20, 20, 32, 20, 20, 24, 20, 36, 24, 24, 20, 24, 20, 24, 16, 24, 24,
        24, 20, 20, 32, 36, 24, 16, 16, 24, 20, 24, 20, 20, 20, 20, 20, 20, 16, 20, 24, 20, 20, 24, 20, 20,
        20, 24, 20, 28, 28, 20, 20, 20, 24, 20, 28, 24, 20, 20, 24, 16, 28, 24, 12, 16, 20, 20, 16, 36, 20,
        20, 12, 16, 20, 16, 12, 32, 32, 32, 32, 44, 20, 48, 28, 24, 24, 28, 24, 20, 64, 24, 16, 28, 28, 24,
        24, 52, 24, 24, 20, 20, 24, 20, 20, 24, 20, 28, 24, 28, 24, 28, 32, 20, 20, 20, 28};
    // Starts as zeros, so a code that the operation table leaves out shows up as size 0 in the
    // comparison.
    std::array<size_t, kKernelOperationCount> sizes{};
// Stores the size under the operation's own code, so the order of the table does not matter.
// __VA_OPT__ drops the comma for an operation without arguments.
#define VEXA_SIZE_OF(code, name, R, ...) sizes[code] = Kernel::RequestLayout<R __VA_OPT__(, ) __VA_ARGS__>::Size();
    VEXA_KERNEL_OPERATIONS(VEXA_SIZE_OF)
#undef VEXA_SIZE_OF
    EXPECT_EQ(sizes, expected);

    using Pulse = Kernel::RequestLayout<uint32_t, VEXADeviceHandle, bool, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t, bool, TriggerPinType::Enum,
                                        uint32_t, bool, bool, bool>;
    // Arguments follow a 12-byte header: the handle lies at 12 and the bool at 16. The next
    // argument needs 4-byte alignment, so it starts at 20 and three bytes are padding.
    EXPECT_EQ(Pulse::Offset<1>(), 16u);
    EXPECT_EQ(Pulse::Offset<9>(), 48u);
    // Neighbouring bools are packed: 60, 61 and 62, with one byte of padding up to the full size
    // of 64.
    EXPECT_EQ(Pulse::Offset<12>(), 60u);
    EXPECT_EQ(Pulse::Offset<13>(), 61u);
    EXPECT_EQ(Pulse::Offset<14>(), 62u);
    using Drive = Kernel::RequestLayout<uint32_t, VEXADeviceHandle, uint32_t, TriggerPinType::Enum, uint32_t, bool,
                                        ThirdGenTriggerSourceType::Enum, uint32_t, bool, bool, uint32_t>;
    EXPECT_EQ(Drive::Offset<4>(), 28u);
    EXPECT_EQ(Drive::Offset<7>(), 40u);
    EXPECT_EQ(Drive::Offset<8>(), 41u);
    // The bools at 40 and 41 are followed by a 32-bit argument at 44, which ends at 48.
    EXPECT_EQ(Drive::Size(), 48u);
    using Write64 = Kernel::RequestLayout<uint32_t, VEXADeviceHandle, ChipCode, uint32_t, u64>;
    EXPECT_EQ(Write64::Offset<3>(), 24u);
    using Lock = Kernel::RequestLayout<uint32_t, VEXADeviceHandle, uint32_t, uint32_t, const SerialConfigStruct&,
                                       iSync::tKernelToken, iSync::tKernelToken, iSync::tKernelToken>;
    // The reference takes four bytes at 24, like a pointer. The tokens follow at 28, 36 and 44:
    // eight bytes each but aligned to four, as 28 is not a multiple of eight.
    EXPECT_EQ(Lock::Offset<4>(), 28u);
    EXPECT_EQ(Lock::Offset<5>(), 36u);
    EXPECT_EQ(Lock::Offset<6>(), 44u);
    EXPECT_EQ(Lock::Size(), 52u);
}

} // namespace
