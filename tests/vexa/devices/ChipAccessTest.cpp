/*
 * Checks how registers of a simulated board are reached, singly, in blocks and through the FPGA
 * object, and how errors and trigger edges are reported. The fixture finds the first board's
 * handle and its FPGA chip; tests write through the kernel calls or the chip and read back by
 * another path where they can. Two tests need no board: one compares register offset tables with
 * literal values, the other covers an accessor that does nothing. Since a status that holds an
 * error makes later calls skip their work, tests clear it between steps.
 */
#include "DeviceFixture.h"

#include "vexa/source/Kernel/Chips/Registers.h"

#include "tests/support/Environment.h"

#include <array>
#include <chrono>
#include <vector>

namespace devicetest {
namespace {

class ChipAccess : public DriverOnBoards
{
protected:
    void SetUp() override
    {
        DriverOnBoards::SetUp();
        FindFirstBoardChip(handle, fpga);
    }

    /// A platform block of `words` 32-bit words, each set to `fill`.
    tMemBlockReferenceTemplate<uint32_t> Block(uint32_t words, uint32_t fill)
    {
        tStatus status = 0;
        // The fixture keeps a reference to each allocation so that TearDown can free it, while the
        // caller gets a typed reference of its own to the same memory. Later growth of the vector
        // therefore does not disturb blocks already handed out.
        blocks.emplace_back();
        blocks.back().allocate(words * 4, &status);
        EXPECT_EQ(status, 0);
        tMemBlockReferenceTemplate<uint32_t> block(blocks.back());
        uint32_t* data = block.getPointer(&status);
        for (uint32_t i = 0; i < words; ++i)
            data[i] = fill;
        return block;
    }

    // The blocks are freed before the base fixture takes the driver down, and each with its own
    // status, so one failure does not keep the others from being freed.
    void TearDown() override
    {
        for (auto& block : blocks) {
            tStatus status = 0;
            block.free(&status);
        }
        DriverOnBoards::TearDown();
    }

    VEXADeviceHandle handle{};
    ThirdGenFPGAChip* fpga = nullptr;
    std::vector<tMemBlockReferenceBase> blocks;
};

TEST_F(ChipAccess, RegistersAreReachedByChipCodeInsideTheirWindow)
{
    struct Case
    {
        const char* what;
        ChipCode chip;
        uint32_t offset;
        int32_t expected;
    };
    // An access is in range when its last byte is. At 0xFFC a 32-bit word ends exactly at 0x1000,
    // while at 0xFFD it would end one byte beyond. The trigger map is smaller: its last word is at
    // 0x1FC and 0x200 is already outside. Codes without a chip give a different error from offsets
    // out of range.
    const Case cases[] = {
        {"the last word of the FPGA", ChipCode::ThirdGenFPGA, 0xFFC, 0},
        {"a word that leaves the FPGA", ChipCode::ThirdGenFPGA, 0xFFD, kKslStatusOutOfRange},
        {"the last word of the trigger map", ChipCode::ThirdGenTriggerMap, 0x1FC, 0},
        {"a word past the trigger map", ChipCode::ThirdGenTriggerMap, 0x200, kKslStatusOutOfRange},
        {"code 14", static_cast<ChipCode>(14), 0, kErrChipNotPresent},
        {"a code past the chips", static_cast<ChipCode>(39), 0, kErrChipNotPresent},
        {"a chip the board lacks", static_cast<ChipCode>(1), 0, kErrChipNotPresent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so an error from one case cannot be taken for the result of the
        // next.
        int32_t status = 0;
        Kernel::Read32(handle, c.chip, c.offset, status);
        EXPECT_EQ(status, c.expected);
    }

    // The trigger map's window starts at its first route register.
    int32_t status = 0;
    // The old route is saved first so that it can be written back below. The two views overlap:
    // offset 0x088 of the trigger map is 0x588 of the FPGA, as the map begins at 0x500.
    const uint32_t route = Kernel::Read32(handle, ChipCode::ThirdGenTriggerMap, 0x088, status);
    Kernel::Write32(handle, ChipCode::ThirdGenTriggerMap, 0x088, 0xA0, status);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x588, status), 0xA0u);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::BAR, 0x4C0, status) & 0x01000000u, 0x01000000u);
    EXPECT_EQ(status, 0);
    // The route drives an output of the board, which outlasts the driver: the tests after this one find it as it was.
    Kernel::Write32(handle, ChipCode::ThirdGenTriggerMap, 0x088, route, status);

    // No 64-bit access: refused inside the window, out of range outside it.
    u64 wide = 7;
    Kernel::Read64(handle, ChipCode::BAR, 0x10, wide, status);
    EXPECT_EQ(status, kErrNotSupported);
    // Started at 7 to show that a refused read still sets its output to 0.
    EXPECT_EQ(wide, 0u);
    status = 0;
    // Eight bytes from 0xFFC would end at 0x1004, past the window, so the range error is reported
    // in place of the refusal.
    Kernel::Read64(handle, ChipCode::BAR, 0xFFC, wide, status);
    EXPECT_EQ(status, kKslStatusOutOfRange);
}

