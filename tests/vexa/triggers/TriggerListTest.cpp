/*
 * Checks the list of acquisition triggers that a unit keeps: which triggers a new one displaces,
 * how the pattern generator gate follows the list, and how configuring the board claims and
 * releases destinations on the trigger map. The fixture builds a unit with external, Qlnk and
 * isolated input lines and then a list around a prototype trigger; a test that rebuilds the unit
 * has to build a new list too. Order is read back from the kernel records, and claims from the
 * map's count of destinations in use.
 */
#include "TriggerFixture.h"

#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"

namespace trigtest {
namespace {

using Pin = TriggerPinType::Enum;
using Action = TriggerAction::Enum;

struct Line
{
    uint32_t type;
    uint32_t number;
    uint32_t action;
};

class TriggerLists : public OnTheBoard
{
protected:
    // The prototype decides which trigger class the list works with. The Zavenna one is needed
    // where validation has to refuse StartOfAcquisition.
    void NewList(bool zavenna = false)
    {
        list.reset();
        int32_t status = 0;
        AcquisitionTrigger* prototype =
            zavenna ? static_cast<AcquisitionTrigger*>(new AcquisitionTriggerZavenna(unit.get()))
                    : new AcquisitionTriggerThirdGen(unit.get());
        list = std::make_unique<AcquisitionTriggerList>(unit.get(), prototype, status);
        ASSERT_EQ(status, 0);
    }
    void SetUp() override
    {
        OnTheBoard::SetUp();
        // Replaces the unit made by the base SetUp, so it must come before the list, which keeps
        // to the unit it is given. Valid numbers are now 0 to 8 for external lines, 0 to 6 for
        // Qlnk and 0 to 2 for isolated inputs.
        Make(Lines{.external = 9, .qlnk = 7, .isoInputs = 3});
        NewList();
    }
    void TearDown() override
    {
        // The list was built on the unit's pointer, so it goes before the base fixture destroys
        // the unit.
        list.reset();
        OnTheBoard::TearDown();
    }

    // Each call starts from a status of 0, so a refused trigger does not block the next one, and
    // the outcome comes back as the result.
    int32_t Set(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity = 1)
    {
        int32_t status = 0;
        list->SetTrigger(type, number, action, polarity, TriggerDelayUnits::Milliseconds, 0.0, status);
        return status;
    }

    /// The triggers in list order, as the kernel records show them.
    std::vector<Line> Triggers()
    {
        const uint32_t count = list->Count();
        tMemBlockReferenceTemplate<TriggerConfiguration> block;
        tStatus own = 0;
        // One byte more than the records need, so that an empty list still asks for a block that
        // is not empty.
        block.allocate(count * sizeof(TriggerConfiguration) + 1, &own);
        AcquisitionData data;
        data.triggers = block;
        int32_t status = 0;
        list->GetAcquisitionData(data, status);
        EXPECT_EQ(status, 0);
        std::vector<Line> lines;
        for (uint32_t i = 0; i < count; ++i) {
            const TriggerConfiguration& record = block.getPointer(&own)[i];
            lines.push_back({record.type, record.number, record.action});
        }
        // The records have been copied into lines by now; the pointer into the block is no good
        // after this.
        block.free(&own);
        return lines;
    }

