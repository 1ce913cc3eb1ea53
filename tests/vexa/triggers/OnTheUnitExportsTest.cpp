// The trigger, pulse and encoder exports on a session of the model board.
#include "tests/vexa/board/BoardFixture.h"
#include "tests/vexa/triggers/StillOwner.h"

#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"
#include "vexa/source/User/TriggerDrive/TriggerDrive.h"
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "platform/board/Boards.h"

#include "vexa/VexaAcquisition.h"
#include "vexa/VexaHost.h"

namespace trigtest {
namespace {

// Holds a reference to unit 0's board and an open session on it, so that the tests can call the
// exported functions as a host does and look at the board model for the effect.
class Exports : public boardtest::BoardTest
{
protected:
    // The order matters: the trigger parts go in before the base class sets up, and the attribute
    // table is changed before OpenUnit0 creates the unit from it.
    void SetUp() override
    {
        InstallTriggerParts();
        BoardTest::SetUp();
        ExtendUnitTable();
        int32_t status = 0;
        holder = OpenUnit0(status);
        ASSERT_EQ(status, 0);
        session = holder.board()->OpenSessionId(0, status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        // Dropping the reference lets go of the board before the base class takes its environment
        // down; left to the member's destructor, that would happen after TearDown.
        holder = ScopedBoardReference();
        BoardTest::TearDown();
    }
    /// Changes the unit's attribute table before the board opens.
    virtual void ExtendUnitTable() {}
    static board::BoardModel& Model() { return *board::Boards().front(); }

    /// An id that names no session of this driver.
    static constexpr uint32_t kUnknownSession = 0x80FFFF03;

    ScopedBoardReference holder;
    uint32_t session = 0;
};

// Driving the level with inverted polarity switches the output on. Reading it as it is gives 1,
// and reading it inverted gives 0.
TEST_F(Exports, ADrivenIsolatedOutputReadsBackItsLevel)
{
    EXPECT_EQ(imgSessionTriggerDrive2(session, kImgSignalIsoOut, 1, kImgPolarityInverted, DriveSource::kLevel), 0);
    EXPECT_TRUE(Model().IsolatedOutput(1));
    // Starts at a value that no level can have, so a call that writes nothing is noticed. The
    // other tests use 7 in the same way.
    uint32_t value = 7;
    EXPECT_EQ(imgSessionTriggerRead2(session, kImgSignalIsoOut, 1, kImgPolarityAsIs, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(imgSessionTriggerRead2(session, kImgSignalIsoOut, 1, kImgPolarityInverted, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(imgSessionTriggerRead2(session, kImgSignalIsoOut, 0, 2, &value), 0);
    EXPECT_EQ(value, 0u) << "only polarity 1 inverts";

    // Signal 0 stops driving the line.
    EXPECT_EQ(imgSessionTriggerDrive2(session, kImgSignalIsoOut, 1, kImgPolarityAsIs, 0), 0);
    EXPECT_FALSE(Model().IsolatedOutput(1));
    EXPECT_EQ(imgSessionTriggerRead2(session, kImgSignalIsoOut, 1, kImgPolarityAsIs, nullptr), kErrInvalidArgument);
}

// Each kind of line is refused with its own error: a line that cannot be driven, a signal type
// that is no line at all, or a number beyond the board's lines.
TEST_F(Exports, TheLineExportsRefuseLinesTheyCannotDrive)
{
    struct Case
    {
        const char* what;
        int32_t status;
        int32_t expected;
    };
    // The exports are called while this table is filled, in row order; the loop below only
    // compares the results.
    const Case cases[] = {
        {"an isolated input as destination",
         imgSessionTriggerDrive2(session, kImgSignalIsoIn, 0, 0, DriveSource::kLevel), kErrBadTriggerLine},
        {"a status signal", imgSessionTriggerDrive2(session, kImgSignalStatus, 9, 0, DriveSource::kLevel),
         kErrBadSignalType},
        {"the software trigger", imgSessionTriggerDrive2(session, kImgSignalSoftware, 0, 0, DriveSource::kLevel),
         kErrBadTriggerLine},
        {"an isolated output as route source",
         imgSessionTriggerRoute2(session, kImgSignalIsoOut, 0, kImgSignalIsoOut, 1), kErrBadTriggerLine},
        {"old line 8", imgSessionTriggerRoute(session, 8, 2), kErrBadTriggerLine},
        {"old destination none", imgSessionTriggerRoute(session, 0, 0xFFFFFFFF), kErrBadSignalType},
        {"an external line the board lacks", imgSessionTriggerDrive(session, 2, 0, DriveSource::kLevel),
         kErrBadTriggerLine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;
}

TEST_F(Exports, AnIsolatedInputRoutedToAnOutputFollowsIt)
{
    EXPECT_EQ(imgSessionTriggerRoute2(session, kImgSignalIsoIn, 1, kImgSignalIsoOut, 0), 0);
    // No export is called between the changes: once routed, the output follows the input in the
    // model by itself.
    Model().SetIsolatedInput(1, true);
    EXPECT_TRUE(Model().IsolatedOutput(0));
    Model().SetIsolatedInput(1, false);
    EXPECT_FALSE(Model().IsolatedOutput(0));
    // A source of none removes the drive.
    EXPECT_EQ(imgSessionTriggerRoute2(session, kImgSignalNone, 0, kImgSignalIsoOut, 0), 0);
    EXPECT_EQ(imgSessionTriggerClear(session), 0);
}

// Follows one trigger from absent to configured to removed, reading it back each time.
TEST_F(Exports, AConfiguredTriggerReadsBack)
{
    uint32_t found = 7, number = 7, polarity = 7, timeout = 7;
    IMG_SIGNAL_TYPE type = 7;
    IMG_TIMEBASE timebase = 7;
    double delay = 7.0;
    EXPECT_EQ(imgSessionTriggerGet(session, TriggerAction::Buffer, &found, &type, &number, &polarity, &timeout, &delay,
                                   &timebase),
              0);
    // With no trigger, the call succeeds and still fills in defaults; only found tells the two
    // cases apart.
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(type, kImgSignalExternal);
    EXPECT_EQ(number + polarity, 0u);
    EXPECT_EQ(delay, 0.0);
    EXPECT_EQ(timebase, kImgTimebaseMilliseconds);
    EXPECT_EQ(timeout, 2000u) << "the session's own timeout";

    // Each value differs from the defaults read above, so a field that is not stored shows up.
    EXPECT_EQ(imgSessionTriggerConfigure3(session, kImgSignalIsoIn, 1, kImgPolarityInverted, 500, TriggerAction::Buffer,
                                          2.5, kImgTimebaseMilliseconds),
              0);
    EXPECT_EQ(imgSessionTriggerGet(session, TriggerAction::Buffer, &found, &type, &number, &polarity, &timeout, &delay,
                                   &timebase),
              0);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(type, kImgSignalIsoIn);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(polarity, uint32_t{kImgPolarityInverted});
    EXPECT_EQ(delay, 2.5);
    EXPECT_EQ(timeout, 500u);
    // Null pointers are skipped.
    EXPECT_EQ(imgSessionTriggerGet(session, TriggerAction::Buffer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
              0);

    // Action 0 removes the trigger of the line; the encoder takes no trigger.
    EXPECT_EQ(imgSessionTriggerConfigure2(session, kImgSignalIsoIn, 1, 0, 500, TriggerAction::None), 0);
    EXPECT_EQ(imgSessionTriggerGet(session, TriggerAction::Buffer, &found, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
              0);
    EXPECT_EQ(found, 0u);
    // Removing a trigger from the encoder is harmless and accepted; configuring one there is
    // refused.
    EXPECT_EQ(imgSessionTriggerConfigure3(session, kImgSignalEncoder, 0, 0, 0, TriggerAction::None, 0.0, 5), 0);
    EXPECT_EQ(imgSessionTriggerConfigure3(session, kImgSignalEncoder, 0, 0, 0, TriggerAction::Buffer, 0.0, 5),
              kErrBadSignalType);
    // This unit is area-scan, so a line trigger source is refused.
    EXPECT_EQ(imgSessionLineTrigSource2(session, kImgSignalExternal, 3, 0, 0), kErrNotLineScan);
}

TEST_F(Exports, AnUnknownSessionIsAskedOfTheOlderDriver)
{
    EXPECT_EQ(imgSessionTriggerDrive2(kUnknownSession, kImgSignalQlnk, 7, 0, 1), kErrBadSignalType);
    EXPECT_EQ(imgSessionTriggerDrive2(kUnknownSession, kImgSignalQlnk, 2, 0, 1), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionTriggerConfigure3(kUnknownSession, kImgSignalExternal, 0, 0, 0, 3, 1.0, 5),
              kErrTriggerDelayNotSupported);
    EXPECT_EQ(imgSessionTriggerRoute2(kUnknownSession, 0, 0, 0, 1), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionTriggerClear(kUnknownSession), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgEncoderResetPosition(kUnknownSession), kErrInvalidInterfaceOrSession);
    uint32_t pulse = 0;
    // Creating a pulse needs no session, so it succeeds here; only the start names one.
    ASSERT_EQ(imgPulseCreate2(2, 10, 10, kImgSignalStatus, 16, 0, kImgSignalIsoOut, 0, 0, 2, &pulse), 0);
    EXPECT_EQ(imgPulseStart(pulse, kUnknownSession), kErrInvalidInterfaceOrSession);
    // A failed start leaves the pulse in place, so the caller still has to dispose of it.
    EXPECT_EQ(imgPulseDispose(pulse), 0);

    // The host's variant disposes of the pulse it made when the start fails.
    pulse = 7;
    EXPECT_EQ(imgPulseStart_WB(kUnknownSession, 2, 10, 10, kImgSignalStatus, 16, 0, kImgSignalIsoOut, 0, 0, 2, &pulse),
              kErrInvalidInterfaceOrSession);
    // The caller's id is not written on failure, so it never names a pulse that is already gone.
    EXPECT_EQ(pulse, 7u);
    EXPECT_EQ(PulseList::Instance().Count(), 0u);
}

TEST_F(Exports, PulseArgumentsAreCheckedBeforeAnythingIsMade)
{
    uint32_t pulse = 0;
    EXPECT_EQ(imgPulseCreate2(2, 10, 10, 0, 0, 2, 3, 0, 0, 2, &pulse), kErrBadTriggerPolarity);
    EXPECT_EQ(imgPulseCreate2(2, 10, 10, 0, 0, 0, 3, 0, 2, 2, &pulse), kErrBadOutputPolarity);
    EXPECT_EQ(imgPulseCreate2(2, 10, 10, 0, 0, 0, 3, 0, 0, 2, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgPulseCreate(2, 10, 10, 0xFFFFFFFF, 0, 0, 0, 2, &pulse), kErrBadSignalType);
    EXPECT_EQ(imgPulseCreate(2, 10, 10, 0, 0, 9, 0, 2, &pulse), kErrBadTriggerLine);
    // None of the refused calls left a pulse behind in the list.
    EXPECT_EQ(PulseList::Instance().Count(), 0u);
    // Old trigger line 9 is the frame-start status signal, old line 0 external line 0.
    EXPECT_EQ(imgPulseCreate(2, 10, 10, 9, 0, 0, 0, 2, &pulse), 0);
    EXPECT_EQ(PulseList::Instance().Count(), 1u);
    EXPECT_EQ(imgPulseDispose(pulse), 0);
    EXPECT_EQ(imgPulseStop(0x1234), kErrPulseNotFound);

    uint32_t answer = 7;
    EXPECT_EQ(imgIsQLNKLine(13, &answer), 0);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(imgIsQLNKLine(2, &answer), 0);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(imgIsQLNKLine(9, &answer), kErrBadTriggerLine);
    EXPECT_EQ(imgIsQLNKLine(0xFFFFFFFF, &answer), kErrBadTriggerLine);
    EXPECT_EQ(imgIsQLNKLine(4, nullptr), kErrInvalidArgument);

    uint32_t delayTicks = 0, widthTicks = 0;
    IMG_TIMEBASE timebase = 0;
    // The delay must fit 32 bits. At 50 MHz, 100 s would need 5000000000 ticks, which is too many,
    // so the 100 kHz timebase is chosen: 100 s gives 10000000 ticks and 0.5 s gives 50000.
    EXPECT_EQ(imgPulseRate(100.0, 0.5, &delayTicks, &widthTicks, &timebase), 0);
    EXPECT_EQ(timebase, kImgTimebase100kHz);
    EXPECT_EQ(delayTicks, 10000000u);
    EXPECT_EQ(widthTicks, 50000u);
}

TEST_F(Exports, APulseStartedOnTheSessionTogglesItsOutput)
{
    uint32_t delay = 0, width = 0;
    IMG_TIMEBASE timebase = 0;
    // One millisecond each for delay and width, which is 50000 ticks at 50 MHz.
    ASSERT_EQ(imgPulseRate(0.001, 0.001, &delay, &width, &timebase), 0);
    uint32_t pulse = 0;
    ASSERT_EQ(imgPulseCreate2(timebase, delay, width, kImgSignalStatus, 16, kImgPolarityAsIs, kImgSignalIsoOut, 0,
                              kImgPolarityAsIs, 2, &pulse),
              0);
    ASSERT_EQ(imgPulseStart(pulse, session), 0);
    // The pulse lasts from tick 50000 to tick 100000. The first step stops at 51000, inside it,
    // and the second at 101000, just past its end.
    Model().Advance(51000);
    EXPECT_TRUE(Model().IsolatedOutput(0));
    Model().Advance(50000);
    EXPECT_FALSE(Model().IsolatedOutput(0));

    // Another pulse on the same output is refused and leaves the first one running.
    uint32_t second = 0;
    ASSERT_EQ(imgPulseCreate2(timebase, delay, width, kImgSignalStatus, 16, 0, kImgSignalIsoOut, 0, 0, 1, &second), 0);
    // The output belongs to the first pulse until that is stopped, whatever the second pulse's
    // mode.
    EXPECT_EQ(imgPulseStart(second, session), kErrTriggerLineInUse);
    EXPECT_EQ(imgPulseStop(pulse), 0);
    EXPECT_EQ(imgPulseDispose(pulse), 0);
    EXPECT_EQ(imgPulseStop(pulse), kErrPulseNotFound) << "a disposed pulse is gone";
    // The refused pulse was never started but still exists until it is disposed of.
    EXPECT_EQ(imgPulseDispose(second), 0);
}

TEST_F(Exports, TheEncoderPositionResetsAndFollowsTheModel)
{
    EXPECT_EQ(imgEncoderResetPosition(session), 0);
    EncoderManager* encoder = holder.board()->GetEncoderManager();
    ASSERT_NE(encoder, nullptr);
    int32_t status = 0;
    Model().MoveEncoder(250);
    // A manager without a user reads 0, so 250 shows that the encoder is in use by now although
    // this test reserves nothing itself.
    EXPECT_EQ(encoder->GetPosition(0, status), 250u);
    EXPECT_EQ(imgEncoderResetPosition(session), 0);
    EXPECT_EQ(encoder->GetPosition(0, status), 0u);
    encoder->SetDivideFactor(0, 0, status);
    EXPECT_EQ(status, kErrBadEncoderDivideFactor);
}

/// A line-scan session whose unit holds the pattern-generator settings that the line-trigger source writes.
class LineScanExports : public Exports
{
protected:
    // The old table function is saved before it is replaced, because Table calls it to get the
    // rows it extends.
    void ExtendUnitTable() override
    {
        boardTable = boardParts.defaultAcqUnitTable;
        boardParts.defaultAcqUnitTable = &Table;
    }
    // Reads the attribute from the unit itself, so the tests see what an export stored and not
    // merely its return value.
    uint32_t Read(uint32_t id)
    {
        int32_t status = 0;
        const uint32_t value = holder.GetAcqUnit()->GetAttributeValue<uint32_t>(id, status);
        EXPECT_EQ(status, 0);
        return value;
    }

private:
    static DefaultAttributeTable Table()
    {
        // Built once, at the first call, when boardTable is already set. The rows are static so
        // that they outlive the call that returns them.
        static const std::vector<DefaultAttributeEntry> rows = [] {
            std::vector<DefaultAttributeEntry> ours = {{kAttrScanType, Stored<uint32_t>(1)}};
            // A filler that no case writes: an attribute still holding 0x77 was not touched by the
            // export.
            for (uint32_t id : {kAttrPgGate, kAttrPgGatePolarity, kAttrLineTriggerSourceArgument, kAttrPgMode})
                ours.push_back({id, Stored<uint32_t>(0x77)});
            return boardtest::Overlay(boardTable(), std::move(ours));
        }();
        return rows;
    }
    // Static because Table is called through a plain function pointer and has no object to take it
    // from.
    static inline DefaultAttributeTable (*boardTable)() = nullptr;
};

// One call sets four attributes together: the gate, its polarity, the argument and the mode. A
// real gate goes with mode 3; no gate goes with mode 1.
TEST_F(LineScanExports, TheLineTriggerSourceWritesTheGateOfItsLine)
{
    struct Case
    {
        const char* what;
        IMG_SIGNAL_TYPE type;
        uint32_t number;
        uint32_t gate;
        uint32_t mode;
    };
    const Case cases[] = {
        {"isolated input 1", kImgSignalIsoIn, 1, 0x8F01, 3},
        {"the encoder", kImgSignalEncoder, 0, 0x8C01, 3},
        {"none runs free", SignalType::None, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The polarity goes as it is; the last argument too.
        ASSERT_EQ(imgSessionLineTrigSource2(session, c.type, c.number, 2, 0x1234), 0);
        EXPECT_EQ(Read(kAttrPgGate), c.gate);
        // Polarity 2 is passed on unchanged, not reduced to 0 or 1.
        EXPECT_EQ(Read(kAttrPgGatePolarity), 2u);
        EXPECT_EQ(Read(kAttrLineTriggerSourceArgument), 0x1234u);
        EXPECT_EQ(Read(kAttrPgMode), c.mode);
    }

    // A line that cannot gate, or that the board lacks, writes nothing.
    EXPECT_EQ(imgSessionLineTrigSource2(session, kImgSignalIsoOut, 0, 0, 5), kErrBadTriggerLine);
    EXPECT_EQ(imgSessionLineTrigSource2(session, kImgSignalIsoIn, 9, 0, 5), kErrBadTriggerLine);
    // Both refused calls carried 5, so the old 0x1234 shows that the line is checked before
    // anything is written.
    EXPECT_EQ(Read(kAttrLineTriggerSourceArgument), 0x1234u);
}

} // namespace
} // namespace trigtest
