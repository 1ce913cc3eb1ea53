// The actions that need an acquisition unit of the driver: serial commands over a scripted serial peer, and
// expressions that read the unit's camera attributes by name.
#include "tests/vexa/board/BoardFixture.h"
#include "tests/vexa/board/UnitWithoutHardware.h"
#include "tests/vexa/cameramodel/ModelUnit.h"

#include "vexa/source/User/Board/VEXABoardZavenna.h"
#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/CameraAttributes/PGExpression.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"
#include "vexa/source/User/CameraFile/ParseContext.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cammodel {
namespace {

using TestUnit = boardtest::UnitWithoutHardware;

/// The camera at the other end of the serial link: it records what it is sent and answers from a script.
struct SerialPeer
{
    // One entry per write, holding exactly the bytes that were sent.
    std::vector<std::string> received;
    std::string answer;
    // Zero lets a read deliver the answer; any other value is put into the status of the read
    // instead.
    int32_t readError = 0;
    int flushes = 0;
    // Gets one entry per read, so an empty vector proves that nothing was read.
    std::vector<bool> readsUntilTerminator;
};
// The serial hooks below capture nothing, so they reach the script of the running test through
// this pointer. It is valid from SetUp until the end of TearDown.
SerialPeer* peer = nullptr;

// Each test gets a board opened by interface type, a separate unit on that board, and serial hooks
// that talk to the script. The tests put actions into the unit's attribute list, call
// ConfigureBoard on the list, and then look at what the peer received.
class OnTheUnit : public boardtest::BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        boardParts.serialFlush = [](uint32_t, int32_t&) {
            ++peer->flushes;
            return true;
        };
        // The string is built from pointer and count, so checksum bytes and embedded zeros are
        // recorded as they were sent.
        boardParts.serialWrite = [](uint32_t, const char* source, uint32_t& count, uint32_t, int32_t&) {
            peer->received.emplace_back(source, count);
            return true;
        };
        boardParts.serialRead = [](uint32_t, char* destination, uint32_t& count, uint32_t, const KPString&,
                                   bool untilTerminator, int32_t& status) {
            // The mode is noted before the error check, so a failing read is recorded too.
            peer->readsUntilTerminator.push_back(untilTerminator);
            if (peer->readError != 0) {
                vexa::SetError(status, peer->readError);
                return true;
            }
            // The count comes in as the room at the destination and goes out as the number of
            // bytes delivered. Asked for 4 with the answer "ER\r", it becomes 3. The copy adds no
            // terminating zero.
            count = std::min<uint32_t>(count, static_cast<uint32_t>(peer->answer.size()));
            peer->answer.copy(destination, count);
            return true;
        };
        // Set before the board is opened, so that no hook can run while the pointer is still null.
        peer = &script;
        int32_t status = 0;
        holder = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 1, status);
        ASSERT_EQ(status, 0);
        // The board's own units keep the board's table; the test's unit gets the model's.
        boardParts.defaultAcqUnitTable = &ModelUnitTable;
        boardParts.createCameraAttributeList = [](VEXAAcqUnit& owner, int32_t& result) -> UnitCameraList* {
            return new CameraAttributeList(&owner, result);
        };
        unit = std::make_unique<TestUnit>(holder.board(), status);
        // Preinitializing builds the unit's attributes from the table.
        unit->ChangeExecutionState(ExecutionState::Preinitialized, status);
        ASSERT_EQ(status, 0);
        // The hook above creates a CameraAttributeList, the type this cast asks for. The tests
        // need that type to create attributes and to look up their action lists.
        attributes = dynamic_cast<CameraAttributeList*>(unit->GetCameraAttributeList());
        ASSERT_NE(attributes, nullptr);
    }
    // GoogleTest calls this even after a failed assertion in SetUp, so the unit may not exist yet.
    // The order matters: the unit leaves its state and is destroyed while its board is still
    // referenced, and the script stays reachable until both are gone.
    void TearDown() override
    {
        if (unit) {
            int32_t status = 0;
            unit->ChangeExecutionState(ExecutionState::Unpreinitialized, status);
        }
        unit.reset();
        holder = ScopedBoardReference();
        peer = nullptr;
        BoardTest::TearDown();
    }

    /// A serial action held by a numeric attribute whose raw current value is `current`.
    CameraActionSerial* SerialUnderNumeric(int32_t current)
    {
        // The numeric attribute is found again through its id because creating it returns only the
        // id. The returned action is already appended, and a test sets its command and checksum
        // afterwards through the pointer.
        int32_t status = 0;
        const uint32_t id = attributes->CreateNumericAttribute("Shutter", status);
        auto* numeric = dynamic_cast<CameraAttributeNumeric*>(attributes->FindActionListFromId(id));
        numeric->SetCurrent(current);
        auto* serial = new CameraActionSerial(unit.get());
        numeric->AppendAction(serial, status);
        EXPECT_EQ(status, 0);
        return serial;
    }

    SerialPeer script;
    ScopedBoardReference holder;
    std::unique_ptr<TestUnit> unit;
    CameraAttributeList* attributes = nullptr;
};