TEST(RegisterTables, IndexedRegistersLieWhereTheirChipsHaveThem)
{
    using namespace Registers;
    namespace Fpga = ThirdGenFPGA;
    namespace Map = ThirdGenTriggerMap;
    struct Case
    {
        const char* what;
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> expected;
    };
    // Copies an offset table of any length into a vector, so that tables of different sizes fit
    // the same Case.
    auto all = [](const auto& array) { return std::vector<uint32_t>(array.begin(), array.end()); };
    // The values are spelled out because many tables follow no single step. The user counter
    // controls go up by 0x20 for four counters and then jump to 0x1500, and the counter gates go
    // from 0x1F0 back to 0x140. The clear registers run downwards, eight events to a register:
    // events 0 and 7 share 0xAC, event 8 is in 0xA8, and 24 and 31 share 0xA0. The sampled events
    // lie on the borders of those groups.
    const Case cases[] = {
        {"user counter control",
         all(Fpga::UserCounterControl::Cx_Offset),
         {0x410, 0x430, 0x450, 0x470, 0x1500, 0x1518}},
        {"user counter delay", all(Fpga::UserCounterDelay::Cx_Offset), {0x418, 0x438, 0x458, 0x478, 0x1508, 0x1520}},
        {"user counter width", all(Fpga::UserCounterWidth::Cx_Offset), {0x420, 0x440, 0x460, 0x480, 0x1510, 0x1528}},
        {"LM83 window",
         {Fpga::LM83Window::Control::Offset, Fpga::LM83Window::Status::Offset, Fpga::LM83Window::ReadAddress::Offset,
          Fpga::LM83Window::ReadData::Offset, Fpga::LM83Window::WriteAddress::Offset,
          Fpga::LM83Window::WriteData::Offset},
         {0x650, 0x658, 0x660, 0x668, 0x670, 0x678}},
        {"start trigger", all(Map::StartAcqTrigger::AcqUnitx_Offset), {0x000, 0x100}},
        {"start pattern", all(Map::StartPG::AcqUnitx_Offset), {0x0E0, 0x1E0}},
        {"counter gates", all(Map::CounterGate::Gatex_Offset), {0x0E8, 0x0F0, 0x0F8, 0x1F0, 0x140, 0x148}},
        {"PLUX CHOR", all(PLUX::CHOR::CHx_Offset), {0x500, 0x600, 0x700}},
        {"PLUX FIFO", all(PLUX::FIFO::CHx_Offset), {0x580, 0x680, 0x780}},
        {"event status", all(ControlFPGA::EventIntStatus::Regx_Offset), {0xA0, 0xA4, 0xA8, 0xAC}},
        {"events 0, 7, 8, 23, 24, 31",
         {ControlFPGA::EventIntClear::RegOffsetFromEventNum[0], ControlFPGA::EventIntClear::RegOffsetFromEventNum[7],
          ControlFPGA::EventIntClear::RegOffsetFromEventNum[8], ControlFPGA::EventIntClear::RegOffsetFromEventNum[23],
          ControlFPGA::EventIntClear::RegOffsetFromEventNum[24], ControlFPGA::EventIntClear::RegOffsetFromEventNum[31]},
         {0xAC, 0xAC, 0xA8, 0xA4, 0xA0, 0xA0}},
        {"QTM status", all(QTM::Counter::Status::Cx_Offset), {0x008, 0x008, 0x108, 0x108, 0x208, 0x208}},
        {"QTM command", all(QTM::Counter::Command::Cx_Offset), {0x00C, 0x00E, 0x10C, 0x10E, 0x20C, 0x20E}},
        {"QTM load A", all(QTM::Counter::LoadA::Cx_Offset), {0x038, 0x040, 0x138, 0x140, 0x238, 0x240}},
        {"QTM hardware save", all(QTM::Counter::HWSave::Gx_Offset), {0x010, 0x014, 0x110, 0x114}},
        {"QTM second gate", all(QTM::Counter::SecondGate::Gx_Offset), {0x0B4, 0x0B6, 0x1B4, 0x1B6}},
        {"QTM reset",
         {QTM::Counter::Reset::G01_Offset, QTM::Counter::Reset::G23_Offset, QTM::Counter::Reset::U45_Offset},
         {0x090, 0x190, 0x290}},
        {"QTM level and edge",
         all(QTM::IntTrig::LevelEdge::TGx_Offset),
         {0x660, 0x662, 0x668, 0x66A, 0x670, 0x672, 0x678, 0x67A}},
        {"QTM counter select",
         all(QTM::IntTrig::CounterSelect::TGx_Offset),
         {0x680, 0x682, 0x688, 0x68A, 0x690, 0x692, 0x698, 0x69A}},
        {"QTM combination",
         all(QTM::IntTrig::Combination::TGx_Offset),
         {0x6A0, 0x6A4, 0x6A8, 0x6AC, 0x6B0, 0x6B4, 0x6B8, 0x6BC}},
        {"Korrin WSA", all(Korrin::WSA::Qx_Offset), {0x00, 0x10, 0x20, 0x30}},
        {"Korrin LD", all(Korrin::LD::Qx_Offset), {0x08, 0x18, 0x28, 0x38}},
    };
    // EXPECT rather than ASSERT, so that one wrong table does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(c.offsets, c.expected) << c.what;
}