    std::unique_ptr<AcquisitionTriggerList> list;
};

bool operator==(const Line& a, const Line& b)
{
    return a.type == b.type && a.number == b.number && a.action == b.action;
}

// GoogleTest finds this through the argument's type and prints a mismatch as {type, number,
// action} instead of raw bytes.
void PrintTo(const Line& line, std::ostream* out)
{
    *out << "{" << line.type << ", " << line.number << ", " << line.action << "}";
}

TEST_F(TriggerLists, ATriggerReplacesEveryTriggerOfItsActionOrItsLine)
{
    struct Case
    {
        const char* what;
        std::vector<Line> before;
        Line added;
        std::vector<Line> after;
    };
    const Case cases[] = {
        {"the same action",
         {{Pin::ExternalTrigger, 0, Action::Buffer}},
         {Pin::ExternalTrigger, 1, Action::Buffer},
         {{Pin::ExternalTrigger, 1, Action::Buffer}}},
        {"the same line",
         {{Pin::ExternalTrigger, 0, Action::StartOfAcquisition}},
         {Pin::ExternalTrigger, 0, Action::Buffer},
         {{Pin::ExternalTrigger, 0, Action::Buffer}}},
        {"only the one it collides with",
         {{Pin::ExternalTrigger, 0, Action::StartOfAcquisition}, {Pin::ExternalTrigger, 1, Action::Buffer}},
         {Pin::ExternalTrigger, 1, Action::EndOfAcquisition},
         {{Pin::ExternalTrigger, 0, Action::StartOfAcquisition}, {Pin::ExternalTrigger, 1, Action::EndOfAcquisition}}},
        // One shares the line and another the action: both go, or two triggers would carry one action.
        {"one on the line and another of the action",
         {{Pin::ExternalTrigger, 0, Action::StartOfAcquisition},
          {Pin::Qlnk, 2, Action::Buffer},
          {Pin::IsoInput, 1, Action::BufferList}},
         {Pin::ExternalTrigger, 0, Action::Buffer},
         {{Pin::IsoInput, 1, Action::BufferList}, {Pin::ExternalTrigger, 0, Action::Buffer}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewList();
        for (const Line& line : c.before)
            ASSERT_EQ(Set(line.type, line.number, line.action), 0);
        EXPECT_EQ(Set(c.added.type, c.added.number, c.added.action), 0);
        EXPECT_EQ(Triggers(), c.after);
    }

    // GetTrigger answers for the trigger that is left.
    uint32_t type = 0, number = 0, polarity = 7, units = 0;
    double delay = -1;
    ASSERT_TRUE(list->GetTrigger(Action::Buffer, &type, &number, &polarity, &delay, &units));
    EXPECT_EQ(type, Pin::ExternalTrigger);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(polarity, 1u);
}

TEST_F(TriggerLists, AskingForAnActionNoTriggerHasChangesNothing)
{
    ASSERT_EQ(Set(Pin::ExternalTrigger, 0, Action::StartOfAcquisition, 0), 0);
    uint32_t type = 11, number = 12, polarity = 13, units = 14;
    double delay = 15.0;
    EXPECT_FALSE(list->GetTrigger(Action::Buffer, &type, &number, &polarity, &delay, &units));
    EXPECT_EQ(type + number + polarity + units, 11u + 12 + 13 + 14);
    EXPECT_EQ(delay, 15.0);
    EXPECT_FALSE(list->HasAction(Action::Buffer));
    EXPECT_TRUE(list->HasAction(Action::StartOfAcquisition));
    // The polarity variable still holds 13 here, so a 0 afterwards can only come from the trigger,
    // which was set with polarity 0.
    ASSERT_TRUE(list->FindByAction(Action::StartOfAcquisition, &type, &number, &polarity));
    EXPECT_EQ(polarity, 0u);
}

TEST_F(TriggerLists, AnActionOutsideOneToFourIsRefused)
{
    // The nearest values on either side of the valid range. The refusal must also leave the list
    // empty.
    for (uint32_t action : {0u, 5u}) {
        EXPECT_EQ(Set(Pin::ExternalTrigger, 0, action), kErrTriggerConflict);
        EXPECT_EQ(list->Count(), 0u);
    }
}

TEST_F(TriggerLists, ThePatternGeneratorGateFollowsTheTriggersWhenCaptureFollowsIt)
{
    // The gate starts at 0x1234, which belongs to no line, so a change shows that the trigger
    // wrote it. Qlnk 2 should give 0x8E00 + 2 = 0x8E02.
    Make(Lines{.external = 9, .qlnk = 7, .isoInputs = 3}, 4, 7,
         {{kAttrCaptureFollowsPg, Stored<uint32_t>(1)}, {kAttrPgGate, Stored<uint32_t>(0x1234)}});
    NewList();
    EXPECT_EQ(Set(Pin::Qlnk, 2, Action::Buffer, 0), 0);
    EXPECT_EQ(unit->Get<uint32_t>(kAttrPgGate), 0x8E02u);
    // Trigger polarity 0 is stored as gate polarity 1, so the attribute is not a plain copy of the
    // argument.
    EXPECT_EQ(unit->Get<uint32_t>(kAttrPgGatePolarity), 1u);

    // A line without a gate is refused before the trigger is added.
    EXPECT_EQ(Set(Pin::Software, 0, Action::Buffer), kErrBadTriggerLine);
    // The software trigger asked for the same action as the Qlnk one and would have displaced it.
    // That the Qlnk trigger is still there shows that the gate is checked before the list is
    // changed.
    EXPECT_EQ(Triggers(), (std::vector<Line>{{Pin::Qlnk, 2, Action::Buffer}}));

    list->RemoveTrigger(Pin::Qlnk, 2);
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_EQ(unit->Get<uint32_t>(kAttrPgGate), PGLineList::kNoGate);
    EXPECT_EQ(unit->Get<uint32_t>(kAttrPgGatePolarity), 0u);

    // An empty list resets the gate again.
    unit->Set<uint32_t>(kAttrPgGate, 0x8D01);
    list->RemoveTrigger(Pin::ExternalTrigger, 0);
    EXPECT_EQ(unit->Get<uint32_t>(kAttrPgGate), PGLineList::kNoGate);
}

TEST_F(TriggerLists, ALineScanUnitKeepsItsGate)
{
    Make(Lines{.external = 9}, 4, 7,
         {{kAttrCaptureFollowsPg, Stored<uint32_t>(1)},
          {kAttrScanType, Stored<uint32_t>(1)},
          {kAttrPgGate, Stored<uint32_t>(0x1234)}});
    NewList();
    EXPECT_EQ(Set(Pin::ExternalTrigger, 3, Action::Buffer), 0);
    list->Clear();
    EXPECT_EQ(unit->Get<uint32_t>(kAttrPgGate), 0x1234u);
}

// A gate code is a base for the line type plus the line number: 0x8D00 for external lines, 0x8E00
// for Qlnk and 0x8F00 for isolated inputs. The first number past each range, 9, 7 and 3, gives 0
// and an error, and so do the types that have no gate.
TEST_F(TriggerLists, GateCodesOfEveryLine)
{
    struct Case
    {
        Pin type;
        uint32_t number;
        uint32_t gate;
        int32_t status;
    };
    const Case cases[] = {
        {Pin::ExternalTrigger, 0, 0x8D00, 0},
        {Pin::ExternalTrigger, 8, 0x8D08, 0},
        {Pin::ExternalTrigger, 9, 0, kErrBadTriggerLine},
        {Pin::Qlnk, 6, 0x8E06, 0},
        {Pin::Qlnk, 7, 0, kErrBadTriggerLine},
        {Pin::IsoInput, 2, 0x8F02, 0},
        {Pin::IsoInput, 3, 0, kErrBadTriggerLine},
        {Pin::IsoOutput, 0, 0, kErrBadTriggerLine},
        {Pin::Software, 0, 0, kErrBadTriggerLine},
    };
    for (const Case& c : cases) {
        int32_t status = 0;
        EXPECT_EQ(PGLineList::ConvertTrigTypeAndNumToPGGateEnum(c.type, c.number, status), c.gate);
        EXPECT_EQ(status, c.status) << c.type << " " << c.number;
    }
}

TEST_F(TriggerLists, AFailedConfigurationUnconfiguresTheTriggersBeforeTheFailingOne)
{
    // The map may already hold claims of its own, so the test compares against this count instead
    // of zero.
    const uint32_t idle = Map().CountDestsInUse();
    ASSERT_EQ(Set(Pin::IsoInput, 0, Action::StartOfAcquisition), 0);
    ASSERT_EQ(Set(Pin::IsoInput, 1, Action::BufferList), 0);
    ASSERT_EQ(Set(Pin::IsoInput, 2, Action::EndOfAcquisition), 0);

    // Another owner holds the third trigger's output.
    int32_t status = 0;
    Kernel::ThirdGenDriveTrigger(handle, 0, Pin::SpecialOut, 2, true, ThirdGenTriggerSourceType::Timing, 0, false,
                                 false, 0, status);
    ASSERT_EQ(status, 0);

    // Triggers are configured in list order, so two have succeeded when the third meets the taken
    // output. Both must be given back, which leaves the idle count plus the other owner's single
    // claim.
    list->ConfigureBoardAll(handle, status);
    EXPECT_EQ(status, kErrTriggerLineInUse);
    status = 0;
    EXPECT_FALSE(InUse(Pin::SpecialOut, 0));
    EXPECT_FALSE(InUse(Pin::SpecialOut, 1));
    EXPECT_TRUE(InUse(Pin::SpecialOut, 2)) << "the other owner keeps its output";
    EXPECT_EQ(Map().CountDestsInUse(), idle + 1);
}

TEST_F(TriggerLists, TheUnitsLadderValidatesConfiguresAndUndoesInReverse)
{
    NewList(true);
    const uint32_t idle = Map().CountDestsInUse();
    ASSERT_EQ(Set(Pin::IsoInput, 1, Action::Buffer, 0), 0);
    int32_t status = 0;
    list->ValidateAll(status);
    list->ConfigureBoardAll(handle, status);
    ASSERT_EQ(status, 0);
    // One configured trigger accounts for one destination, and the undo below must return the
    // count to idle.
    EXPECT_EQ(Map().CountDestsInUse(), idle + 1);
    list->UnconfigureBoardAll(handle, status);
    list->UnvalidateAll(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Map().CountDestsInUse(), idle);

    // A Zavenna unit refuses a StartOfAcquisition trigger and unvalidates the one before it.
    ASSERT_EQ(Set(Pin::IsoInput, 0, Action::StartOfAcquisition), 0);
    // The StartOfAcquisition trigger shares neither line nor action with the Buffer trigger, so
    // both are in the list and the Buffer one is validated first.
    list->ValidateAll(status);
    EXPECT_EQ(status, kErrTriggerConflict);
}

TEST_F(TriggerLists, ReplacingAConfiguredTriggerReleasesItsRoute)
{
    NewList(true);
    const uint32_t idle = Map().CountDestsInUse();
    ASSERT_EQ(Set(Pin::IsoInput, 1, Action::Buffer), 0);
    int32_t status = 0;
    list->ConfigureBoardAll(handle, status);
    ASSERT_EQ(Map().CountDestsInUse(), idle + 1);
    // Same action on another line, so the configured trigger is displaced. Its destination must be
    // free at once, without a call to UnconfigureBoardAll, or configuring the replacement would
    // find the output taken.
    ASSERT_EQ(Set(Pin::IsoInput, 0, Action::Buffer), 0);
    EXPECT_EQ(Map().CountDestsInUse(), idle);
    list->ConfigureBoardAll(handle, status);
    EXPECT_EQ(status, 0) << "the new trigger finds its output free";
}

// Needs neither driver nor board. The constructor reports through the status, and the list must
// still answer Count after it failed.
TEST(TriggerListPrototype, AListWithoutAPrototypeReportsNoMemory)
{
    int32_t status = 0;
    AcquisitionTriggerList list(nullptr, nullptr, status);
    EXPECT_EQ(status, kErrOutOfMemory);
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace
} // namespace trigtest