TEST_F(OnTheUnit, SendsTheValueWithItsChecksum)
{
    CameraActionSerial* serial = SerialUnderNumeric(250);
    int32_t status = 0;
    serial->SetCommand("G%d\\r", 5, status);
    serial->SetChecksum(1);
    attributes->ConfigureBoard(status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(script.received.size(), 1u);
    // The value 250 replaces %d, giving the five bytes of "G250" and a carriage return, followed
    // by two checksum bytes.
    EXPECT_EQ(script.received[0], std::string("\x47\x32\x35\x30\x0D\xFB\xA6", 7));
    EXPECT_EQ(script.flushes, 1);
    // No response was set for the action, so nothing is read back after the write.
    EXPECT_TRUE(script.readsUntilTerminator.empty());

    script.received.clear();
    // The same action is given a new command. This one has no %d, so the value 250 does not
    // appear, and with the checksum setting 2 nothing is added to the three characters.
    serial->SetCommand("abc", 3, status);
    serial->SetChecksum(2);
    attributes->ConfigureBoard(status);
    EXPECT_EQ(script.received, std::vector<std::string>{"abc"});
}

TEST_F(OnTheUnit, SendsNothingForAFormatThatIsNotAllowed)
{
    CameraActionSerial* serial = SerialUnderNumeric(1);
    int32_t status = 0;
    // A numeric owner has its value formatted into the command, so the conversions in the text
    // matter. With %s and %n the command is refused as a format error, and the peer receives
    // nothing at all, not even the plain "GET ".
    serial->SetCommand("GET %s%n", 8, status);
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, kErrFileFormat);
    EXPECT_TRUE(script.received.empty());
}

TEST_F(OnTheUnit, AListValuedOwnerSendsThePercentSignAsItIs)
{
    int32_t status = 0;
    const uint32_t id = attributes->CreateStringAttribute("Mode", status);
    auto* mode = dynamic_cast<CameraAttributeString*>(attributes->FindActionListFromId(id));
    auto* serial = new CameraActionSerial(unit.get());
    // The same %d that a numeric owner replaces goes out as three literal characters here, since
    // the owner is a string attribute.
    serial->SetCommand("M%d", 3, status);
    mode->AppendAction(serial, status);
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.received, std::vector<std::string>{"M%d"});
}