TEST(NoOpChipAccess, ReadsZeroDropsWritesAndLeavesTheStatusAlone)
{
    NoOpReaderWriter access;
    // Covers a status of zero, a negative one, since 0xBFF60098 has its top bit set, and a
    // positive one. None may change, and the reads must return 0 under each of them.
    for (int32_t held : {0, static_cast<int32_t>(0xBFF60098u), 5}) {
        int32_t status = held;
        access.Write32(0x10, 0xFFFFFFFFu, status);
        access.Write16(0x10, 0xFFFF, status);
        access.Write8(0x10, 0xFF, status);
        EXPECT_EQ(access.Read32(0x10, status), 0u);
        EXPECT_EQ(access.Read16(0x10, status), 0u);
        EXPECT_EQ(access.Read8(0x10, status), 0u);
        EXPECT_EQ(status, held);
    }
}

TEST_F(ChipAccess, BlockCountsMustFitTheirBlock)
{
    int32_t status = 0;
    // Two neighbouring registers get different values, so the block read below also proves the
    // order of the words.
    Kernel::Write32(handle, ChipCode::ThirdGenFPGA, 0x4E0, 0x11, status);
    Kernel::Write32(handle, ChipCode::ThirdGenFPGA, 0x4E4, 0x22, status);
    auto block = Block(2, 0xEEEEEEEE);
    Kernel::ReadBlock32(handle, ChipCode::ThirdGenFPGA, 0x4E0, block, 2, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(block.getPointer(nullptr)[0], 0x11u);
    EXPECT_EQ(block.getPointer(nullptr)[1], 0x22u);

    // A count from a peer that exceeds the block touches neither the block nor the registers.
    auto small = Block(2, 0xEEEEEEEE);
    // 3 is one word more than the block holds. 0x40000001 is chosen for the byte size: times 4 it
    // wraps in 32 bits to 4, which would seem to fit the block's 8 bytes. The check must therefore
    // not rely on a wrapped product.
    for (uint32_t count : {3u, 0x40000001u}) {
        status = 0;
        Kernel::ReadBlock32(handle, ChipCode::ThirdGenFPGA, 0x4E0, small, count, status);
        EXPECT_EQ(status, kKslStatusOutOfRange);
        EXPECT_EQ(small.getPointer(nullptr)[0], 0xEEEEEEEEu);
        status = 0;
        // The block is full of 0xEEEEEEEE, so finding 0x11 in the register afterwards proves that
        // not even the first word was written.
        Kernel::WriteBlock32(handle, ChipCode::ThirdGenFPGA, 0x4E0, small, count, status);
        EXPECT_EQ(status, kKslStatusOutOfRange);
        status = 0;
        EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x4E0, status), 0x11u);
    }

    // A block that runs off the window reads zeros after the first error, which stays.
    auto tail = Block(4, 0xEEEEEEEE);
    status = 0;
    // The words at 0xFF8 and 0xFFC lie inside the window, and the third would be at 0x1000.
    // Entries 2 and 3 must therefore be zero instead of keeping their filler.
    Kernel::ReadBlock32(handle, ChipCode::ThirdGenFPGA, 0xFF8, tail, 4, status);
    EXPECT_EQ(status, kKslStatusOutOfRange);
    EXPECT_EQ(tail.getPointer(nullptr)[2], 0u);
    EXPECT_EQ(tail.getPointer(nullptr)[3], 0u);
}

