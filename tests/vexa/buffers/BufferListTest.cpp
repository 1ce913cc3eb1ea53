#include "FakeUnit.h"

#include "tests/support/OwnProcess.h"

#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Key = BufferData::Key;

class BufferLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int32_t status = 0;
        BufferManager::Initialize(status);
        BufferListContainer::Initialize(status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        BufferListContainer::Shutdown();
        BufferManager::Shutdown();
    }

    /// A list owned by the unit, found in the container; the caller releases it.
    BufferList* MakeList(const std::vector<uint32_t>& commands, uint32_t owner = 0)
    {
        int32_t status = 0;
        const uint32_t id = BufferList::Create(static_cast<uint32_t>(commands.size()), status);
        BufferList* list = BufferList::FindByPublicId(id);
        EXPECT_NE(list, nullptr);
        for (uint32_t i = 0; i < commands.size(); ++i) {
            list->SetElementValue(i, Key::Command, commands[i], status);
            list->SetElementValue(i, Key::Address, 0x10000 * (i + 1), status);
        }
        EXPECT_EQ(status, 0);
        list->AttachUnit(owner);
        return list;
    }

    std::vector<uint32_t> Receiving(const BufferList& list)
    {
        std::vector<uint32_t> flags;
        int32_t status = 0;
        for (uint32_t i = 0; i < list.GetElementCount(); ++i)
            flags.push_back(static_cast<uint32_t>(list.GetElementWord(i, Key::ReceivesData, status)));
        return flags;
    }

    test::FakeUnit unit;
};

TEST_F(BufferLists, IdsStepFromTheEmptyListsAndANewListReceivesNothing)
{
    // The id counter starts when the module loads and counts for the life of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    ASSERT_NE(BufferList::emptyBufferList, nullptr);
    EXPECT_EQ(BufferList::emptyBufferList->GetPublicId(), 0x803604A6u);
    int32_t status = 0;
    EXPECT_EQ(BufferList::emptyBufferList->GetElementWord(0, Key::Command, status), BufferCommand::Skip);

    const uint32_t id = BufferList::Create(3, status);
    EXPECT_EQ(id, 0x80361703u);
    BufferList* list = BufferList::FindByPublicId(id);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetElementWord(2, Key::Command, status), BufferCommand::Unset);
    // Unset, key 4 reads as its default, which validation fills in.
    EXPECT_EQ(list->GetElementWord(2, Key::Key4, status), 0u);
    EXPECT_EQ(list->CountBuffersToAcquire(), 0u);
    list->Validate(unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list->GetReceivingCount(), 0u);
    EXPECT_EQ(list->GetElementWord(3, Key::Command, status), 0u);
    EXPECT_EQ(status, kErrNoBufferAtPosition);
    list->Release();

    // The empty list outlives a release to 0.
    BufferList::emptyBufferList->AddRef();
    BufferList::emptyBufferList->Release();
    EXPECT_EQ(BufferList::emptyBufferList->GetReferenceCount(), 0u);
    EXPECT_EQ(BufferList::emptyBufferList->GetPublicId(), 0x803604A6u);
}

TEST_F(BufferLists, CommandsDecideWhichElementsReceiveAndWhetherTheListLoops)
{
    struct Case
    {
        std::vector<uint32_t> commands;
        std::vector<uint32_t> receiving;
        bool loops;
        uint32_t toAcquire;
        uint32_t lastNumber; // maps to the last receiving element
        uint32_t lastIndex;
    };
    const Case cases[] = {
        {{1, 1, 2, 1}, {1, 1, 1, 0}, true, 3, 2, 2},
        {{8, 1}, {1, 0}, false, 1, 0, 0},
        {{4, 1, 16, 8}, {0, 1, 0, 1}, false, 2, 1, 3},
    };
    for (const Case& c : cases) {
        BufferList* list = MakeList(c.commands);
        int32_t status = 0;
        list->Validate(unit, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Receiving(*list), c.receiving);
        EXPECT_EQ(list->Loops(), c.loops);
        EXPECT_EQ(list->AnyElementFlagSet(), c.loops);
        EXPECT_EQ(list->CountBuffersToAcquire(), c.toAcquire);
        uint32_t unused = 0;
        EXPECT_EQ(list->GetReceivingPosition(static_cast<uint32_t>(c.commands.size()), unused), false);
        EXPECT_EQ(list->BufferNumberToIndex(c.lastNumber, status), c.lastIndex);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(list->BufferNumberToIndex(c.lastNumber + 1, status), 0u);
        EXPECT_EQ(status, kErrNoBufferAtPosition);
        uint32_t position = 99;
        EXPECT_TRUE(list->GetReceivingPosition(c.lastIndex, position));
        EXPECT_EQ(position, c.lastNumber);
        EXPECT_EQ(list->GetElementAddress(c.lastIndex), reinterpret_cast<void*>(0x10000 * (c.lastIndex + 1)));
        list->Release();
    }
}