TEST_F(OnTheUnit, AWrongAnswerLeavesItsAccountWithTheUnit)
{
    CameraActionSerial* serial = SerialUnderNumeric(0);
    int32_t status = 0;
    serial->SetCommand("GA?\\r", 5, status);
    serial->SetResponse("OK\\r", 4, status);
    // The peer answers with a real carriage return, while the expected text was given as an
    // escape. The account below shows both in escaped form, so the actual answer reads ER\r with a
    // visible backslash.
    script.answer = "ER\r";
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, kErrSerialResponse);
    EXPECT_STREQ(unit->GetSerialErrorText().c_str(), "Command Sent: GA?\\r\n"
                                                     "Expected Response: OK\\r\n"
                                                     "Actual Response: ER\\r");
    // There was exactly one read, and it did not ask to stop at a terminator.
    EXPECT_EQ(script.readsUntilTerminator, std::vector<bool>{false});

    // A matching answer keeps the account of the last mismatch; a failed read reports its own error.
    script.answer = "OK\r";
    // Cleared so that the second run starts without the error of the first and its result can be
    // told apart.
    status = 0;
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(unit->GetSerialErrorText().length(), 0u);
    // The answer still matches, so the error seen after the next run can only come from the read
    // itself.
    script.readError = kErrSerialTimeout;
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, kErrSerialTimeout);
}

TEST_F(OnTheUnit, ADisabledLinkSendsNothing)
{
    CameraActionSerial* serial = SerialUnderNumeric(0);
    int32_t status = 0;
    serial->SetCommand("X", 1, status);
    // The attribute starts at 0 in the model's table. Setting it to 1 makes the action skip its
    // command without reporting an error.
    unit->SetAttributeValue<uint32_t>(kAttrSerialDisabled, 1, status);
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(script.received.empty());
}

TEST_F(OnTheUnit, ExpressionsReadNumericAttributesByName)
{
    int32_t status = 0;
    const uint32_t id = attributes->CreateNumericAttribute("Divisor", status);
    auto* divisor = dynamic_cast<CameraAttributeNumeric*>(attributes->FindActionListFromId(id));
    // Created only so that the loop at the end can name an attribute that exists but is not
    // numeric.
    attributes->CreateStringAttribute("Mode", status);
    PGExpressionList list(unit.get(), status);
    // Terms are applied in the order they are added: 10 is added first, then the result is divided
    // by the attribute. The leading Add is not printed.
    list.AddNumericExpression(PGOperation::Add, 10, status);
    list.AddStringExpression(PGOperation::Divide, "Divisor", status);
    EXPECT_EQ(Printed([&](FILE* f) { list.Print(f); }), "10 / (Divisor)");
    // Divisor has no value set yet and reads as 0, so the evaluation reports a division by zero
    // and returns 0. The name is looked up at evaluation, which is why the same list gives a
    // result once the value changes.
    EXPECT_EQ(list.GetValue(status), 0u);
    EXPECT_EQ(status, kErrDivideByZero);
    divisor->SetCurrent(3);
    status = 0;
    // The division is a whole-number one: 10 / 3 gives 3.
    EXPECT_EQ(list.GetValue(status), 3u);
    EXPECT_EQ(status, 0);

    // An attribute that does not exist and one that holds a string give the same error. The status
    // is cleared after each name because the next list is constructed with it.
    for (const char* name : {"Missing", "Mode"}) {
        PGExpressionList byName(unit.get(), status);
        byName.AddStringExpression(PGOperation::Add, name, status);
        byName.GetValue(status);
        EXPECT_EQ(status, kErrCameraAttributeNotFound) << name;
        status = 0;
    }
}