TEST_F(ChipAccess, TheBoardsFieldsReachTheirRegistersAndATestImageOverNoZonesReachesNone)
{
    int32_t status = 0;
    // A marker value: if the refused configuration below wrote this register, 0x5A would be gone.
    Kernel::Write32(handle, ChipCode::ThirdGenFPGA, 0x058, 0x5A, status);
    ImageSpec spec;
    spec.bufferListValue = 3;
    AcquisitionData acquisition;
    acquisition.testImageType = 2;
    // With no zones across, there is nothing to divide the window's width by, so the configuration
    // has to be refused before the register is written.
    acquisition.numCameraXZones = 0;
    acquisition.numCameraTapsPerXZone = 2;
    acquisition.numCameraYZones = 1;
    acquisition.numCameraTapsPerYZone = 1;
    ConfigurationData configuration;
    fpga->ConfigureBoard(0, spec, acquisition, configuration, status);
    EXPECT_EQ(status, kErrNotSupported);
    status = 0;
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x058, status), 0x5Au);

    // With zones, the test image is sized by them: 1000 pixels over 3 zones of 2 taps is 167 a tap.
    acquisition.numCameraXZones = 3;
    acquisition.tapWindowWidth = 1000;
    acquisition.tapWindowHeight = 10;
    configuration.fvalHighTrue = 1;
    configuration.lutMode = 5;
    acquisition.trimmerLines[0] = {{0, 4, 0, 4, 4, 4}, 2};
    acquisition.trimmerLines[1] = {{0, 4, 0, 4, 4, 4}, 5};
    acquisition.trimmerLines[2] = {{0, 0, 0, 4, 0, 4}, 6};
    acquisition.controlFlag0C = true;
    acquisition.needYChip = true;
    spec.imageFlag = true;
    acquisition.timeSlots = 1;
    acquisition.generalConfigField = 2;
    acquisition.numCameraTaps = 3;
    acquisition.dvalMode = 1;
    acquisition.xZonePixelExtractor = 2;
    configuration.dvalHighTrue = configuration.lvalHighTrue = 1;
    // The test image type is still 2 from above, so this call takes the same path as the refused
    // one and differs by having zones to work with.
    fpga->ConfigureBoard(0, spec, acquisition, configuration, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x050, status), 0xD1u) << "control, Y chip, image, rearm";
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x070, status), 0x0102031Fu);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x078, status), 0x20203u);
    // The last two arguments are tried one at a time. A 3 in the last place gives 0x301, the 3
    // from bit 8 up together with bit 0. A 5 in the place before it gives 0x5010, the 5 from bit
    // 12 up together with bit 4. The second call leaves no trace of the first.
    fpga->ConfigureROI(0, 0, 0, 0, 0, 0, 3, status);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x0C0, status), 0x301u);
    fpga->ConfigureROI(0, 0, 0, 0, 0, 5, 0, status);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x0C0, status), 0x5010u);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x058, status), 3u);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x0F0, status), 0x31u);
    // The width is in the upper 16 bits and is rounded up: 1000 / 6 is 166.67, and cutting it off
    // would give 166, too narrow to cover the last pixels.
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x0D8, status) >> 16, 167u);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x370, status), 0x11u);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x0C8, status), 0x100DBu);
}