TEST_F(BufferLists, ValidationRefusesWhatTheUnitCannotAcquireInto)
{
    // The device reaches a buffer through the 32-bit bus range that locking gives it, so the 4 GB test asks whether
    // such a range can exist: where the buffer lies in the host's memory does not matter.
    constexpr uint32_t kSmall = 0x2000;
    constexpr uint32_t kPastTheBus = 0xFFF00001; // the bus has 0xFFF00000 bytes to hand out
    const uintptr_t aboveHost4GB = sizeof(uintptr_t) > 4 ? static_cast<uintptr_t>(0x7F00'0001'0000ull) : 0x10000;
    struct Case
    {
        const char* what;
        Key key;
        uintptr_t value;
        uint32_t bufferSize;
        int32_t expected;
    };
    const Case cases[] = {
        {"key 4 at its limit", Key::Key4, 4, kSmall, kErrBadChannel},
        {"misaligned buffer", Key::Address, 0x10004, kSmall, kErrBufferMisaligned},
        {"key 2 above its limit", Key::Key2, 101, kSmall, kErrBufferKey2TooLarge},
        {"larger than the bus can map", Key::Address, 0x10000, kPastTheBus, kErrBufferAbove4GB},
        {"the largest the bus can map", Key::Address, 0x10000, kPastTheBus - 1, 0},
        {"past the bus by its offset in the page", Key::Address, 0x10800, kPastTheBus - 0x800, kErrBufferAbove4GB},
        {"ending past 4 GB as a host address", Key::Address, 0xFFFFF000u, kSmall, 0},
        {"above 4 GB of the host", Key::Address, aboveHost4GB, kSmall, 0},
    };
    for (const bool boardAbove4GB : {false, true}) {
        // The platform's addresses are 4 bytes wide, so the board's flag changes nothing.
        unit.above4GB = boardAbove4GB;
        for (const Case& c : cases) {
            BufferList* list = MakeList({1, 1});
            int32_t status = 0;
            list->SetBufferSize(c.bufferSize, status);
            list->SetElementValue(1, c.key, c.value, status);
            list->Validate(unit, status);
            EXPECT_EQ(status, c.expected) << c.what << ", board flag " << boardAbove4GB;
            list->Release();
        }
    }
    unit.above4GB = false;

    // A unit that skips the address checks takes any buffer.
    BufferList* huge = MakeList({1});
    int32_t status = 0;
    huge->SetBufferSize(kPastTheBus, status);
    unit.Set(kAttrAcquireToSystemMemory, 0);
    huge->Validate(unit, status);
    EXPECT_EQ(status, 0);
    huge->Release();
}

TEST_F(BufferLists, AnEmptyOrOverlongListIsRefusedBeforeItsElementsAreTouched)
{
    BufferList* list = MakeList({1, 2, 1});
    int32_t status = 0;
    list->Validate(unit, status);
    ASSERT_EQ(list->GetReceivingCount(), 2u);
    unit.Set(kAttrMaxBufferListElements, 2);
    list->Validate(unit, status);
    EXPECT_EQ(status, kErrTooManyBufferElements);
    EXPECT_EQ(list->GetReceivingCount(), 2u);
    EXPECT_TRUE(list->Loops());
    list->Release();

    BufferList* empty = MakeList({});
    status = 0;
    empty->Validate(unit, status);
    EXPECT_EQ(status, kErrNoBufferList);
    empty->Release();
}