TEST_F(OnTheUnit, ACameraFilesAttributesBecomeTheUnitsAndSendTheirCommands)
{
    const std::string text = "CameraFile (6.00) {\n"
                             "   Attribute (Shutter) {\n"
                             "      Value (Integer) {\n"
                             "         Min (0) Max (1000) Current (250)\n"
                             "         Display { Multiplier (1) Offset (0) }\n"
                             "         Action (Serial) { Command (G%d\\r) Checksum (1) }\n"
                             "      }\n"
                             "   }\n"
                             "}\n";
    int32_t status = 0;
    auto owned = std::make_unique<CameraFileModel>(nullptr, status);
    // The reference is taken before the pointer is moved into the context. The model is used
    // through it to the end of the test, so the context has to live that long.
    CameraFileModel& model = *owned;
    ParseContext context(status, 6.0, std::move(owned));
    // The stream reads straight from the string's memory, so the string must outlive it. Mode "r"
    // never writes, which makes the const_cast harmless.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_EQ(context.Parse(file, false), 0) << context.GetErrorText();
    std::fclose(file);

    model.CopyToUnit(*unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(attributes->GetNumRoots(), 1u);
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, 0);
    // Value, format and checksum setting match those of the first test, so the bytes are the same.
    EXPECT_EQ(script.received, std::vector<std::string>{std::string("\x47\x32\x35\x30\x0D\xFB\xA6", 7)});

    // A changed value is what the next configuration sends, and the file model keeps its own.
    uint32_t root = 0;
    // Room for one id is enough because the list was just shown to have one root.
    attributes->GetRootIds(&root, status);
    auto* shutter = dynamic_cast<CameraAttributeNumeric*>(attributes->FindActionListFromId(root));
    ASSERT_NE(shutter, nullptr);
    // With multiplier 1 and offset 0 the displayed value 9 is also the raw value that the command
    // prints.
    EXPECT_TRUE(shutter->SetCurrentFromDisplay(status, 9));
    attributes->ConfigureBoard(status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(script.received.size(), 2u);
    EXPECT_EQ(script.received[1].substr(0, 3), "G9\r");
    // Copying to the unit gave it attributes of its own: the unit now holds 9 while the model
    // still holds 250.
    EXPECT_EQ(model.Attributes().GetAttributeNumericRaw("Shutter", status), 250u);
}

TEST_F(OnTheUnit, ADescriptionTakesTheUnitsTriggersInListOrder)
{
    int32_t status = 0;
    // The buffer trigger is set up before the start trigger, so the comparison would fail if the
    // description sorted its triggers by action or pin.
    unit->ConfigureTriggerTimed(TriggerPinType::ExternalTrigger, 2, TriggerAction::Buffer, 1, 0.0, 5, status);
    unit->ConfigureTriggerTimed(TriggerPinType::Software, 0, TriggerAction::StartOfAcquisition, 0, 3.0, 5, status);
    ASSERT_EQ(status, 0);
    InterfaceInfo info;
    ReadInterfaceInfo(info, *unit, status);
    const std::vector<InterfaceTriggerRecord> expected = {
        {TriggerPinType::ExternalTrigger, 2, TriggerAction::Buffer, 1, 0.0, 5},
        {TriggerPinType::Software, 0, TriggerAction::StartOfAcquisition, 0, 3.0, 5},
    };
    EXPECT_EQ(info.GetTriggers(), expected);
}

TEST_F(OnTheUnit, WhatAKindOfCameraFileDoesNotOfferIsRefusedAndAnErrorHeldStays)
{
    int32_t status = 0;
    OldStyleCameraFile old("/c/old.txt", status);
    NewStyleCameraFile brace("/c/new.vcf", status);
    ASSERT_EQ(status, 0);
    // Each row wraps one call behind the same signature, so a single loop can run it with two
    // different statuses.
    const struct
    {
        const char* what;
        std::function<void(int32_t&)> call;
    } refused[] = {
        {"old AddInterface", [&](int32_t& s) { old.AddInterface(*unit, s); }},
        {"old RemoveInterface", [&](int32_t& s) { old.RemoveInterface(*unit, s); }},
        {"old GetErrorText", [&](int32_t& s) { old.GetErrorText(nullptr, nullptr, s); }},
        {"old LoadFromDisk without a unit", [&](int32_t& s) { old.LoadFromDisk(false, s); }},
        {"new GetErrorText", [&](int32_t& s) { brace.GetErrorText(nullptr, nullptr, s); }},
    };
    // Two rules are checked per row. A clean status receives kErrNotSupported, and a status that
    // already holds an error keeps it, so the first failure is the one a caller sees.
    for (const auto& row : refused) {
        int32_t fresh = 0;
        row.call(fresh);
        EXPECT_EQ(fresh, kErrNotSupported) << row.what;
        int32_t held = kErrFileOpen;
        row.call(held);
        EXPECT_EQ(held, kErrFileOpen) << row.what;
    }
}

} // namespace
} // namespace cammodel
