#include "FakeUnit.h"

#include "tests/support/Environment.h"

#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace {

class BufferManagement : public ::testing::Test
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

    /// A list of one element that receives into the buffer and frees it, with a reference for the test; null when it
    /// cannot be made.
    static BufferList* ListThatFrees(void* buffer)
    {
        int32_t status = 0;
        BufferList* list = BufferList::FindByPublicId(BufferList::Create(1, status));
        const auto address = reinterpret_cast<uintptr_t>(buffer);
        if (list != nullptr) {
            list->SetElementValue(0, BufferData::Key::Address, address, status);
            list->SetElementValue(0, BufferData::Key::ReleaseAddress, address, status);
            list->SetElementValue(0, BufferData::Key::Release, 1, status);
        }
        if (status == 0)
            return list;
        if (list != nullptr)
            list->Release();
        return nullptr;
    }

    test::FakeUnit unit{0x40000A00};
    test::FakeUnit other{0x40000B00};
};

TEST_F(BufferManagement, ABuffersMemoryIsUsableUntilItIsFreed)
{
    int32_t status = 0;
    auto* buffer = static_cast<uint8_t*>(BufferManager::AllocateBuffer(4096, false, &unit, status));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 8, 0u);
    std::memset(buffer, 0xA5, 4096);
    // The room from an address inside the buffer is what is left of it.
    EXPECT_EQ(BufferManager::RoomFrom(buffer), 4096u);
    EXPECT_EQ(BufferManager::RoomFrom(buffer + 4000), 96u);
    EXPECT_EQ(BufferManager::RoomFrom(buffer + 4096), std::nullopt);
    EXPECT_FALSE(BufferManager::FreeBuffer(buffer + 8));
    EXPECT_TRUE(BufferManager::FreeBuffer(buffer));
    EXPECT_EQ(BufferManager::RoomFrom(buffer), std::nullopt);
    EXPECT_FALSE(BufferManager::FreeBuffer(buffer));
    EXPECT_EQ(status, 0);
}