TEST_F(BufferLists, AnUnsetKey4ReadsAsTheUnitsDefault)
{
    BufferList* list = MakeList({1, 1, 1});
    int32_t status = 0;
    list->SetElementValue(1, Key::Key4, 1, status); // the unit's default
    list->Validate(unit, status);
    EXPECT_EQ(list->GetElementWord(0, Key::Key4, status), 1u);
    EXPECT_FALSE(list->Key4ValuesDiffer());
    list->SetElementValue(2, Key::Key4, 2, status);
    list->Validate(unit, status);
    EXPECT_TRUE(list->Key4ValuesDiffer());
    EXPECT_EQ(status, 0);
    list->Release();
}

TEST_F(BufferLists, AChangeStepsAnIdleOwnerDownAndIsRefusedWhileItRuns)
{
    BufferList* list = MakeList({1}, unit.GetInterfaceId());
    int32_t status = 0;
    list->SetElementValue(0, Key::Key3, 7, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.steps, std::vector<uint32_t>{ExecutionState::Initialized});

    // From the start of a run to its end the list is the run's: a change is refused and changes nothing.
    EXPECT_EQ(list->BeginRun(unit.GetInterfaceId()), ListSinceValidation::Changed);
    unit.state = ExecutionState::Running;
    list->SetElementValue(0, Key::Key3, 9, status);
    EXPECT_EQ(status, kErrAcquisitionInProgress);
    status = 0;
    list->SetBufferSize(64, status);
    EXPECT_EQ(status, kErrAcquisitionInProgress);
    status = 0;
    EXPECT_EQ(list->GetElementWord(0, Key::Key3, status), 7u);
    EXPECT_EQ(list->GetBufferSize(), 0u);
    EXPECT_EQ(unit.steps, std::vector<uint32_t>{ExecutionState::Initialized});

    // Stopped, the unit is stepped down by the next change, and learns at its next start that the list changed.
    unit.state = ExecutionState::Stopped;
    list->EndRun(unit.GetInterfaceId());
    list->SetElementValue(0, Key::Key3, 9, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.steps, (std::vector<uint32_t>{ExecutionState::Initialized, ExecutionState::Initialized}));
    EXPECT_EQ(list->BeginRun(unit.GetInterfaceId()), ListSinceValidation::Changed);
    EXPECT_EQ(list->BeginRun(unit.GetInterfaceId()), ListSinceValidation::Unchanged);
    list->EndRun(unit.GetInterfaceId());

    // A unit that let the list go, and one that has gone, leave it alone.
    list->DetachUnit(unit.GetInterfaceId());
    list->AttachUnit(0x7777);
    list->SetElementValue(0, Key::Key3, 9, status);
    EXPECT_EQ(status, 0);
    list->Release();
}

TEST_F(BufferLists, TheElementHeightComesFromTheOwner)
{
    BufferList* list = MakeList({1, 1});
    int32_t status = 0;
    EXPECT_EQ(list->GetElementValue(1, status), 0u);
    EXPECT_EQ(status, kErrBufferOverwritten);

    list->AttachUnit(unit.GetInterfaceId());
    status = 0;
    EXPECT_EQ(list->GetElementValue(1, status), 480u);
    unit.Set(kAttrControlFlagC4, 1);
    EXPECT_EQ(list->GetElementValue(1, status), 101u);
    EXPECT_EQ(status, 0);
    list->Release();
}

