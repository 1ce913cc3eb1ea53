#include "DeviceFixture.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include "platform/board/BoardIdentity.h"
#include "platform/board/FpgaRegisters.h"

#include "platform/ksl/BusDevice.h"
#include "platform/ksl/Memory.h"
#include "platform/ksl/Thread.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace devicetest {
namespace {

using DeviceTableOnBoards = DriverOnBoards;

/// Runs `undo` when the scope ends, however the test leaves it.
class OnLeaving
{
public:
    explicit OnLeaving(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~OnLeaving() { m_undo(); }
    OnLeaving(const OnLeaving&) = delete;
    OnLeaving& operator=(const OnLeaving&) = delete;

private:
    std::function<void()> m_undo;
};

TEST_F(DeviceTableOnBoards, ListsTheBoardAndIdentifiesIt)
{
    // Handles count from the first when the driver loads, which in this program is once for the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    int32_t status = 0;
    EXPECT_EQ(Kernel::GetDeviceCount(status), 1u);
    uint32_t serials[4] = {};
    EXPECT_EQ(Kernel::GetSerialNumbers(serials, 4, status), 1u);
    EXPECT_EQ(serials[0], kFirstSerial);
    EXPECT_EQ(Kernel::GetFailedDeviceCount(status), 0u);

    const VEXADeviceHandle handle = Find(kFirstSerial, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(handle.id, DeviceTable::kFirstHandle);

    ConfigurationInfo info{};
    info.structSize = sizeof info;
    Kernel::GetConfigurationInfo(handle, info, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(info.boardIdentifier, 0x9560u);
    EXPECT_EQ(info.serialNumber, kFirstSerial);
    EXPECT_EQ(info.pciDeviceId, 0x71ECu);
    EXPECT_EQ(info.pciVendorId, board::kPciVendorId) << "the maker the bus names";
    EXPECT_STREQ(info.boardName, "QV 9560");
    EXPECT_EQ(info.maxClockFrequency, 85000000u);
    EXPECT_EQ(info.numIsoInputs, 2u);
    EXPECT_EQ(info.numIsoOutputs, 2u);
    EXPECT_EQ(info.numAcqUnits, 1u);
    EXPECT_EQ(info.releaseState, -1);
    EXPECT_EQ(info.sensorCode, 0);
    EXPECT_EQ(info.deferredStatus, 0);
}

TEST(DeviceTableOfTwoBoards, GivesEachBoardTheNextHandleAndOneClaimAtATime)
{
    // The boards of platform.ini are fitted once for the life of the process, and handles count from its start.
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("platform.ini", "[board]\ncount = 2\n");
    ASSERT_EQ(VEXADeviceZavenna::registration, 1);
    VEXADeviceTable::SetFactory(&DeviceTable::Create);
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);

    int32_t status = 0;
    ASSERT_EQ(Kernel::GetDeviceCount(status), 2u);
    uint32_t serials[1] = {};
    EXPECT_EQ(Kernel::GetSerialNumbers(serials, 1, status), 1u);
    EXPECT_EQ(serials[0], kFirstSerial);

    VEXADeviceHandle handles[2] = {};
    bool first = false;
    for (uint32_t i = 0; i < 2; ++i) {
        Kernel::GetDevice(kFirstSerial + i, GetDeviceMode::ActiveAndClaim, &handles[i], first, status);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(first);
        EXPECT_EQ(handles[i].id, DeviceTable::kFirstHandle + i);
    }

    struct Case
    {
        const char* what;
        uint32_t serial;
        uint32_t process;
        int32_t expected;
    };
    const Case refused[] = {
        {"claimed again by its owner", kFirstSerial, 0, kErrDeviceInUse},
        {"claimed by another process", kFirstSerial, 4242, kErrDeviceInUse},
        {"a board that is not fitted", kFirstSerial + 2, 0, kErrDeviceGone},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::optional<ksl::ActAsProcess> as;
        if (c.process != 0)
            as.emplace(c.process);
        status = 0;
        VEXADeviceHandle handle{7};
        Kernel::GetDevice(c.serial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(handle.id, 0u);
        EXPECT_FALSE(first);
    }

    // Released, the board can be claimed again; that claim is not its first.
    status = 0;
    Kernel::ReleaseDevice(handles[0], status);
    ASSERT_EQ(status, 0);
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handles[0], first, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(first);
    kpMain(kModuleEventUnload);
}

/// Loads the driver over the first board as the test port left it; unloads it again at the end of the scope.
class LoadedDriver
{
public:
    LoadedDriver()
    {
        VEXADeviceTable::SetFactory(&DeviceTable::Create);
        loaded = kpMain(kModuleEventLoad) == 0;
    }
    ~LoadedDriver() { kpMain(kModuleEventUnload); }
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    bool loaded = false;
};

TEST(DeviceTableOfOddBoards, AnotherSensorThanTheEEPROMNamesStillGivesAWorkingBoardThatSaysSo)
{
    struct Case
    {
        uint32_t fitted;
        int32_t deferred;
        bool sensorSwitchedOn;
    };
    // The switch-on bit needs a board fresh from power-on, whatever earlier tests did with it.
    board::Boards()[0]->Unplug();
    board::Boards()[0]->Plug();
    // The sensor outlasts the driver and a power cycle: the board gets back the one it was made with.
    const OnLeaving refit([] { board::Boards()[0]->FitSensor(board::eeprom::SensorCode()); });
    // The mismatch first: a board whose sensor was switched on keeps the bit.
    for (const Case& c : {Case{5, kErrSensorMismatch, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(c.fitted);
        board::Boards()[0]->FitSensor(c.fitted);
        LoadedDriver driver;
        ASSERT_TRUE(driver.loaded);
        int32_t status = 0;
        EXPECT_EQ(Kernel::GetDeviceCount(status), 1u);
        EXPECT_EQ(Kernel::GetFailedDeviceCount(status), 0u);
        VEXADeviceHandle handle{0};
        bool first = false;
        Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
        ASSERT_EQ(status, 0);
        ConfigurationInfo info{};
        info.structSize = sizeof info;
        Kernel::GetConfigurationInfo(handle, info, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(info.sensorCode, 0) << "the code the EEPROM names";
        EXPECT_EQ(info.deferredStatus, c.deferred);
        const uint32_t sensorConfig = Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x4D0, status);
        EXPECT_EQ((sensorConfig & 0x1000) != 0, c.sensorSwitchedOn);
    }
}

/// A device that the tree lists without a place on the bus: nothing may reach its registers.
class UnplacedDevice final : public ksl::BusDevice
{
public:
    Identity GetIdentity() const override { return {board::kPciVendorId, 0x71EC, ksl::kNoBusIndex, 0x0BADF00D}; }
    uint32_t GetRegisterWindowSize() const override { return 0x1000; }
    uint8_t Read8(uint32_t) override { return Touch(); }
    uint16_t Read16(uint32_t) override { return Touch(); }
    uint32_t Read32(uint32_t) override { return Touch(); }
    void Write8(uint32_t, uint8_t) override { Touch(); }
    void Write16(uint32_t, uint16_t) override { Touch(); }
    void Write32(uint32_t, uint32_t) override { Touch(); }

    std::atomic<bool> touched{false};

private:
    uint8_t Touch()
    {
        touched = true;
        return 0;
    }
};

TEST(DeviceTableOfOddBoards, ADeviceWithoutABusPlaceIsListedButRefusesItsClaim)
{
    auto unplaced = std::make_shared<UnplacedDevice>();
    ASSERT_TRUE(ksl::InsertDevice(unplaced));
    {
        LoadedDriver driver;
        ASSERT_TRUE(driver.loaded);
        int32_t status = 0;
        EXPECT_EQ(Kernel::GetDeviceCount(status), 2u) << "listed beside the board, with status 0";
        EXPECT_EQ(Kernel::GetFailedDeviceCount(status), 0u);

        // Start-up ended before the serial number was read, so the device answers to 0.
        VEXADeviceHandle handle{0};
        bool first = true;
        Kernel::GetDevice(0, GetDeviceMode::ActiveAndClaim, &handle, first, status);
        EXPECT_EQ(status, kErrHardwareNotResponding);
        EXPECT_FALSE(first);

        status = 0;
        Kernel::GetDevice(0, GetDeviceMode::ActiveOrFailed, &handle, first, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Kernel::IsChipPresent(handle, ChipCode::ThirdGenFPGA, status), 0u);
        EXPECT_EQ(status, kErrChipNotPresent);
        status = 0;
        Kernel::Write32(handle, ChipCode::ThirdGenFPGA, 0x210, 1, status);
        EXPECT_EQ(status, kErrChipNotPresent);

        // The board beside it is claimed as ever.
        status = 0;
        Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(first);
    }
    EXPECT_FALSE(unplaced->touched) << "start-up, calls and unload leave the missing chips and units alone";
    EXPECT_TRUE(ksl::RemoveDevice(*unplaced));
}

TEST(DeviceTableOfOddBoards, AnImageThatNeedsANewerDriverMakesAFailedDevice)
{
    struct Case
    {
        uint32_t required; // as the FPGA's register reads it
        bool works;
    };
    // The driver is 4.0.0f3, 0x0400C003; the register's fields pack to 0x04000000, 0x03950000, 0x04010000 and
    // 0x05000000.
    const Case cases[] = {{0x040000, true}, {0x030905, true}, {0x040001, false}, {0x050000, false}};
    // The image outlasts the driver and a power cycle: the board gets back the one it came with.
    const OnLeaving reload([] { board::Boards()[0]->LoadImageRequiring(board::fpga::kMinDriverVersionValue); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        board::Boards()[0]->LoadImageRequiring(c.required);
        LoadedDriver driver;
        ASSERT_TRUE(driver.loaded);
        int32_t status = 0;
        EXPECT_EQ(Kernel::GetDeviceCount(status), c.works ? 1u : 0u);
        ASSERT_EQ(Kernel::GetFailedDeviceCount(status), c.works ? 0u : 1u);
        if (c.works)
            continue;

        tMemBlockReferenceBase memory;
        tStatus memoryStatus = 0;
        memory.allocate(12, &memoryStatus);
        ASSERT_EQ(memoryStatus, 0);
        tMemBlockReferenceTemplate<FailedDeviceInfo> block(memory);
        EXPECT_EQ(Kernel::GetFailedDeviceInfo(block, status), 1u);
        const FailedDeviceInfo* failed = block.getPointer(&memoryStatus);
        EXPECT_EQ(failed->serialNumber, kFirstSerial);
        EXPECT_EQ(failed->creationStatus, kErrDriverTooOld);
        memory.free(&memoryStatus);

        // Not to be claimed, but found, and it still answers.
        VEXADeviceHandle handle{0};
        bool first = true;
        Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
        EXPECT_EQ(status, kErrDeviceGone);
        status = 0;
        Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveOrFailed, &handle, first, status);
        ASSERT_EQ(status, 0);
        EXPECT_FALSE(first);
        EXPECT_EQ(Kernel::IsChipPresent(handle, ChipCode::ThirdGenFPGA, status), 1u);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(DeviceTableOnBoards, RefusesCallsWithAHandleThatNamesNoDevice)
{
    for (uint32_t id : {0u, DeviceTable::kFirstHandle + 1, 0x8737CD38u}) {
        SCOPED_TRACE(id);
        int32_t status = 0;
        EXPECT_EQ(Kernel::GetTrigState(VEXADeviceHandle{id}, TriggerPinType::IsoInput, status), 0u);
        EXPECT_EQ(status, kErrDeviceGone);
    }
    // The no-device handle is refused before the call, and reports nothing.
    int32_t status = 0;
    Kernel::GetTrigState(Globals::SpecialNonExistantDeviceId, TriggerPinType::IsoInput, status);
    EXPECT_EQ(status, 0);
}

TEST_F(DeviceTableOnBoards, UnpluggingDuringCallsGivesErrorsAndPluggingBackGivesANewHandle)
{
    int32_t status = 0;
    VEXADeviceHandle handle{0};
    bool first = false;
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
    ASSERT_EQ(status, 0);

    std::atomic<bool> stop{false};
    std::atomic<int> gone{0}, calls{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            while (!stop) {
                int32_t s = 0;
                Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x338, s);
                Kernel::GetTrigState(handle, TriggerPinType::IsoOutput, s);
                ConfigurationInfo info{};
                Kernel::GetConfigurationInfo(handle, info, s);
                ++calls;
                if (s == kErrDeviceGone)
                    ++gone;
                else
                    EXPECT_EQ(s, 0);
            }
        });
    ASSERT_TRUE(test::Eventually([&] { return calls > 30; }));
    Board().Unplug();
    EXPECT_EQ(Kernel::GetDeviceCount(status), 0u);
    ASSERT_TRUE(test::Eventually([&] { return gone > 10; }));
    stop = true;
    for (auto& caller : callers)
        caller.join();

    Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x338, status);
    EXPECT_EQ(status, kErrDeviceGone);

    Board().Plug();
    status = 0;
    EXPECT_EQ(Kernel::GetDeviceCount(status), 1u);
    const VEXADeviceHandle again = Find(kFirstSerial, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(again.id, handle.id + 1);
    EXPECT_EQ(Kernel::GetTrigState(again, TriggerPinType::IsoInput, status), 0u);
    EXPECT_EQ(status, 0);
}

TEST_F(DeviceTableOnBoards, ABoardPluggedInWhileMemoryRunsOutIsLeftOutWhole)
{
    // Memory runs out at every step of a plug in turn, from the first allocation on: until the whole plug fits, the
    // board is neither listed nor kept as a failed device, and once it fits it works.
    int32_t status = 0;
    ASSERT_EQ(Kernel::GetDeviceCount(status), 1u) << "the board is in before it goes";
    Board().Unplug();
    ASSERT_EQ(Kernel::GetDeviceCount(status), 0u);
    bool listed = false;
    uint64_t successes = 0;
    for (; successes < 1000 && !listed; ++successes) {
        {
            const ksl::AllocationFailure shortOfMemory(successes);
            Board().Plug();
        }
        const uint32_t active = Kernel::GetDeviceCount(status);
        const uint32_t failed = Kernel::GetFailedDeviceCount(status);
        ASSERT_EQ(status, 0);
        listed = active == 1;
        if (!listed) {
            EXPECT_EQ(active, 0u) << successes;
            EXPECT_EQ(failed, 0u) << successes << " allocations: a board short of memory is not a failed board";
        }
        if (!listed)
            Board().Unplug();
    }
    ASSERT_TRUE(listed);
    EXPECT_GT(successes, 1u) << "the plug needs memory";
    const VEXADeviceHandle handle = Find(kFirstSerial, status);
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoInput, status), 0u);
    EXPECT_EQ(status, 0);

    // Unplugged again, the board goes without needing memory.
    {
        const ksl::AllocationFailure noMemory;
        Board().Unplug();
    }
    EXPECT_EQ(Kernel::GetDeviceCount(status), 0u);
    Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0, status);
    EXPECT_EQ(status, kErrDeviceGone);
}

TEST_F(DeviceTableOnBoards, TornDownWhileACallHoldsADeviceEndsOnceTheCallEnds)
{
    int32_t status = 0;
    const VEXADeviceHandle handle = Find(kFirstSerial, status);
    VEXADeviceTable* table = VEXADeviceTable::singleton;
    VEXADevice* device = static_cast<VEXADevice*>(handle);
    // As the prolog of a kernel call does.
    table->ReferenceDevice(device, status);
    ASSERT_EQ(status, 0);

    std::atomic<bool> destroyed{false};
    std::thread teardown([&] {
        VEXADeviceTable::DestroySingleton();
        destroyed = true;
    });
    // The teardown has taken the device out of its list and waits for the call.
    ASSERT_TRUE(test::Eventually([&] { return destroyed || table->GetActiveDeviceCount() == 0; }));
    EXPECT_FALSE(destroyed);
    // The epilog needs the table lock, which the teardown must not hold while it waits.
    table->DereferenceDevice(device, status);
    ASSERT_TRUE(test::Eventually([&] { return destroyed.load(); }));
    teardown.join();
    EXPECT_EQ(VEXADeviceTable::singleton, nullptr);
}

TEST_F(DeviceTableOnBoards, TheKernelIsRebuiltOnlyWhileNoDeviceIsClaimed)
{
    int32_t status = 0;
    VEXADeviceHandle handle{0};
    bool first = false;
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
    ASSERT_EQ(status, 0);
    Kernel::ReinitKernel(status);
    EXPECT_EQ(status, kErrDeviceInUse);
    status = 0;
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoInput, status), 0u);
    EXPECT_EQ(status, 0) << "the claimed device is still there";

    Kernel::ReleaseDevice(handle, status);
    Kernel::ReinitKernel(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Kernel::GetDeviceCount(status), 1u);
    EXPECT_EQ(Find(kFirstSerial, status).id, handle.id + 1) << "the board was enumerated again";
    Kernel::GetTrigState(handle, TriggerPinType::IsoInput, status);
    EXPECT_EQ(status, kErrDeviceGone);
}

} // namespace
} // namespace devicetest
