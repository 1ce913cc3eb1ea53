#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Attributes/DefaultAcqUnitAttributeTable.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Board/VEXABoardZavenna.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"

#include "vexa/VexaAttributes.h"
#include "vexa/vexa.h"

#include "platform/board/Boards.h"

#include "tests/support/Environment.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace boardtest {

namespace {

using Word = AttributeManagers::Simple<uint32_t, AttributeValidators::True<uint32_t>>;

// T has to be named at each use, since no argument lets the compiler deduce it. The row gets a
// type but no plain value, unlike the rows that W and D make.
template <typename T>
Attribute* Invalid()
{
    return AcqUnitAttribute<T, AttributeManagers::InvalidAttribute<T>>::Create({}, 0xFFFFFFFF, 0xFFFFFFFF);
}

// The True validator stands in for a range check, so a test can set such a row to whatever 32-bit
// number it needs.
Attribute* W(uint32_t value)
{
    return AcqUnitAttribute<uint32_t, Word>::Create(Word{value, {}}, 0xFFFFFFFF, 0xFFFFFFFF);
}

using Number = AttributeManagers::Simple<double, AttributeValidators::True<double>>;

Attribute* D(double value)
{
    return AcqUnitAttribute<double, Number>::Create(Number{value, {}}, 0xFFFFFFFF, 0xFFFFFFFF);
}

/// The rows a test sets or reads as plain values, built once per process in the attribute pool.
std::vector<DefaultAttributeEntry> PlainRows()
{
    // Each call creates a new attribute for every row, which is why Table calls this from a static
    // initialiser and not on each request.
    return {
        {kAttrGrabBufferBytes, W(64 * 1024 * 1024)},
        {kAttrLutMode, W(0)},
        {kAttrScanType, W(0)},
        {kAttrBytesPerPixel, W(1)},
        {kAttrFrameTimeout, W(2000)},
        {kAttrImageOffsetX, W(0)},
        {kAttrImageOffsetY, W(0)},
        {kAttrAcquireToSystemMemory, W(1)},
        {kAttrWaitOnAcquiredCount, W(0)},
        {kAttrAcquireField, W(0)},
        {kAttrFrameFieldMode, W(0)},
        {kAttrSerialTermChars, Invalid<KPString>()},
        {kAttrRowPixels, W(kWidth)},
        {kAttrBinaryThresholdLow, W(0)},
        {kAttrBinaryThresholdHigh, W(255)},
        {kAttrRunChecksVideo, W(0)},
        {kAttrRoiLeft, W(0)},
        {kAttrRoiTop, W(0)},
        {kAttrRoiWidth, W(kWidth)},
        {kAttrRoiHeight, W(kHeight)},
        {kAttrDirectBuffers, W(0)},
        {kAttrInvalidU32, Invalid<uint32_t>()},
        {kAttrInvalidDouble, Invalid<double>()},
        {kAttrBitsPerComponent, W(8)},
        {kAttrInvalidRect, Invalid<QVVEXAShared::Rect>()},
        {kAttrInvalidString, Invalid<KPString>()},
        {kAttrNumPhantomComponents, W(0)},
        {kAttrFastRearm, W(0)},
        {kAttrSerialPortPresent, W(0)},
        {kAttrMaxOnboardFrames, W(1)},
        {kAttrNumCameraTaps, W(1)},
        {kAttrNumCameraXZones, W(1)},
        {kAttrNumCameraTapsPerXZone, W(1)},
        {kAttrNumCameraYZones, W(1)},
        {kAttrNumCameraTapsPerYZone, W(1)},
        {kAttrNeedYChip, W(0)},
        {kAttrNeedZChip, W(0)},
        {kAttrTestImageType, W(0)},
        {kAttrTestImageFrameBlanking, W(0)},
        {kAttrTestImageLineBlanking, W(0)},
        {kAttrLvalHighTrue, W(1)},
        {kAttrFvalHighTrue, W(1)},
        {kAttrXZonePixelExtractor, W(0)},
        {kAttrYZonePixelExtractor, W(0)},
        {kAttrTimeSlots, W(0)},
        {kAttrConfigDelay, W(0)},
        {kAttrRearmSourceLine, W(0)},
        {kAttrImageFlag, W(0)},
        {kAttrTransferWindowAlignment, W(8)},
        {kAttrMinTransferWidthBytes, W(0)},
        // What the camera head's record and the lighting limits read: a head at its highest frame rate.
        {kAttrPartialScan, W(0)},
        {kAttrGain, W(0)},
        {kAttrBrightness, W(0)},
        {kAttrBinning, W(0)},
        {kAttrExposure, D(0.0)},
        {kAttrLightingMode, W(0)},
        {kAttrLightingUserSetCurrent, D(0.0)},
        {kAttrLightingRampUpDelay, D(0.0)},
        {kAttrLightingExternalOutput0, W(0)},
        {kAttrLightingExternalOutput1, W(0)},
        {kAttrFrameRate, D(175.0)},
        {kAttrLightingHardwareLimit2, D(0.0)},
        {kAttrFirstFieldOdd, W(0)},
        {kBufItemListBufferSize, W(0)},
        {kAttrInterlacedCurrent, W(0)},
        {kAttrFrameMode, W(0)},
    };
}

/// The module's own table, with the plain rows in place of its rows of the same ids.
DefaultAttributeTable Table()
{
    // The static is built at the first call and reused later, so all boards of the process start
    // from the same attribute objects. Overlay puts the plain rows first and adds the module's
    // rows for the ids they leave out.
    static const std::vector<DefaultAttributeEntry> rows = Overlay(DefaultAcqUnitAttributeTable(), PlainRows());
    return rows;
}

// Points to a handler that the board owns and deletes, so it is good only while that board lives.
// Each new board overwrites it.
TestInterruptHandler* lastHandler = nullptr;

} // namespace