TEST_F(BufferLists, TheKernelCopyCarriesEveryElement)
{
    BufferList* list = MakeList({1, 2});
    int32_t status = 0;
    list->SetElementValue(1, Key::Key2, 5, status);
    list->SetElementValue(1, Key::Release, 3, status);
    list->Validate(unit, status);
    ImageSpec spec;
    spec.bufferList.allocate(2 * KernelBufferElement::kSize, &status);
    list->FillKernelDescription(spec, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(spec.loop);
    EXPECT_EQ(spec.bufferCount, 2u);

    const uint8_t* second = spec.bufferList.getPointer(&status) + KernelBufferElement::kSize;
    uintptr_t address = 0;
    std::memcpy(&address, second, sizeof(address));
    EXPECT_EQ(address, 0x20000u);
    uint32_t words[5];
    std::memcpy(words, second + 8, sizeof(words));
    // Command, key 2, key 3, key 4 as set (unset here) and its default.
    EXPECT_EQ(std::vector<uint32_t>(words, words + 5), (std::vector<uint32_t>{2, 5, 0, BufferData::kKey4Unset, 1}));
    EXPECT_EQ(second[28], 1);
    EXPECT_EQ(second[29], 1);

    // A block with room for one element gets that one and the error.
    ImageSpec small;
    small.bufferList.allocate(KernelBufferElement::kSize, &status);
    list->FillKernelDescription(small, status);
    EXPECT_EQ(status, kErrBufferTooSmall);
    spec.bufferList.free(nullptr);
    small.bufferList.free(nullptr);
    list->Release();
}

// The reading for the kernel holds the driver buffers of the receiving elements it copied, and those only: a buffer
// that the list names no more after the reading stays while the holds last.
TEST_F(BufferLists, TheKernelCopyHoldsTheBuffersItGivesTheBoard)
{
    int32_t status = 0;
    void* receiving = BufferManager::AllocateBuffer(64, false, nullptr, status);
    void* skipped = BufferManager::AllocateBuffer(64, false, nullptr, status);
    void* later = BufferManager::AllocateBuffer(64, false, nullptr, status);
    ASSERT_EQ(status, 0);
    BufferList* list = MakeList({2, 16});
    list->SetElementValue(0, Key::Address, reinterpret_cast<uintptr_t>(receiving), status);
    list->SetElementValue(1, Key::Address, reinterpret_cast<uintptr_t>(skipped), status);
    list->Validate(unit, status);
    ImageSpec spec;
    spec.bufferList.allocate(2 * KernelBufferElement::kSize, &status);
    std::vector<BufferHold> holds = list->FillKernelDescription(spec, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].Buffer(), reinterpret_cast<uintptr_t>(receiving));

    list->SetElementValue(0, Key::Address, reinterpret_cast<uintptr_t>(later), status);
    EXPECT_TRUE(BufferManager::FreeBuffer(receiving));
    EXPECT_TRUE(BufferManager::FreeBuffer(skipped));
    // Given up by its owner and named by no element, the copied buffer is still there for the board.
    EXPECT_EQ(BufferManager::RoomFrom(receiving), 64u);
    holds.clear();
    EXPECT_EQ(BufferManager::RoomFrom(receiving), std::nullopt);
    EXPECT_TRUE(BufferManager::FreeBuffer(later));
    spec.bufferList.free(nullptr);
    list->Release();
}

TEST_F(BufferLists, DisposingDropsTheListAndItsReleasedBuffers)
{
    int32_t status = 0;
    void* buffer = BufferManager::AllocateBuffer(64, false, nullptr, status);
    ASSERT_NE(buffer, nullptr);
    const uint32_t id = BufferList::Create(2, status);
    BufferList* list = BufferList::FindByPublicId(id);
    // The container's reference and the caller's.
    EXPECT_EQ(list->GetReferenceCount(), 2u);
    list->SetElementValue(0, Key::Address, reinterpret_cast<uintptr_t>(buffer), status);
    list->SetElementValue(1, Key::Address, kOnboardBufferAddress, status);
    EXPECT_TRUE(list->ContainsUnallocatedBuffer());
    list->Dispose(ElementBuffers::FreeWithList);
    EXPECT_EQ(BufferList::FindByPublicId(id), nullptr);

    // The caller's reference keeps it alive; its release frees the buffer.
    EXPECT_EQ(list->GetElementWord(0, Key::ReleaseAddress, status), reinterpret_cast<uintptr_t>(buffer));
    EXPECT_EQ(list->GetReferenceCount(), 1u);
    list->Release();
    EXPECT_FALSE(BufferManager::FreeBuffer(buffer));
}

TEST_F(BufferLists, AListThatCannotBeMadeReportsMemory)
{
    int32_t status = 0;
    {
        ksl::AllocationFailure failure;
        EXPECT_EQ(BufferList::Create(2, status), 0u);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
}

TEST_F(BufferLists, LegacyLockingHasNothingToDoWithoutAnOlderDriver)
{
    BufferList* list = MakeList({1});
    int32_t status = 0;
    list->MarkLocked();
    list->LockLegacy(status);
    list->UnlockLegacy(status);
    EXPECT_EQ(list->GetLegacyListFromOldDriver(), 0u);
    EXPECT_EQ(status, 0);
    list->Release();
}

} // namespace
