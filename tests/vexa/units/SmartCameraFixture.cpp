/*
 * Loads the kernel module over the board model, puts one camera into its device table, and takes
 * it all down after each test. SetUp finds the device, maps its register window, creates the units
 * and gets the handle that the other helpers pass to the Kernel calls. The clock is manual, so a
 * test first starts an acquisition, then steps frames, and calls Finish to undo the start in
 * reverse order.
 */
#include "SmartCameraFixture.h"

namespace unitstest {

namespace {

// Set by BuildTable and read by SetUp, which needs the concrete type to add the camera.
test::CountingTable* table = nullptr;

} // namespace

VEXADeviceTable* BuildTable(int32_t&)
{
    table = new test::CountingTable;
    return table;
}

void SmartCameraTest::SetUp()
{
    // The factory must be in place before the module loads, or `table` would not point at this
    // test's table when the camera is added.
    VEXADeviceTable::SetFactory(&BuildTable);
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    int32_t status = 0;
    WaitForKernelInit(status);
    ASSERT_EQ(status, 0);

    board::InsertBoards();
    model = board::Boards().front();
    model->SetClockMode(board::ClockMode::Manual);
    m_transfersBefore = model->TransfersDone();
    iDeviceTree* tree = iDeviceTree::getDeviceTree();
    iDeviceQueryResult* result = tree->queryDevices(nullptr, kDevQueryAll, 0);
    ASSERT_EQ(result->getCount(), 1u);
    m_device = result->getDevice(0);
    tree->releaseQueryResult(result);
    bus = busNewBusObject(m_device->getAttribute(kDevAttrBusIndex));
    ASSERT_NE(bus, nullptr);
    window = bus->mapWindow(kBusWindowMemoryMapped, kBusAddressSpaceBar0, 0);
    ASSERT_NE(window, nullptr);

    camera = std::make_unique<SmartCamera>(bus, window);
    camera->CreateUnits(status);
    ASSERT_EQ(status, 0);
    camera->interrupts->StartThemUp(status);
    ASSERT_EQ(status, 0);
    handle = table->Add(camera.get());
}

void SmartCameraTest::TearDown()
{
    // A failed ASSERT in SetUp returns early, so whatever it had not reached is still null here.
    if (camera) {
        int32_t status = 0;
        camera->interrupts->ReleaseAllInterrupts(status);
        camera->interrupts->ShutThemDown(status);
        camera->DeleteUnits();
    }
    // The units reach the registers through this window, so it is released after they are deleted.
    if (bus != nullptr) {
        bus->releaseWindow(&window);
        busDeleteBusObject(bus);
    }
    if (m_device != nullptr)
        iDeviceTree::getDeviceTree()->releaseDevice(m_device);
    kpMain(kModuleEventUnload);
    // The board is the process's: one that a test unplugged goes back in for the tests after it.
    if (model != nullptr)
        model->Plug();
}

uint64_t SmartCameraTest::TransfersDone() const
{
    return model->TransfersDone() - m_transfersBefore;
}

bool SmartCameraTest::RunUntilTransfers(uint64_t count)
{
    // One step is 1001 ticks, a full frame period. The cap of 1000 steps turns a stalled transfer
    // into false instead of an endless loop.
    for (int i = 0; i < 1000 && TransfersDone() < count; ++i)
        model->Advance(kFrameDelay + 1);
    return TransfersDone() >= count;
}

void SmartCameraTest::RunFrames(uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
        model->Advance(kFrameDelay + 1);
}

void SmartCameraTest::Start(const ImageSpec& wanted, const AcquisitionData& geometry, int32_t& status)
{
    spec = wanted;
    acquisition = geometry;
    Kernel::LockImageBuffers(handle, 0, spec, status);
    Kernel::ConfigureBoard(handle, 0, spec, acquisition, configuration, status);
    Kernel::ConfigureAcquisition(handle, 0, status);
    Kernel::Run(handle, 0, false, status);
}

bool SmartCameraTest::StartFull(const Buffers& buffers, bool loop, uint32_t frameTimeoutMs)
{
    AcquisitionData geometry = Geometry(camera->region, camera->region.width);
    geometry.frameTimeout = frameTimeoutMs;
    int32_t status = 0;
    Start(buffers.Spec(loop), geometry, status);
    return status == 0;
}

SmartCameraTest::Extracted SmartCameraTest::Extract(BufferNumber wanted, OverwriteMode::Enum mode, int32_t& status)
{
    Extracted extracted;
    Kernel::ExtractBuffer(handle, 0, wanted, extracted.found, extracted.index, mode, status);
    return extracted;
}

void SmartCameraTest::Finish()
{
    // A status of its own lets the shutdown start from 0 even when the test's last call was
    // expected to fail.
    int32_t status = 0;
    Kernel::Stop(handle, 0, status);
    Kernel::UnconfigureBoard(handle, 0, status);
    Kernel::UnlockImageBuffers(handle, 0, status);
    EXPECT_EQ(status, 0);
}

} // namespace unitstest