// Rows of the caller win over base rows of the same id. For example, a base with ids 1, 2, 3 under
// rows with ids 2, 9 gives 2, 9, 1, 3.
std::vector<DefaultAttributeEntry> Overlay(DefaultAttributeTable base, std::vector<DefaultAttributeEntry> rows)
{
    // Taken before the loop, because rows grows inside it and only the caller's own rows may hide
    // a base row.
    const size_t own = rows.size();
    for (const DefaultAttributeEntry& row : base) {
        // Worked out again on each pass: a push_back can move the vector's storage and leave an
        // earlier iterator dangling.
        const auto end = rows.begin() + static_cast<std::ptrdiff_t>(own);
        if (std::none_of(rows.begin(), end, [&](const DefaultAttributeEntry& mine) { return mine.id == row.id; }))
            rows.push_back(row);
    }
    return rows;
}

void Set(VEXAAcqUnit& unit, uint32_t id, uint32_t value)
{
    int32_t status = 0;
    unit.SetAttributeValue<uint32_t>(id, value, status);
    // Zero and positive statuses pass, so a warning does not fail the test. The assertion returns
    // from this helper only, and the calling test goes on after a failure.
    ASSERT_GE(status, 0) << std::hex << id;
}

TestBufferList::TestBufferList(uint32_t count, uint32_t size, bool loop_)
    : memory(count, std::vector<uint8_t>(size, 0xEE)), receiving(count, true), bufferSize(size), loop(loop_)
{}

void TestBufferList::Validate(AcqUnitServices&, int32_t& status)
{
    ++validations;
    vexa::SetError(status, validateResult);
}

// Writes one fixed-size element per buffer: the buffer's address at its start and a receive flag
// at its own offset. All elements are described, but bufferCount has only the receiving ones. With
// three buffers of which the second does not receive, three elements are written and bufferCount
// is 2.
std::vector<BufferHold> TestBufferList::FillKernelDescription(ImageSpec& spec, int32_t& status)
{
    // The unit sizes the block to the elements, as for the driver's own lists.
    tStatus allocation = 0;
    uint8_t* elements = spec.bufferList.getPointer(&allocation);
    // The size is checked before the first write, so a block that is too small is left untouched.
    if (allocation < 0 || elements == nullptr ||
        spec.bufferList.getBlockSize(&allocation) < GetNumElements() * BufferListElementLayout::kSize) {
        vexa::SetError(status, kErrBufferTooSmall);
        return {};
    }
    // Clears the whole range first, so the bytes of an element that are not set below are zero and
    // not leftovers.
    std::memset(elements, 0, GetNumElements() * BufferListElementLayout::kSize);
    for (uint32_t i = 0; i < GetNumElements(); ++i) {
        void* address = memory[i].data();
        // Copied as bytes, which needs no alignment of the element's place in the block.
        std::memcpy(elements + i * BufferListElementLayout::kSize, &address, sizeof(address));
        elements[i * BufferListElementLayout::kSize + BufferListElementLayout::kReceivesDataOffset] =
            receiving[i] ? 1 : 0;
    }
    spec.bufferCount = CountBuffersToAcquire();
    spec.loop = loop;
    // The test's memory is no driver buffer: nothing to hold.
    return {};
}

uint32_t TestBufferList::CountBuffersToAcquire() const
{
    uint32_t count = 0;
    for (bool r : receiving)
        count += r ? 1 : 0;
    return count;
}

uint32_t TestBufferList::BufferNumberToIndex(uint32_t position, int32_t&) const
{
    // The position goes down only at receiving elements, because && skips the decrement for the
    // others. With receiving = {true, false, true}, position 1 becomes 0 at index 0, skips index 1
    // and matches at index 2. A position past the last receiving element gives the element count,
    // with the status unchanged.
    for (uint32_t i = 0; i < receiving.size(); ++i)
        if (receiving[i] && position-- == 0)
            return i;
    return GetNumElements();
}

void* TestBufferList::GetElementAddress(uint32_t index) const
{
    return const_cast<uint8_t*>(memory[index].data());
}