TEST_F(ChipAccess, EdgesOfIsolatedInputsAndOutputsAreCountedFromOneReadOfTheirSharedStatus)
{
    int32_t status = 0;
    VEXADeviceHandle claimed{0};
    bool first = false;
    // The board is claimed through a handle of its own, because the trigger-line interrupts come
    // in only on a claimed board.
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &claimed, first, status);
    ASSERT_EQ(status, 0);
    Kernel::EnableTrigChangedInterrupt(claimed, TriggerPinType::IsoInput, 0, 0, status);
    Kernel::EnableTrigChangedInterrupt(claimed, TriggerPinType::IsoOutput, 1, 0, status);
    // Output 1 follows input 0, so each input edge is an output edge too, reported in the same status register.
    Kernel::ThirdGenDriveTrigger(claimed, 0, TriggerPinType::IsoOutput, 1, true, ThirdGenTriggerSourceType::IsoInput, 0,
                                 false, false, 0, status);
    ASSERT_EQ(status, 0);

    UserModeInterruptInfo info;
    // A single rising edge on input 0 is the only event the test causes. It must show up as one
    // input edge and, through the route, one output edge.
    Board().SetIsolatedInput(0, true);
    uint32_t inEdges = 0, outEdges = 0, inState = 0, outState = 0;
    // The two edges may come in separate collections, so counts are added up over the attempts. A
    // state is taken only when its changed flag is set, so a later report without a change cannot
    // overwrite it. The inner status keeps an attempt that finds nothing from spoiling the outer
    // one.
    ASSERT_TRUE(test::Eventually([&] {
        int32_t s = 0;
        Kernel::GetUserModeInterrupt(claimed, true, info, s);
        inEdges += info.isoInEdges[0];
        outEdges += info.isoOutEdges[1];
        if (info.isoInChanged)
            inState = info.isoInState;
        if (info.isoOutChanged)
            outState = info.isoOutState;
        return inEdges >= 1 && outEdges >= 1;
    }));
    // The loop waits for at least one edge of each kind; the exact counts then show that neither
    // was counted twice.
    EXPECT_EQ(inEdges, 1u);
    EXPECT_EQ(outEdges, 1u);
    // The states are bit masks by line: input 0 is 0x1 and output 1 is 0x2.
    EXPECT_EQ(inState, 0x1u);
    EXPECT_EQ(outState, 0x2u);
    // The board's lines outlast the driver: the input goes low again and the release undrives the output.
    Board().SetIsolatedInput(0, false);
    Kernel::ReleaseDevice(claimed, status);
    EXPECT_EQ(status, 0);
}

