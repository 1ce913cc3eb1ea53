// A unit of the model board climbing its ladder against the driver's kernel side: configured, run and stopped, with
// its images examined and copied out of the caller's buffers.
#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/VexaAttributes.h"

#include "platform/board/Boards.h"

#include "tests/support/Environment.h"

#include <deque>

namespace boardtest {
namespace {

using namespace ExecutionState;

class Acquisition : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        int32_t status = 0;
        holder = OpenUnit0(status);
        ASSERT_EQ(status, 0);
        unit = holder.GetAcqUnit();
    }
    void TearDown() override
    {
        holder = ScopedBoardReference();
        BoardTest::TearDown();
    }

    void Acquire(TestBufferList& list, uint64_t frames) { BoardTest::Acquire(*unit, list, frames); }

    /// The pixels of `buffer` that differ from image n, at `rowPixels` a line from byte `start`.
    static size_t WrongPixels(const uint8_t* buffer, uint32_t n, uint32_t rowPixels = kWidth, size_t start = 0,
                              uint32_t left = 0, uint32_t width = kWidth)
    {
        size_t wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
                wrong += buffer[start + size_t{y} * rowPixels + x] != Pixel(left + x, y, n);
        return wrong;
    }

    /// Lists live as long as the fixture, so that the units let them go first.
    TestBufferList& MakeList(uint32_t count, uint32_t size, bool loop) { return lists.emplace_back(count, size, loop); }

    std::deque<TestBufferList> lists;
    ScopedBoardReference holder;
    VEXAAcqUnit* unit = nullptr;
};

TEST_F(Acquisition, ThreeFramesReachTheCallersBuffersEachWithItsOwnImage)
{
    TestBufferList& list = MakeList(3, kImage, false);
    Acquire(list, 3);
    for (uint32_t n = 0; n < 3; ++n)
        EXPECT_EQ(WrongPixels(list.memory[n].data(), n), 0u) << "buffer " << n;
    int32_t status = 0;
    EXPECT_EQ(unit->GetLastBufferNum(status), 2u);
    EXPECT_EQ(list.owner, unit->GetInterfaceId());
    // Going down keeps the list, to be validated again before the next run; the list that replaces it lets it go.
    unit->ChangeExecutionState(Initialized, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.references, 1);
    EXPECT_EQ(list.owner, unit->GetInterfaceId());
    TestBufferList& next = MakeList(3, kImage, false);
    unit->Configure(&next, ListDisposal::ByCaller, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.references, 0);
    EXPECT_EQ(list.owner, 0u);
    EXPECT_EQ(next.owner, unit->GetInterfaceId());
}