// The inverse of BufferNumberToIndex. With receiving = {true, false, true}, index 2 gives position
// 1, while index 1 or 3 returns false and leaves position as it was.
bool TestBufferList::GetReceivingPosition(uint32_t index, uint32_t& position) const
{
    if (index >= receiving.size() || !receiving[index])
        return false;
    position = 0;
    for (uint32_t i = 0; i < index; ++i)
        position += receiving[i] ? 1 : 0;
    return true;
}

void TestInterruptHandler::SetUnitWatch(uint32_t unit, uint32_t entry, uint32_t next)
{
    std::lock_guard guard(m_lock);
    m_watches.push_back({unit, entry, next});
}

std::vector<TestInterruptHandler::Watch> TestInterruptHandler::Watches()
{
    // Returns a copy made under the lock, so the caller can compare it while another thread adds
    // watches.
    std::lock_guard guard(m_lock);
    return m_watches;
}

void TestInterruptHandler::WaitForAIC(uint32_t, BufferNumber target, uint32_t timeoutMs, int32_t& status)
{
    // The call is recorded before the callback runs, so the callback already finds it in
    // bufferWaits. The result is read after the callback, which may therefore still change it.
    bufferWaits.push_back({true, target, timeoutMs});
    if (onBufferWait)
        onBufferWait();
    vexa::MergeStatus(status, bufferWaitResult);
}

void TestInterruptHandler::WaitForTIC(uint32_t, BufferNumber target, uint32_t timeoutMs, int32_t& status)
{
    bufferWaits.push_back({false, target, timeoutMs});
    if (onBufferWait)
        onBufferWait();
    vexa::MergeStatus(status, bufferWaitResult);
}

void TestInterruptHandler::ClearWatches()
{
    std::lock_guard guard(m_lock);
    m_watches.clear();
}

TestInterruptHandler* LastHandler()
{
    return lastHandler;
}

void BoardTest::SetUp()
{
    ASSERT_EQ(VEXADeviceZavenna::registration, 1);
    ASSERT_EQ(VEXABoardZavenna::registration, 1u);
    VEXADeviceTable::SetFactory(&DeviceTable::Create);
    // The parts must be in place before the load event below, and before a test opens a board that
    // uses them.
    boardParts.defaultAcqUnitTable = &Table;
    boardParts.createInterruptHandler = [](VEXABoard&, VEXADeviceHandle, int32_t&) -> BoardInterruptHandler* {
        lastHandler = new TestInterruptHandler;
        return lastHandler;
    };
    // Camera files become the driver's camera model, as the module's start-up has it.
    InstallCameraModelFactory(&CameraFileModel::Create);
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    board::Boards().front()->SetClockMode(board::ClockMode::Manual);
    // The model outlives each test, so its transfer count does not start at zero. If it stands at
    // 12 here and later at 15, TransfersDone gives 3.
    m_transfersBefore = board::Boards().front()->TransfersDone();
}

// Boards are closed while the module is still loaded and their parts are still installed. Only
// then are the table and the camera model factory reset, so nothing of this test reaches the next.
void BoardTest::TearDown()
{
    VEXABoard::CloseAll();
    kpMain(kModuleEventUnload);
    boardParts = BoardParts{};
    InstallCameraModelFactory(nullptr);
}

uint64_t BoardTest::TransfersDone() const
{
    return board::Boards().front()->TransfersDone() - m_transfersBefore;
}

bool BoardTest::RunUntilTransfers(uint64_t count, uint64_t maxTicks)
{
    board::BoardModel& model = *board::Boards().front();
    // One tick at a time: a free-running sensor can deliver a frame every few ticks.
    for (uint64_t i = 0; i < maxTicks && TransfersDone() < count; ++i)
        model.Advance(1);
    return TransfersDone() >= count;
}

void BoardTest::Acquire(VEXAAcqUnit& unit, UnitBufferList& list, uint64_t frames)
{
    int32_t status = 0;
    // The list stays the caller's. Both calls share one status, so the single assertion after them
    // covers a failure of either.
    unit.Configure(&list, ListDisposal::ByCaller, status);
    unit.ChangeExecutionState(ExecutionState::Running, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(RunUntilTransfers(frames));
    // The model has written the frames; the kernel counts them when it has served their interrupts.
    ASSERT_TRUE(test::Eventually([&] {
        // A status of its own for each poll, so an error from one try does not spoil the next.
        int32_t own = 0;
        const BufferNumber last = unit.GetLastTransferredBufferNum(own);
        // Buffer numbers count from zero: for 3 frames the last number must be at least 2.
        // Widening to 64 bits before adding 1 keeps the sum from wrapping.
        return own == 0 && last != kNoBufferNumber && uint64_t{last} + 1 >= frames;
    }));
    unit.ChangeExecutionState(ExecutionState::Stopped, status);
    ASSERT_EQ(status, 0);
}

ScopedBoardReference BoardTest::OpenUnit0(int32_t& status)
{
    return VEXABoard::OpenBySerialNumber(kSerial, 0, status);
}

} // namespace boardtest