TEST_F(ChipAccess, ALinesInterruptIsSwitchedByOneBitOfItsFamilysEnableWord)
{
    // The board has no external trigger or QLNK lines, so their enable registers only keep the last word written.
    struct Case
    {
        TriggerPinType::Enum pinType;
        uint32_t line, enableRegister, on, off;
    };
    const Case cases[] = {
        {TriggerPinType::ExternalTrigger, 4, 0x270, 0x10, 0x100000},
        {TriggerPinType::ExternalTrigger, 8, 0x270, 0x100, 0x1000000},
        {TriggerPinType::Qlnk, 6, 0x290, 0x40, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t status = 0;
        fpga->EnableTrigChangedInterrupt(c.pinType, c.line, status);
        // Reads the board directly, past the driver, so this is the word that really arrived.
        EXPECT_EQ(Board().Read32(c.enableRegister), c.on);
        fpga->DisableTrigChangedInterrupt(c.pinType, c.line, status);
        EXPECT_EQ(Board().Read32(c.enableRegister), c.off);
        EXPECT_EQ(status, 0);
    }
    // With an error in the status nothing is written.
    int32_t status = kErrUnknown;
    fpga->EnableTrigChangedInterrupt(TriggerPinType::Qlnk, 1, status);
    fpga->DisableTrigChangedInterrupt(TriggerPinType::Qlnk, 1, status);
    EXPECT_EQ(Board().Read32(0x290), 0x4000u);
}

TEST_F(ChipAccess, ALineWithOverAThousandEdgesBetweenTwoServicesIsSwitchedOffAndReportedAsAStorm)
{
    // The platform runs the deferred stage right after each interrupt, so a storm needs the interrupt-time stage
    // run by hand: the board is not claimed, its trigger-line source stays off, and the test latches the edges that
    // the line's two status bits hold, two at a time, as interrupts would while the deferred stage lags.
    int32_t status = 0;
    fpga->EnableIsoInInterrupt(1, status);
    ASSERT_EQ(status, 0);
    const auto lineEnabled = [&] { return (Board().Read32(0x280) & 0x2) != 0; };
    // The line goes up and down before the single latch, so one latch has to count both edges.
    // This is how 500 calls make 1000 edges.
    const auto twoEdgesLatched = [&] {
        Board().SetIsolatedInput(1, true);
        Board().SetIsolatedInput(1, false);
        fpga->LatchTrigChanged();
    };
    // 499 rounds of two edges give 998, the last even count below the limit, so the next round
    // reaches 1000 exactly.
    for (int i = 0; i < 499; ++i)
        twoEdgesLatched();
    EXPECT_TRUE(lineEnabled()) << "998 edges are no storm";
    twoEdgesLatched();
    EXPECT_FALSE(lineEnabled()) << "edge 1000 switches the line off";

    // Latching only counts. The service step hands the counts to the collector, and Collect
    // returns them, so both are needed before the edges can be seen.
    UserModeInterrupt collector(nullptr, status);
    fpga->ServiceTrigChanged(collector);
    UserModeInterruptInfo info = collector.Collect(true, status);
    EXPECT_TRUE(info.isoInChanged);
    EXPECT_EQ(info.isoInEdges[1], 1000u);
    EXPECT_EQ(info.isoInStorm[1], 1);
    EXPECT_EQ(info.isoInStorm[0], 0);

    // The storm is reported once; switched on again, the line counts afresh.
    fpga->EnableIsoInInterrupt(1, status);
    twoEdgesLatched();
    fpga->ServiceTrigChanged(collector);
    info = collector.Collect(true, status);
    // Only the two new edges are reported, which shows that the earlier service step took the 1000
    // with it.
    EXPECT_EQ(info.isoInEdges[1], 2u);
    EXPECT_EQ(info.isoInStorm[1], 0);
    EXPECT_EQ(status, 0);
}

TEST_F(ChipAccess, APostWriteDelayFollowsEveryWriteThatReachesTheWindowAndNoOther)
{
    constexpr uint32_t kDelayMs = 50;
    int32_t status = 0;
    // A second accessor is laid over the same bus window, 0x1000 bytes from its start, with the
    // delay as its last argument. The driver's own accessors are not changed by it.
    MemoryMappedReaderWriter delayed(*Device(handle).GetBus(), status, kBusWindowMemoryMapped, kBusAddressSpaceBar0, 0,
                                     0x1000, kDelayMs);
    ASSERT_EQ(status, 0);
    // Takes the status by reference, so the caller can check the result of the same write that was
    // timed.
    const auto timedWrite = [&](uint32_t offset, int32_t& writeStatus) {
        const auto start = std::chrono::steady_clock::now();
        delayed.Write32(offset, 0x5A, writeStatus);
        return std::chrono::steady_clock::now() - start;
    };
    // Only a lower bound is checked here, so a slow machine cannot make this line fail. The value
    // is then read through the board to prove that the delayed write arrived.
    EXPECT_GE(timedWrite(0x030, status), std::chrono::milliseconds(kDelayMs));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Board().Read32(0x030), 0x5Au);
    // 0x1000 is the first offset outside the window. The write is refused before it reaches the
    // bus, and the delay belongs only to writes that get there.
    EXPECT_LT(timedWrite(0x1000, status), std::chrono::milliseconds(kDelayMs)) << "refused, so not waited for";
    EXPECT_EQ(status, kKslStatusOutOfRange);
}

TEST_F(ChipAccess, TheFpgaReportsItsCapabilitiesAndTheVersionItNeeds)
{
    int32_t status = 0;
    const ThirdGenCapabilities caps = fpga->GetCapabilities(0, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(caps.constrained[0]);
    EXPECT_EQ(caps.value[1], 1u) << "bit 30 of the bitstream capabilities";
    EXPECT_TRUE(caps.constrained[12]);
    EXPECT_EQ(fpga->GetMinDriverVersion(status), 0x04000000u);
    // With an error already held, the version is not read and 0 comes back, so a caller must look
    // at the status before using the number.
    status = kErrTimeout;
    EXPECT_EQ(fpga->GetMinDriverVersion(status), 0u);
}

TEST_F(ChipAccess, ABoardWithoutSerialLinkRefusesTokensButCountsThem)
{
    int32_t status = 0;
    SerialConfigStruct configuration;
    // A refused request returns the token 0, so that value has to be read together with the
    // status.
    EXPECT_EQ(Kernel::GetSerialToken(handle, 0, configuration, status), 0u);
    EXPECT_EQ(status, kErrNoSerialPort);
    // The serial unit exists even though the board has no link, so the refusals come from a live
    // object and its count can be read. The refused request leaves that count at 0.
    auto* serial = Device(handle).GetAcqUnitUnit<SerialUnitBase>(0);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->GetTokenCount(), 0u);
    // Cleared so that the error checked below is the one the write itself reports.
    status = 0;
    Kernel::WriteSerialPort(handle, 0, "x", 1, status);
    EXPECT_EQ(status, kErrNoSerialPort);
}

} // namespace
} // namespace devicetest