// A unit that closes without freeing its resources leaves its buffers to the caller: a unit that gets the same
// interface id later (its board revived by an open) frees none of them with its own close.
TEST_F(BufferManagement, BuffersLeftToTheCallerGoWithNoLaterUnitOfTheSameId)
{
    int32_t status = 0;
    void* left = BufferManager::AllocateBuffer(64, false, &unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(BufferManager::IsMadeFor(reinterpret_cast<uintptr_t>(left), unit.GetInterfaceId()));
    BufferManager::LeaveBuffersOfAcqUnit(unit.GetInterfaceId());
    EXPECT_FALSE(BufferManager::IsMadeFor(reinterpret_cast<uintptr_t>(left), unit.GetInterfaceId()));
    void* later = BufferManager::AllocateBuffer(64, false, &unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(BufferManager::FreeBuffersOfAcqUnit(unit.GetInterfaceId()));
    EXPECT_FALSE(BufferManager::FreeBuffer(later));
    EXPECT_TRUE(BufferManager::FreeBuffer(left)) << "still the caller's to give back";
}

TEST_F(BufferManagement, OnboardBuffersHaveNoMemoryBehindThem)
{
    int32_t status = 0;
    void* onboard = BufferManager::AllocateBuffer(4096, true, &unit, status);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(onboard), 0xFEE0A301u);
    EXPECT_TRUE(BufferManager::FreeBuffer(onboard));
    EXPECT_FALSE(BufferManager::FreeBuffersOfAcqUnit(unit.GetInterfaceId()));
}

TEST_F(BufferManagement, AUnitsBuffersGoTogetherAndOthersStay)
{
    int32_t status = 0;
    void* first = BufferManager::AllocateBuffer(64, false, &unit, status);
    void* kept = BufferManager::AllocateBuffer(64, false, &other, status);
    void* second = BufferManager::AllocateBuffer(64, false, &unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(BufferManager::FreeBuffersOfAcqUnit(unit.GetInterfaceId()));
    EXPECT_FALSE(BufferManager::FreeBuffer(first));
    EXPECT_FALSE(BufferManager::FreeBuffer(second));
    EXPECT_TRUE(BufferManager::FreeBuffer(kept));
}

TEST_F(BufferManagement, ABufferThatAListHoldsStaysUntilNoListHoldsIt)
{
    // Whoever drops the owner's pin first, its caller or its unit's close, a list that lists it keeps it allocated
    // (and its address taken), with or without its release flag. The list's end, or a change that makes its element
    // list other memory, frees it then.
    enum class ListLetsGo
    {
        Goes,
        DropsTheReleaseFlag,
        ListsOtherMemory,
    };
    const struct
    {
        bool unitCloses;
        ListLetsGo how;
    } cases[] = {
        {false, ListLetsGo::Goes}, {false, ListLetsGo::DropsTheReleaseFlag}, {false, ListLetsGo::ListsOtherMemory},
        {true, ListLetsGo::Goes},  {true, ListLetsGo::DropsTheReleaseFlag},  {true, ListLetsGo::ListsOtherMemory}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit closes " << c.unitCloses << ", list " << static_cast<int>(c.how));
        int32_t status = 0;
        void* buffer = BufferManager::AllocateBuffer(64, false, &unit, status);
        BufferList* list = ListThatFrees(buffer);
        ASSERT_NE(list, nullptr);

        if (c.unitCloses) {
            EXPECT_FALSE(BufferManager::FreeBuffersOfAcqUnit(unit.GetInterfaceId()));
        } else {
            EXPECT_TRUE(BufferManager::FreeBuffer(buffer));
        }
        // Gone for the caller, still there for the list.
        EXPECT_FALSE(BufferManager::FreeBuffer(buffer));
        EXPECT_EQ(BufferManager::RoomFrom(buffer), 64u);
        std::memset(buffer, 0x5A, 64);

        if (c.how == ListLetsGo::DropsTheReleaseFlag) {
            list->SetElementValue(0, BufferData::Key::Release, 0, status);
            EXPECT_EQ(BufferManager::RoomFrom(buffer), 64u);
        } else if (c.how == ListLetsGo::ListsOtherMemory) {
            list->SetElementValue(0, BufferData::Key::Address, 0, status);
            list->SetElementValue(0, BufferData::Key::ReleaseAddress, 0, status);
            EXPECT_EQ(BufferManager::RoomFrom(buffer), std::nullopt);
        }
        list->Dispose(ElementBuffers::Keep);
        list->Release();
        EXPECT_EQ(BufferManager::RoomFrom(buffer), std::nullopt);
    }
}

TEST_F(BufferManagement, AHoldKeepsItsBufferUntilTheLastHolderLetsGo)
{
    int32_t status = 0;
    auto* buffer = static_cast<uint8_t*>(BufferManager::AllocateBuffer(64, false, &unit, status));
    ASSERT_NE(buffer, nullptr);
    // A hold of an address inside the buffer holds the whole buffer; a moved hold is dropped once.
    BufferHold inner = BufferManager::Hold(buffer + 40);
    EXPECT_EQ(inner.Buffer(), reinterpret_cast<uintptr_t>(buffer));
    BufferHold moved = std::move(inner);
    EXPECT_TRUE(inner.Empty());
    BufferHold second = BufferManager::Hold(buffer);
    EXPECT_TRUE(BufferManager::FreeBuffer(buffer));
    EXPECT_FALSE(BufferManager::FreeBuffer(buffer));
    moved.Drop();
    inner.Drop();
    EXPECT_EQ(BufferManager::RoomFrom(buffer), 64u);
    std::memset(buffer, 0x5A, 64);
    second.Drop();
    EXPECT_EQ(BufferManager::RoomFrom(buffer), std::nullopt);

    // A holder that frees its buffer takes the owner's pin along, and the buffer goes with the last other pin.
    void* released = BufferManager::AllocateBuffer(64, false, &unit, status);
    BufferHold freeing = BufferManager::Hold(released);
    BufferHold other = BufferManager::Hold(released);
    freeing.DropWithOwnersHold();
    EXPECT_FALSE(BufferManager::FreeBuffer(released));
    EXPECT_EQ(BufferManager::RoomFrom(released), 64u);
    other.Drop();
    EXPECT_EQ(BufferManager::RoomFrom(released), std::nullopt);

    // Memory that the manager did not make is held by no one here.
    uint8_t callers[16] = {};
    EXPECT_TRUE(BufferManager::Hold(callers).Empty());
    EXPECT_TRUE(BufferManager::Hold(nullptr).Empty());
    EXPECT_TRUE(BufferManager::Hold(kOnboardBufferAddress).Empty());
    EXPECT_EQ(BufferManager::CountBuffers(), 0u);
}

// Each revoke closes exactly the pins of the writes it names: a unit's (a cancel, a stop, an interface's close), those
// queued on one id (a session's close), or all of them (qvvexauCloseAll). A revoked pin lets no write begin, and a pin
// that cannot be revoked always lets it.
TEST_F(BufferManagement, ARevokeClosesThePinsOfTheWritesItNames)
{
    constexpr uint32_t kUnitA = 0x40000A00;
    constexpr uint32_t kSessionA = 0x40000A01;
    constexpr uint32_t kUnitB = 0x40000B00;
    struct Case
    {
        const char* revoke;
        void (*call)();
        bool ofUnitA, queuedOnSessionA, ofUnitB;
    };
    const Case cases[] = {
        {"of unit A", [] { BufferManager::RevokePinsOfUnit(kUnitA); }, true, true, false},
        {"queued on session A", [] { BufferManager::RevokePinsQueuedOn(kSessionA); }, false, true, false},
        {"all", [] { BufferManager::RevokeAllPins(); }, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revoke);
        uint8_t callers[16] = {};
        int32_t status = 0;
        BufferHold onUnit = BufferManager::PinQueuedWrite(callers, {kUnitA, kUnitA}, status);
        BufferHold onSession = BufferManager::PinQueuedWrite(callers, {kUnitA, kSessionA}, status);
        BufferHold onOther = BufferManager::PinQueuedWrite(callers, {kUnitB, kUnitB}, status);
        ASSERT_EQ(status, 0);
        const BufferHold unrevocable = BufferManager::Hold(callers);
        c.call();
        EXPECT_EQ(!onUnit.Enter(), c.ofUnitA);
        EXPECT_EQ(!onSession.Enter(), c.queuedOnSessionA);
        EXPECT_EQ(!onOther.Enter(), c.ofUnitB);
        EXPECT_TRUE(unrevocable.Enter());
    }
}

// A queued write into the manager's buffer pins it as any hold does: a dispose meanwhile leaves it until the write
// lets go.
TEST_F(BufferManagement, AQueuedWritePinsADriverBufferAsAHoldDoes)
{
    int32_t status = 0;
    void* buffer = BufferManager::AllocateBuffer(64, false, &unit, status);
    BufferHold pin = BufferManager::PinQueuedWrite(buffer, {unit.GetInterfaceId(), unit.GetInterfaceId()}, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(BufferManager::FreeBuffer(buffer));
    EXPECT_EQ(BufferManager::RoomFrom(buffer), 64u);
    pin.Drop();
    EXPECT_EQ(BufferManager::RoomFrom(buffer), std::nullopt);
}

// A host image has one writer at a time: a second pin is refused in the same step as the check, the element and the
// unit that reach the image by its pixels pin it too, and what its record keeps goes with the last pin, whoever
// drops it.
TEST_F(BufferManagement, AHostImageIsPinnedByOneWriterAndGoesWithItsLastPin)
{
    uint8_t hostImage[84] = {};
    uint8_t pixels[256] = {};
    auto keep = std::make_shared<int>(1);
    const std::weak_ptr<int> kept = keep;
    int32_t status = 0;
    BufferHold list = BufferManager::PinHostImage(hostImage, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    BufferManager::AttachHostImage(list, pixels, std::move(keep));
    BufferManager::PinHostImage(hostImage, nullptr, nullptr, status);
    EXPECT_EQ(status, kErrImageAlreadyBuffer);
    BufferHold element = BufferManager::Hold(pixels);
    EXPECT_FALSE(element.Empty());
    // It is the host's: no dispose frees it, and it is not counted among the manager's buffers.
    EXPECT_FALSE(BufferManager::FreeBuffer(pixels));
    EXPECT_EQ(BufferManager::CountBuffers(), 0u);
    EXPECT_EQ(BufferManager::RoomFrom(pixels), std::nullopt);
    list.Drop();
    EXPECT_FALSE(kept.expired());
    status = 0;
    BufferManager::PinHostImage(hostImage, nullptr, nullptr, status);
    EXPECT_EQ(status, kErrImageAlreadyBuffer) << "the element still pins it";
    element.Drop();
    EXPECT_TRUE(kept.expired());
    status = 0;
    const BufferHold again = BufferManager::PinHostImage(hostImage, nullptr, nullptr, status);
    EXPECT_EQ(status, 0);
}

TEST_F(BufferManagement, AListFreesABufferLetGoOfUnderItsLockWithoutWaitingForABoard)
{
    // The buffer's unit cleared its session records when the caller disposed of it, so the element change that
    // frees it later, under the list's lock, has no board to wait for while another thread holds that board.
    int32_t status = 0;
    void* buffer = BufferManager::AllocateBuffer(64, false, &unit, status);
    BufferList* list = ListThatFrees(buffer);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(BufferManager::FreeBuffer(buffer));

    unit.access.Acquire();
    std::atomic<bool> changed{false};
    std::thread changer([&] {
        int32_t own = 0;
        list->SetElementValue(0, BufferData::Key::Address, 0, own);
        list->SetElementValue(0, BufferData::Key::ReleaseAddress, 0, own);
        changed = true;
    });
    EXPECT_TRUE(test::Eventually([&] { return changed.load(); }));
    unit.access.Release();
    changer.join();
    EXPECT_EQ(BufferManager::RoomFrom(buffer), std::nullopt);
    list->Dispose(ElementBuffers::Keep);
    list->Release();
}

TEST_F(BufferManagement, AFailedAllocationRecordsNothing)
{
    int32_t status = 0;
    {
        ksl::AllocationFailure failure;
        EXPECT_EQ(BufferManager::AllocateBuffer(64, false, &unit, status), nullptr);
    }
    EXPECT_EQ(status, kKslStatusOutOfMemory);
    EXPECT_FALSE(BufferManager::FreeBuffersOfAcqUnit(unit.GetInterfaceId()));

    // With an error held nothing is allocated.
    EXPECT_EQ(BufferManager::AllocateBuffer(64, true, &unit, status), nullptr);
}

TEST_F(BufferManagement, ASessionBufferIsKeptWhileItIsLargeEnough)
{
    int32_t status = 0;
    void* snap = AllocateSessionBuffer(1000, SessionBufferMode::Snap, unit, status);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(AllocateSessionBuffer(1000, SessionBufferMode::Snap, unit, status), snap);
    EXPECT_EQ(AllocateSessionBuffer(10, SessionBufferMode::Snap, unit, status), snap);
    EXPECT_EQ(unit.sessionBuffers[SessionBufferMode::Snap].size, 1000u);

    void* grab = AllocateSessionBuffer(1000, SessionBufferMode::Grab, unit, status);
    EXPECT_NE(grab, snap);
    void* larger = AllocateSessionBuffer(2000, SessionBufferMode::Snap, unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(unit.sessionBuffers[SessionBufferMode::Snap].address, larger);
    EXPECT_EQ(unit.sessionBuffers[SessionBufferMode::Snap].size, 2000u);
    // The smaller one stays the unit's, for a caller that still has its address, until it is given up.
    ASSERT_NE(larger, snap);
    EXPECT_TRUE(BufferManager::FreeBuffer(snap));
    EXPECT_FALSE(BufferManager::FreeBuffer(snap));

    // Freeing a kept buffer by address clears the unit's record of it, and only that one.
    EXPECT_TRUE(BufferManager::FreeBuffer(grab));
    EXPECT_EQ(unit.sessionBuffers[SessionBufferMode::Grab].address, nullptr);
    EXPECT_EQ(unit.sessionBuffers[SessionBufferMode::Grab].size, 0u);
    EXPECT_EQ(unit.sessionBuffers[SessionBufferMode::Snap].address, larger);
}

TEST_F(BufferManagement, FreeingDoesNotWaitForTheBoardUnderTheManagersLock)
{
    int32_t status = 0;
    void* buffer = BufferManager::AllocateBuffer(64, false, &unit, status);
    ASSERT_NE(buffer, nullptr);

    // This thread holds the board; the freeing thread will wait for it to clear the unit's record.
    unit.access.Acquire();
    std::atomic<bool> freed{false};
    std::thread freer([&] { freed = BufferManager::FreeBuffer(buffer); });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.waiting.load() == 1; }));
    // The board's holder still reaches the manager.
    void* another = BufferManager::AllocateBuffer(64, false, &unit, status);
    EXPECT_NE(another, nullptr);
    unit.access.Release();
    freer.join();
    EXPECT_TRUE(freed);
    EXPECT_TRUE(BufferManager::FreeBuffer(another));
}

TEST_F(BufferManagement, RemovingAListReleasesItOutsideTheContainersLock)
{
    // A list whose last release frees a buffer of a unit whose board another thread holds.
    int32_t status = 0;
    void* buffer = BufferManager::AllocateBuffer(64, false, &unit, status);
    const uint32_t id = BufferList::Create(1, status);
    BufferList* list = BufferList::FindByPublicId(id);
    list->SetElementValue(0, BufferData::Key::Address, reinterpret_cast<uintptr_t>(buffer), status);
    list->Release();
    ASSERT_EQ(status, 0);

    unit.access.Acquire();
    std::thread disposer([&] { list->Dispose(ElementBuffers::FreeWithList); });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.waiting.load() == 1; }));
    // The container answers while the disposer waits for the board.
    EXPECT_EQ(BufferList::FindByPublicId(id), nullptr);
    unit.access.Release();
    disposer.join();
    EXPECT_FALSE(BufferManager::FreeBuffer(buffer));
}

} // namespace