TEST_F(Acquisition, AnOwnedListStaysThroughTheWayDownAndIsDisposedOfWhenAnotherReplacesIt)
{
    TestBufferList& list = MakeList(3, kImage, false);
    int32_t status = 0;
    unit->Configure(&list, ListDisposal::ByUnit, status);
    unit->ChangeExecutionState(AcquisitionConfigured, status);
    unit->ChangeExecutionState(Initialized, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(list.disposals, 0);
    EXPECT_EQ(list.references, 1);
    // The climb validates and programs the same list again, and the run fills it.
    unit->ChangeExecutionState(Running, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(RunUntilTransfers(3));
    ASSERT_TRUE(test::Eventually([&] {
        int32_t own = 0;
        return unit->GetLastTransferredBufferNum(own) == 2u && own == 0;
    }));
    unit->ChangeExecutionState(Stopped, status);
    ASSERT_EQ(status, 0);
    for (uint32_t n = 0; n < 3; ++n)
        EXPECT_EQ(WrongPixels(list.memory[n].data(), n), 0u) << "buffer " << n;
    EXPECT_EQ(list.disposals, 0);
    TestBufferList& next = MakeList(3, kImage, false);
    unit->Configure(&next, ListDisposal::ByUnit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.disposals, 1);
    EXPECT_EQ(list.owner, 0u);
}

TEST_F(Acquisition, AListOneByteTooSmallFailsConfigureAndLeavesTheUnitValidated)
{
    TestBufferList& list = MakeList(1, kImage - 1, false);
    int32_t status = 0;
    unit->Configure(&list, ListDisposal::ByCaller, status);
    unit->ChangeExecutionState(Running, status);
    EXPECT_EQ(status, kErrBufferTooSmall);
    EXPECT_EQ(unit->GetExecutionState(), Validated);
}

TEST_F(Acquisition, ExaminingAStoppedRingPicksByTheOverwriteMode)
{
    TestBufferList& list = MakeList(4, kImage, true);
    Acquire(list, 10);
    int32_t status = 0;
    ASSERT_EQ(unit->GetLastBufferNum(status), 9u);
    const struct
    {
        BufferNumber wanted;
        OverwriteMode::Enum mode;
        BufferNumber number;
        int32_t status;
    } cases[] = {
        {BufferRequest::kOldest, OverwriteMode::TakeOldest, 6, 0},
        {5, OverwriteMode::TakeOldest, 6, 0},
        {5, OverwriteMode::TakeNewestOfSlot, 9, 0},
        {5, OverwriteMode::Fail, kNoBufferNumber, kErrBufferOverwritten},
        {5, OverwriteMode::TakeLast, 9, 0},
        {8, OverwriteMode::Fail, 8, 0},
        {11, OverwriteMode::TakeOldest, kNoBufferNumber, kErrBufferNotAvailable},
        {BufferRequest::kNone, OverwriteMode::TakeOldest, kNoBufferNumber, kErrBufferOverwritten},
    };
    for (const auto& c : cases) {
        status = 0;
        BufferNumber wanted = c.wanted, number = kNoBufferNumber;
        uint32_t index = 0;
        void* address = unit->ExamineBuffer(wanted, number, index, c.mode, status);
        EXPECT_EQ(status, c.status) << c.wanted << " mode " << c.mode;
        EXPECT_EQ(number, c.number) << c.wanted << " mode " << c.mode;
        if (c.status == 0) {
            EXPECT_EQ(index, c.number % 4);
            EXPECT_EQ(address, list.memory[index].data());
            EXPECT_EQ(WrongPixels(static_cast<uint8_t*>(address), c.number), 0u);
        } else {
            EXPECT_EQ(address, nullptr);
        }
    }
}

TEST_F(Acquisition, CopyByIndexTakesTheElementsBufferOfThisPassOrThePrevious)
{
    TestBufferList& list = MakeList(4, kImage, true);
    Acquire(list, 10);
    std::vector<uint8_t> copy(kImage);
    for (const auto& [index, number] : {std::pair{1u, 9u}, std::pair{3u, 7u}, std::pair{0u, 8u}}) {
        int32_t status = 0;
        unit->CopyBuffer(index, copy.data(), status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(WrongPixels(copy.data(), number), 0u) << "index " << index;
    }
    int32_t status = 0;
    unit->CopyBuffer(4, copy.data(), status);
    EXPECT_EQ(status, kErrBufferOverwritten);
}

TEST_F(Acquisition, CopyByIndexRefusesAnElementNotYetFilledOrNotReceiving)
{
    TestBufferList& list = MakeList(4, kImage, true);
    list.receiving[3] = false;
    Acquire(list, 2);
    std::vector<uint8_t> copy(kImage, 0x55);
    int32_t status = 0;
    // Element 2 waits for image 2, which has not come.
    unit->CopyBuffer(2, copy.data(), status);
    EXPECT_EQ(status, kErrBufferOverwritten);
    status = 0;
    unit->CopyBuffer(3, copy.data(), status);
    EXPECT_EQ(status, kErrBufferOverwritten);
    EXPECT_EQ(copy[0], 0x55);
    status = 0;
    unit->CopyBuffer(1, copy.data(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(WrongPixels(copy.data(), 1), 0u);
}

TEST_F(Acquisition, AnAreaWiderThanTheImageIsCutToIt)
{
    TestBufferList& list = MakeList(1, kImage, false);
    Acquire(list, 1);
    std::vector<uint8_t> copy(kImage, 0x55);
    BufferNumber number = 0;
    uint32_t index = 0;
    int32_t status = 0;
    // Left 10 with width 0xFFFFFFFF: its 32-bit right edge would wrap to 9.
    const BufferHold unpinned;
    unit->CopyBufferArea(0, QVVEXAShared::Rect(10, 0, -1, -1), {copy.data(), kWidth, unpinned}, number, index,
                         OverwriteMode::TakeOldest, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(WrongPixels(copy.data(), 0, kWidth, 0, 10, kWidth - 10), 0u);
    EXPECT_EQ(copy[kWidth - 10], 0x55);
    // An area wholly outside copies nothing and reports nothing.
    std::vector<uint8_t> untouched(kImage, 0x55);
    unit->CopyBufferArea(0, QVVEXAShared::Rect(700, 0, 10, 10), {untouched.data(), kWidth, unpinned}, number, index,
                         OverwriteMode::TakeOldest, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(kImage, 0x55));
}

// An area copied into the buffer it is read from lands as a move of the whole area would put it, however the two
// overlap: before or after the image, by columns or by lines, on its own start, in part, at another pitch.
TEST_F(Acquisition, AnAreaCopiedIntoItsOwnBufferLandsAsAMoveOfTheWholeArea)
{
    using QVVEXAShared::Rect;
    const struct
    {
        const char* shape;
        Rect area;
        size_t destination; // bytes from the buffer's start
        uint32_t rowPixels;
    } kShapes[] = {
        {"left by 16 columns", Rect(16, 0, kWidth - 16, kHeight), 0, kWidth},
        {"right by 16 columns", Rect(0, 0, kWidth - 16, kHeight), 16, kWidth},
        {"up by a line", Rect(0, 1, kWidth, kHeight - 1), 0, kWidth},
        {"down by a line", Rect(0, 0, kWidth, kHeight - 1), kWidth, kWidth},
        {"on its own start", Rect(0, 0, kWidth, kHeight), 0, kWidth},
        {"its lower half over its upper", Rect(0, 0, 100, 100), size_t{50} * kWidth + 50, kWidth},
        {"at twice the pitch", Rect(0, 0, kWidth, kHeight / 2), 0, 2 * kWidth},
        {"at half the pitch", Rect(kWidth / 2, 0, kWidth / 2, kHeight), 0, kWidth / 2},
    };
    TestBufferList& list = MakeList(1, kImage, false);
    Acquire(list, 1);
    std::vector<uint8_t>& buffer = list.memory[0];
    const std::vector<uint8_t> before = buffer;
    for (const auto& shape : kShapes) {
        std::vector<uint8_t> expected = before;
        for (uint32_t y = 0; y < static_cast<uint32_t>(shape.area.height); ++y)
            std::copy_n(before.begin() + (size_t{static_cast<uint32_t>(shape.area.top)} + y) * kWidth +
                            static_cast<uint32_t>(shape.area.left),
                        static_cast<uint32_t>(shape.area.width),
                        expected.begin() + shape.destination + size_t{y} * shape.rowPixels);
        buffer = before;
        BufferNumber number = 0;
        uint32_t index = 0;
        int32_t status = 0;
        const BufferHold unpinned;
        unit->CopyBufferArea(0, shape.area, {buffer.data() + shape.destination, shape.rowPixels, unpinned}, number,
                             index, OverwriteMode::TakeOldest, status);
        EXPECT_EQ(status, 0) << shape.shape;
        EXPECT_TRUE(buffer == expected) << shape.shape;
    }
}

TEST_F(Acquisition, WithImageOffsetsTheCopyReadsWhereTheBoardWroteAndExamineGivesBackTheCallersPointer)
{
    constexpr uint32_t kOffsetX = 8, kOffsetY = 2;
    Set(*unit, kAttrImageOffsetX, kOffsetX);
    Set(*unit, kAttrImageOffsetY, kOffsetY);
    int32_t status = 0;
    // Two extra lines, and a last line that runs eight pixels past its row.
    const uint32_t size = unit->GetBufferSize(status);
    EXPECT_EQ(size, (kHeight + kOffsetY) * kWidth + kOffsetX);
    TestBufferList& list = MakeList(1, size, false);
    Acquire(list, 1);
    std::vector<uint8_t> copy(size, 0x55);
    BufferNumber number = 0;
    uint32_t index = 0;
    unit->Grab(0, copy.data(), number, index, OverwriteMode::TakeOldest, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(WrongPixels(copy.data(), 0, kWidth, size_t{kOffsetY} * kWidth + kOffsetX), 0u);
    BufferNumber wanted = 0;
    void* examined = unit->ExamineBuffer(wanted, number, index, OverwriteMode::TakeOldest, status);
    EXPECT_EQ(static_cast<uint8_t*>(examined) + size_t{kOffsetY} * kWidth + kOffsetX, list.memory[0].data());
}

TEST_F(Acquisition, ABufferSizeBeyondThirtyTwoBitsIsRefused)
{
    Set(*unit, kAttrRowPixels, 0x01000000);
    Set(*unit, kAttrBytesPerPixel, 0x100);
    int32_t status = 0;
    EXPECT_EQ(unit->GetBufferSize(status), 0u);
    EXPECT_EQ(status, kErrBufferTooSmall);
}

TEST_F(Acquisition, TheKernelsRecordCarriesTheFieldModeThePolarityAndTheCountThatWaitsFollow)
{
    /// The frame/field mode that takes single fields of an interlaced camera.
    constexpr uint32_t kFrameModeSingleFields = 1;
    struct Case
    {
        uint32_t field, frameField, firstFieldOdd, invert;
        bool singleFields;
        uint32_t waitOnAcquired;
        uint32_t fieldMode, polarity;
        bool fieldModeIsPolarity, waitsOnTransfers;
    };
    const Case cases[] = {
        // field  frame/field  odd first  invert  single fields  0x3FF6011D  ->  mode  polarity  is polarity  TIC
        {0, 1, 0, 0, false, 0, 0, 0, false, true},
        {1, 1, 1, 0, false, 1, 1, 1, false, false},
        {2, 1, 0, 0, false, 0, 2, 0, false, true},
        {3, 1, 1, 0, false, 0, 2, 1, false, true},
        // Both fields of a camera in field mode: the mode is the polarity word.
        {3, 0, 1, 0, false, 0, 1, 1, true, true},
        // The list inverts the order only for a tap layout that takes single fields.
        {3, 0, 1, 1, true, 0, 0, 0, true, true},
        {0, 1, 1, 1, false, 0, 0, 1, false, true},
        {0, 1, 0, 1, true, 1, 0, 1, false, false},
    };
    TestBufferList& list = MakeList(1, 2 * kImage, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << ", frame/field " << c.frameField << ", odd first "
                                        << c.firstFieldOdd << ", invert " << c.invert << ", single fields "
                                        << c.singleFields);
        int32_t status = 0;
        unit->ChangeExecutionState(Initialized, status);
        Set(*unit, kAttrAcquireField, c.field);
        Set(*unit, kAttrFrameFieldMode, c.frameField);
        Set(*unit, kAttrFirstFieldOdd, c.firstFieldOdd);
        Set(*unit, kBufItemListBufferSize, c.invert);
        Set(*unit, kAttrWaitOnAcquiredCount, c.waitOnAcquired);
        Set(*unit, kAttrInterlacedCurrent, c.singleFields ? 1 : 0);
        Set(*unit, kAttrFrameMode, c.singleFields ? kFrameModeSingleFields : 0);
        // Validating lays the taps out for the settings.
        unit->Configure(&list, ListDisposal::ByCaller, status);
        unit->ChangeExecutionState(Validated, status);
        ASSERT_EQ(status, 0);
        AcquisitionData data;
        unit->GetAcquisitionData(data, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(data.twoField, c.singleFields);
        EXPECT_EQ(data.fieldMode, c.fieldMode);
        EXPECT_EQ(data.polarity, c.polarity);
        EXPECT_EQ(data.fieldModeIsPolarity, c.fieldModeIsPolarity);
        EXPECT_EQ(data.waitsOnTransfers, c.waitsOnTransfers);
        // The record goes to the kernel with the board's configuration.
        unit->ChangeExecutionState(BoardConfigured, status);
        EXPECT_EQ(status, 0);
    }
    // The platform's devices address memory with 32 bits, so no board has a physical-memory limit to enforce.
    EXPECT_FALSE(holder.board()->Is32BitPhysMemLimited());
}

TEST_F(Acquisition, ARunningRingHandsOutTheLastBufferThroughTheKernelUntilItIsReleased)
{
    TestBufferList& list = MakeList(4, kImage, true);
    int32_t status = 0;
    unit->Configure(&list, ListDisposal::ByCaller, status);
    unit->ChangeExecutionState(Running, status);
    ASSERT_TRUE(RunUntilTransfers(6));
    BufferNumber wanted = BufferRequest::kNext, number = kNoBufferNumber;
    uint32_t index = 0;
    void* address = unit->ExamineBuffer(wanted, number, index, OverwriteMode::TakeLast, status);
    ASSERT_EQ(status, 0);
    // The next buffer is asked of the kernel as the last one.
    EXPECT_EQ(wanted, BufferRequest::kLast);
    EXPECT_EQ(index, number % 4);
    EXPECT_EQ(address, list.memory[index].data());
    EXPECT_EQ(WrongPixels(static_cast<uint8_t*>(address), number), 0u);
    unit->ReleaseBuffer(status);
    EXPECT_EQ(status, 0);
    unit->ChangeExecutionState(Stopped, status);
}

std::vector<uint8_t> holdingMemory;

/// A unit that acquires into board memory, with its holding buffer in the test's memory, over a list of one buffer.
void AcquireIntoBoardMemory(VEXAAcqUnit& unit, TestBufferList& list)
{
    boardParts.allocateBuffer = [](uint32_t size, uint32_t, VEXAAcqUnit&, int32_t&) -> void* {
        holdingMemory.assign(size, 0);
        return holdingMemory.data();
    };
    boardParts.freeBuffer = [](void*, int32_t&) {};
    Set(unit, kAttrAcquireToSystemMemory, 0);
    int32_t status = 0;
    unit.Configure(&list, ListDisposal::ByCaller, status);
    ASSERT_EQ(status, 0);
}

// A start holds its list for the run, from before it validates the list to the end of the run, and a list that
// changed after the unit validated it is validated and programmed again before the unit runs.
TEST_F(Acquisition, AStartRunsOnTheListAsItStandsAndHoldsItForTheRun)
{
    TestBufferList& list = MakeList(1, kImage, true);
    int32_t status = 0;
    unit->Configure(&list, ListDisposal::ByCaller, status);
    unit->ChangeExecutionState(AcquisitionConfigured, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(list.validations, 1);

    list.sinceValidation = ListSinceValidation::Changed;
    unit->ChangeExecutionState(Running, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(list.validations, 2);
    EXPECT_TRUE(list.running);
    unit->ChangeExecutionState(Stopped, status);
    EXPECT_FALSE(list.running);

    // Unchanged, a restart runs on what the unit programmed.
    unit->ChangeExecutionState(Running, status);
    EXPECT_EQ(list.validations, 2);
    unit->ChangeExecutionState(Stopped, status);
    ASSERT_EQ(status, 0);

    // A start that fails lets the list go again.
    list.sinceValidation = ListSinceValidation::Changed;
    list.validateResult = kErrNoBufferList;
    unit->ChangeExecutionState(Running, status);
    EXPECT_EQ(status, kErrNoBufferList);
    EXPECT_EQ(list.validations, 3);
    EXPECT_FALSE(list.running);

    // A unit asked for stopped from below runs first: that run holds the list as well, and the stop lets it go.
    list.validateResult = 0;
    status = 0;
    unit->ChangeExecutionState(AcquisitionConfigured, status);
    ASSERT_EQ(status, 0);
    const int begun = list.runsBegun;
    unit->ChangeExecutionState(Stopped, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit->GetExecutionState(), Stopped);
    EXPECT_EQ(list.runsBegun, begun + 1);
    EXPECT_FALSE(list.running);
}

TEST_F(Acquisition, AnOnboardCopyThatGetsNoBufferLeavesTheDestinationAlone)
{
    AcquireIntoBoardMemory(*unit, MakeList(1, kImage, false));
    int32_t status = 0;
    unit->ChangeExecutionState(AcquisitionConfigured, status);
    ASSERT_EQ(status, 0);
    auto* holding = static_cast<uint8_t*>(unit->GetHoldingBuffer());
    ASSERT_NE(holding, nullptr);
    // What an earlier transfer left there.
    std::fill_n(holding, kImage, uint8_t{0x77});
    std::vector<uint8_t> copy(kImage, 0x55);
    BufferNumber number = 0;
    uint32_t index = 0;
    const BufferHold unpinned;
    unit->CopyBufferArea(0, QVVEXAShared::Rect(0, 0, kWidth, kHeight), {copy.data(), kWidth, unpinned}, number, index,
                         OverwriteMode::TakeOldest, status);
    EXPECT_EQ(status, kErrBufferNotAvailable) << "no acquisition runs, so buffer 0 will not come";
    EXPECT_EQ(std::count(copy.begin(), copy.end(), uint8_t{0x55}), static_cast<std::ptrdiff_t>(kImage));
}

TEST_F(Acquisition, AnOnboardCopyIntoADestinationTooSmallForTheImageIsRefusedBeforeItWaits)
{
    // The room that the buffer manager reports for a driver buffer, or that the caller gives for memory of its own.
    static uint32_t room = 0;
    AcquireIntoBoardMemory(*unit, MakeList(1, kImage, false));
    // The copy out of the holding buffer of a configured unit, and a straight transfer, which is checked before the
    // kernel is asked for anything.
    for (uint32_t direct : {0u, 1u}) {
        Set(*unit, kAttrDirectBuffers, direct);
        int32_t status = 0;
        if (direct == 0)
            unit->ChangeExecutionState(AcquisitionConfigured, status);
        ASSERT_EQ(status, 0);
        for (const bool callersOwn : {false, true}) {
            for (const uint32_t bytes : {kImage - kWidth, kImage}) {
                SCOPED_TRACE(testing::Message() << "straight transfer " << direct << ", caller's own " << callersOwn
                                                << ", room " << bytes);
                room = bytes;
                if (!callersOwn)
                    boardParts.driverBufferRoom = [](const void*) -> std::optional<uint32_t> { return room; };
                std::vector<uint8_t> copy(kImage, 0x55);
                BufferNumber number = 0;
                uint32_t index = 0;
                status = 0;
                const BufferHold pin;
                unit->CopyBufferArea(
                    0, QVVEXAShared::Rect(0, 0, kWidth, kHeight),
                    {copy.data(), kWidth, pin, callersOwn ? std::optional<uint64_t>{bytes} : std::nullopt}, number,
                    index, OverwriteMode::TakeOldest, status);
                boardParts.driverBufferRoom = nullptr;
                if (bytes < kImage)
                    EXPECT_EQ(status, kErrBufferTooSmall);
                else
                    EXPECT_NE(status, kErrBufferTooSmall);
                EXPECT_EQ(std::count(copy.begin(), copy.end(), uint8_t{0x55}), static_cast<std::ptrdiff_t>(kImage));
            }
        }
        unit->ChangeExecutionState(Initialized, status);
    }
}

// The holding buffer goes whenever the unit steps down from board configured, whatever the attribute that chose the
// board's memory reads by then: a unit that kept it would reuse it for an image that may no longer fit.
TEST_F(Acquisition, TheHoldingBufferGoesOnTheWayDownWhateverTheAttributeReadsThen)
{
    static int frees = 0;
    for (uint32_t toSystemMemory : {0u, 1u}) {
        AcquireIntoBoardMemory(*unit, MakeList(1, kImage, false));
        frees = 0;
        boardParts.freeBuffer = [](void*, int32_t&) { ++frees; };
        int32_t status = 0;
        unit->ChangeExecutionState(BoardConfigured, status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(unit->GetHoldingBuffer(), nullptr);
        Set(*unit, kAttrAcquireToSystemMemory, toSystemMemory);
        unit->ChangeExecutionState(Initialized, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(unit->GetHoldingBuffer(), nullptr) << toSystemMemory;
        EXPECT_EQ(frees, 1) << toSystemMemory;
    }
}

TEST_F(Acquisition, TheModelAcquiresToSystemMemorySoOnboardTransfersAreRefused)
{
    TestBufferList& list = MakeList(1, kImage, false);
    Acquire(list, 1);
    BufferNumber wanted = 0, number = 0;
    uint32_t index = 0;
    int32_t status = 0;
    unit->GetOnboardBuffer(wanted, number, index, OverwriteMode::TakeOldest, status);
    EXPECT_EQ(status, kErrSystemMemoryAcquisition);
    // Attributes of a straight transfer change nothing of the snapshot until the next configure.
    status = 0;
    unit->ChangeExecutionState(Initialized, status);
    wanted = 0;
    EXPECT_EQ(unit->ExamineBuffer(wanted, number, index, OverwriteMode::TakeOldest, status), nullptr);
    EXPECT_EQ(status, kErrBufferNotAvailable);
}

class FailingRequest final : public UnitRequest
{
public:
    void Queue(int32_t& status) override { vexa::SetError(status, kErrOutOfMemory); }
    uint32_t WaitForCompletion() override { return 0; }
};

TEST_F(Acquisition, ARunWhoseStopRequestCannotBeQueuedStopsTheEngine)
{
    boardParts.createStopRequest = [](VEXAAcqUnit&, int32_t&) -> UnitRequest* { return new FailingRequest; };
    holder = ScopedBoardReference();
    VEXABoard::CloseAll();
    int32_t status = 0;
    holder = OpenUnit0(status);
    ASSERT_EQ(status, 0);
    unit = holder.GetAcqUnit();
    TestBufferList& list = MakeList(4, kImage, true);
    unit->Configure(&list, ListDisposal::ByCaller, status);
    unit->ChangeExecutionState(Running, status);
    EXPECT_EQ(status, kErrOutOfMemory);
    EXPECT_EQ(unit->GetExecutionState(), AcquisitionConfigured);
    const uint64_t before = TransfersDone();
    RunUntilTransfers(before + 3, 100'000);
    EXPECT_EQ(TransfersDone(), before);
}

} // namespace
} // namespace boardtest
