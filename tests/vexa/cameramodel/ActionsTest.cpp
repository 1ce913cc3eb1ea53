// The clock, pattern-generator and serial actions and the pattern-generator expressions: what they print, and what
// they write to a unit.
#include "tests/vexa/cameramodel/ModelUnit.h"

#include "vexa/source/User/CameraAttributes/CameraActionClock.h"
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/PGExpression.h"
#include "vexa/source/User/CameraAttributes/SerialCommand.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <memory>

namespace cammodel {
namespace {

// Each test gets a new unit and a status of 0, so values written to the unit by one test cannot be
// seen in another.
class Actions : public ::testing::Test
{
protected:
    ModelUnit unit;
    int32_t status = 0;
};

TEST_F(Actions, AClockPrintsItsFrequencyOrItsBinding)
{
    CameraActionClock fixed(&unit);
    fixed.SetFreq(50000000.0);
    // Each print level indents by three spaces, and the frequency is written with six decimals.
    EXPECT_EQ(Printed([&](FILE* f) { fixed.Print(f, 1); }),
              "   Action (Clock) {\n      Frequency (50000000.000000)\n   }\n");
    fixed.Initialize(status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(unit.Number(kAttrInternalClockFrequency), 50e6);

    // Binding needs a numeric attribute as owner.
    fixed.UseBoundAttribute(true, status);
    // This clock belongs to no attribute, so the request is refused and the flag stays off.
    EXPECT_EQ(status, kErrFileFormat);
    EXPECT_FALSE(fixed.GetUseBoundAttribute());

    int32_t own = 0;
    CameraAttributeNumeric rate(&unit, "Rate", own);
    rate.SetMultiplier(0.5);
    rate.SetCurrent(-1);
    auto* bound = new CameraActionClock(&unit);
    // Appending comes before binding because it makes the rate attribute the clock's owner; in the
    // other order the binding would be refused as above.
    rate.AppendAction(bound, own);
    bound->UseBoundAttribute(true, own);
    ASSERT_EQ(own, 0);
    EXPECT_EQ(Printed([&](FILE* f) { bound->Print(f, 0); }), "Action (Clock) {\n   ValueFrequency\n}\n");
    rate.Initialize(own);
    // Unformatted binding passes on the raw value without the multiplier, which would give -0.5.
    // It is read as signed, so -1 does not turn into 4294967295.
    EXPECT_DOUBLE_EQ(unit.Number(kAttrInternalClockFrequency), -1.0);
    bound->UseFormattedValue(true);
    EXPECT_EQ(Printed([&](FILE* f) { bound->Print(f, 0); }), "Action (Clock) {\n   FloatValueFrequency\n}\n");
    rate.SetCurrent(7);
    rate.Initialize(own);
    EXPECT_EQ(own, 0);
    // With the formatted value the multiplier applies: 7 * 0.5 = 3.5.
    EXPECT_DOUBLE_EQ(unit.Number(kAttrInternalClockFrequency), 3.5);
}

TEST_F(Actions, AClockOnABoardWithoutOneReportsTheCatchAll)
{
    // Emptying the board's map leaves the clock no frequency attribute to write to.
    unit.boardMap.Clear();
    CameraActionClock clock(&unit);
    clock.Initialize(status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
}

TEST_F(Actions, ExpressionsRunLeftToRightAndWrap)
{
    PGExpressionList empty(&unit, status);
    EXPECT_EQ(empty.GetValue(status), 0u);
    EXPECT_EQ(Printed([&](FILE* f) { empty.Print(f); }), "");

    // Evaluation starts at 0 and applies one node after another in 32-bit unsigned arithmetic, so
    // 0 - 5 wraps to 0xFFFFFFFB and 4294967295 + 2 to 1. Division drops the remainder: 7 / 2 is 3.
    // The text leaves out the starting 0 only when the first operation is an addition.
    const struct
    {
        std::vector<std::pair<uint32_t, uint32_t>> nodes;
        uint32_t value;
        const char* text;
    } rows[] = {
        {{{PGOperation::Subtract, 5}}, 0xFFFFFFFB, "0 - 5"},
        {{{PGOperation::Add, 7}}, 7, "7"},
        {{{PGOperation::Add, 10}, {PGOperation::Multiply, 2}, {PGOperation::Add, 3}}, 23, "10 * 2 + 3"},
        {{{PGOperation::Multiply, 9}, {PGOperation::Add, 4}}, 4, "0 * 9 + 4"},
        {{{PGOperation::Add, 0xFFFFFFFF}, {PGOperation::Add, 2}}, 1, "4294967295 + 2"},
        {{{PGOperation::Add, 7}, {PGOperation::Divide, 2}}, 3, "7 / 2"},
    };
    for (const auto& row : rows) {
        PGExpressionList list(&unit, status);
        for (const auto& [operation, constant] : row.nodes)
            list.AddNumericExpression(operation, constant, status);
        EXPECT_EQ(list.GetValue(status), row.value) << row.text;
        EXPECT_EQ(Printed([&](FILE* f) { list.Print(f); }), row.text);
    }
    EXPECT_EQ(status, 0);

    PGExpressionList divide(&unit, status);
    divide.AddNumericExpression(PGOperation::Add, 10, status);
    divide.AddNumericExpression(PGOperation::Divide, 0, status);
    // Dividing by zero yields 0 along with the error, so the result alone cannot tell it from a
    // true 0.
    EXPECT_EQ(divide.GetValue(status), 0u);
    EXPECT_EQ(status, kErrDivideByZero);
}

TEST_F(Actions, ExpressionNodesAnswerTheEditingQueries)
{
    PGExpressionList list(&unit, status);
    list.AddNumericExpression(PGOperation::Add, 7, status);
    list.AddStringExpression(PGOperation::Subtract, "Off)set", status);
    // Operation code 4 is not accepted, and the refused node is not kept: the count stays at 2.
    list.AddNumericExpression(4, 1, status);
    EXPECT_EQ(status, kErrOutOfMemory);
    EXPECT_EQ(list.GetNumOperations(), 2u);
    status = 0;
    // An attribute name is printed in parentheses, so a closing parenthesis inside it is escaped
    // to keep it from ending the name early.
    EXPECT_EQ(Printed([&](FILE* f) { list.Print(f); }), "7 - (Off\\)set)");

    // Filled with values no answer would give, so that the checks show the query really wrote to
    // them.
    uint32_t operation = 99, length = 99;
    char name[16] = "x";
    // Node 0 holds a number. Asking it for a name is no error: the length becomes 0 and the buffer
    // an empty string.
    list.GetStringOperation(0, operation, length, name, status);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(name, "");
    // A null buffer asks for the length only. It counts the 7 characters of "Off)set" without the
    // terminator, so a buffer needs one byte more.
    list.GetStringOperation(1, operation, length, nullptr, status);
    EXPECT_EQ(length, 7u);
    list.GetStringOperation(1, operation, length, name, status);
    EXPECT_STREQ(name, "Off)set");
    EXPECT_EQ(operation, PGOperation::Subtract);
    EXPECT_EQ(list.GetType(1, status), PGOperand::AttributeName);

    uint32_t value = 55;
    operation = 55;
    // The list has nodes 0 and 1. An index past the end leaves both outputs and the status
    // untouched, so a caller cannot learn of it from the status.
    list.GetNumericOperation(2, operation, value, status);
    EXPECT_EQ(value, 55u);
    EXPECT_EQ(operation, 55u);
    EXPECT_EQ(status, 0);
    // A unit without a camera file names no attribute.
    list.GetNumericOperation(1, operation, value, status);
    EXPECT_EQ(status, kErrCameraAttributeNotFound);

    // The assignment clears the error left by the last query and passes the same variable on as
    // the clone's status.
    std::unique_ptr<PGExpressionList> copy(list.Clone(&unit, status = 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetId(), list.GetId());
    EXPECT_EQ(Printed([&](FILE* f) { copy->Print(f); }), "7 - (Off\\)set)");
}

TEST_F(Actions, APatternGeneratorPrintsTheLinesItUses)
{
    CameraActionPG pg(&unit, status);
    // The reader makes no action of an empty body: an empty line keeps it.
    EXPECT_EQ(Printed([&](FILE* f) { pg.Print(f, 0); }), "Action (PG) {\n   Line (0) {\n   }\n}\n");

    pg.SetIdleState(1, PGLineState::High, status);
    // Each expression is one entry of the line's waveform, and the returned id is what finds it
    // again to add its terms. The two made here print as "100, 5" in order of creation.
    const uint32_t first = pg.CreateExpression(3, status);
    pg.FindExpressionListFromId(3, first, status)->AddNumericExpression(PGOperation::Add, 100, status);
    const uint32_t second = pg.CreateExpression(3, status);
    pg.FindExpressionListFromId(3, second, status)->AddNumericExpression(PGOperation::Add, 5, status);
    pg.SetInitialState(3, PGLineState::High, status);
    pg.SetSource(0);
    pg.SetPulseMode(0x1F);
    pg.SetMinWaveformTicks(64);
    // The printed text keeps only yes or no, so the 3 comes out as "Yes".
    pg.SetCaptureFollowsPG(3);
    pg.SetMode(2);
    ASSERT_EQ(status, 0);
    // Source 0 has no code the reader knows, so it is left out; mode, gate and polarity live in memory only.
    EXPECT_EQ(Printed([&](FILE* f) { pg.Print(f, 1); }), "   Action (PG) {\n"
                                                         "      Line (1) {\n"
                                                         "         Start (Low)\n"
                                                         "         Idle (High)\n"
                                                         "      }\n"
                                                         "      Line (3) {\n"
                                                         "         Start (High)\n"
                                                         "         100, 5\n"
                                                         "      }\n"
                                                         "      PulseMode (0x1F)\n"
                                                         "      RepeatSource (Fixed, 64)\n"
                                                         "      CaptureFollowsPG (Yes)\n"
                                                         "   }\n");
    // Sources 1 to 3 each print a clock code of their own, in contrast to source 0 above, which
    // prints no clock line.
    const struct
    {
        uint32_t source;
        const char* line;
    } clocks[] = {{1, "Clock (0x18)"}, {2, "Clock (0x78)"}, {3, "Clock (0x48)"}};
    for (const auto& row : clocks) {
        pg.SetSource(row.source);
        EXPECT_NE(Printed([&](FILE* f) { pg.Print(f, 0); }).find(row.line), std::string::npos) << row.source;
    }

    uint32_t count = 0;
    pg.GetCtrlLinesInAction(count, nullptr);
    EXPECT_EQ(count, 1u);
    pg.DeleteExpressions(3, status);
    EXPECT_EQ(Printed([&](FILE* f) { pg.Print(f, 0); }).find("Line (3)"), std::string::npos);
    pg.SetInitialState(8, PGLineState::High, status);
    EXPECT_EQ(status, kErrBadPgLine);
    int32_t own = 0;
    // A query for a line that does not exist still returns a usable state, TriState, and reports
    // the error through the status.
    EXPECT_EQ(pg.GetIdleState(9, own), static_cast<uint32_t>(PGLineState::TriState));
    EXPECT_EQ(own, kErrBadPgLine);
}

TEST_F(Actions, APatternGeneratorWritesWhatWasGiven)
{
    CameraActionPG pg(&unit, status);
    pg.SetIdleState(0, PGLineState::High, status);
    pg.SetInitialState(2, PGLineState::High, status);
    for (uint32_t value : {10u, 20u, 30u})
        pg.FindExpressionListFromId(2, pg.CreateExpression(2, status), status)
            ->AddNumericExpression(PGOperation::Add, value, status);
    pg.SetPulseMode(3);
    pg.Initialize(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(unit.Word(kAttrPgPulseMode), 3u);
    EXPECT_EQ(unit.Word(kAttrPgIdleState0), static_cast<uint32_t>(PGLineState::High));
    EXPECT_EQ(unit.Word(kAttrPgInitialState0 + 2), static_cast<uint32_t>(PGLineState::High));
    int32_t own = 0;
    const AttrVector32 waveform = unit.map.LookupTyped<AttrVector32>(kAttrPgWaveform0 + 2)->Get(own);
    // Starting from zeros, the comparison also requires the entries after the third to be 0.
    AttrVector32 expected{};
    expected[0] = 10;
    expected[1] = 20;
    expected[2] = 30;
    EXPECT_EQ(waveform, expected);

    std::unique_ptr<CameraAction> copy(pg.Clone(&unit, status));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Printed([&](FILE* f) { copy->Print(f, 0); }), Printed([&](FILE* f) { pg.Print(f, 0); }));
}

TEST_F(Actions, APatternGeneratorLineHoldsAtMost32Values)
{
    CameraActionPG pg(&unit, status);
    // One more than a line can hold. Creating them is not refused; the limit is only checked when
    // the line is written to the unit.
    for (int i = 0; i < 33; ++i)
        pg.CreateExpression(4, status);
    pg.Initialize(status);
    EXPECT_EQ(status, 0);
    pg.SetInitialState(4, PGLineState::Low, status);
    pg.SetInitialState(5, PGLineState::High, status);
    pg.Initialize(status);
    EXPECT_EQ(status, kErrTooManyExpressions);
    EXPECT_EQ(unit.Word(kAttrPgInitialState0 + 5), 0u);
}

TEST(SerialText, DecodesTheCameraFileEscapes)
{
    // An unknown escape vanishes together with its letter, as do a hex escape cut short by the end
    // of the text and a lone backslash there. Digits that are not hex count as zero, so "\xZZ!"
    // gives a zero byte and "!". Results holding a zero byte need an explicit length, or the
    // string would end at it.
    const struct
    {
        const char* text;
        std::string bytes;
    } rows[] = {
        {"A\\x0D", "A\r"},        {"A\\r", "A\r"},      {"A\\q", "A"},
        {"A\\x4", "A"},           {"\\(ON\\)", "(ON)"}, {"a\\\\b\\n", "a\\b\n"},
        {"x\\x00y", {"x\0y", 3}}, {"end\\", "end"},     {"\\xZZ!", {"\0!", 2}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SerialCommand::DecodeEscapes(row.text), row.bytes) << row.text;
}

TEST(SerialText, PutsInOneIntegerAndNothingElse)
{
    // At most one integer conversion is allowed, and formats that would read another argument or a
    // different type give no result. The value counts as 32 bits even with an l modifier, so
    // 0xFFFFFFFF prints as -1 under %ld. Under %hd only the low 16 bits remain: 0x12345 becomes
    // 0x2345, which is 9029. An escaped percent sign is no conversion, so "%%d" passes without
    // using the value.
    const struct
    {
        const char* format;
        uint32_t value;
        std::optional<std::string> result;
    } rows[] = {
        {"SHUTTER %d\r", 250, "SHUTTER 250\r"},
        {"G%05d", 42, "G00042"},
        {"V%x%%", 255, "Vff%"},
        {"N%ld", 0xFFFFFFFF, "N-1"},
        {"U%lu", 0xFFFFFFFF, "U4294967295"},
        {"H%hd", 0x12345, "H9029"},
        {"C%c", 'A', "CA"},
        {"%-4X|", 0xAB, "AB  |"},
        {"%%d", 1, "%d"},
        {"%s", 1, std::nullopt},
        {"%n", 1, std::nullopt},
        {"%d%d", 1, std::nullopt},
        {"%*d", 1, std::nullopt},
        {"%f", 1, std::nullopt},
        {"%lld", 1, std::nullopt},
        {"50%", 1, std::nullopt},
        {"%300d", 1, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SerialCommand::InsertValue(row.format, row.value), row.result) << row.format;
}

TEST(SerialText, ChecksumsAndReports)
{
    EXPECT_EQ(SerialCommand::Checksum("abc"), 0x1832);
    EXPECT_EQ(SerialCommand::Checksum(""), 0);
    // The length of 10 is the exact number of bytes in the literal once its escapes are resolved.
    EXPECT_EQ(SerialCommand::Readable(std::string("GA?\r\n\\\x13\x14~\x7f", 10)), "GA?\\r\\n\\\\\\x13\x14~\\x7f");
}

TEST_F(Actions, ASerialActionPrintsWhatWasGiven)
{
    CameraActionSerial serial(&unit);
    // Nothing has been set yet, so only the frame is printed: a field appears once it has been
    // given a value.
    EXPECT_EQ(Printed([&](FILE* f) { serial.Print(f, 0); }), "Action (Serial) {\n}\n");
    // The length counts the characters as written, escapes included: \(ON\)\r has 8. Printing
    // repeats that text, while GetCommandBytes decodes it to the five bytes of "(ON)" and a
    // carriage return.
    serial.SetCommand("\\(ON\\)\\r", 8, status);
    serial.SetResponse("OK", 2, status);
    serial.SetTimeout(500);
    serial.SetDelay(100);
    serial.SetChecksum(1);
    EXPECT_EQ(serial.GetCommandBytes(), "(ON)\r");
    EXPECT_EQ(Printed([&](FILE* f) { serial.Print(f, 1); }), "   Action (Serial) {\n"
                                                             "      Command (\\(ON\\)\\r)\n"
                                                             "      Response (OK)\n"
                                                             "      Timeout (500)\n"
                                                             "      Delay (100)\n"
                                                             "      Checksum (1)\n"
                                                             "   }\n");
    // Clearing takes the field out of the output altogether instead of printing a 0, and the clone
    // must carry that over.
    serial.ClearDelay();
    std::unique_ptr<CameraAction> copy(serial.Clone(&unit, status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Printed([&](FILE* f) { copy->Print(f, 0); }).find("Delay"), std::string::npos);
    EXPECT_EQ(static_cast<CameraActionSerial&>(*copy).GetCommandBytes(), "(ON)\r");
}

} // namespace
} // namespace cammodel
