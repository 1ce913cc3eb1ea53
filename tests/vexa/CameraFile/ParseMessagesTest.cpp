#include "tests/vexa/CameraFile/ParseFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps everything on one line, which ExpectMessages relies on for its line number. The body has
// to close its own blocks; the brace added here closes only CameraFile.
std::string InFile(const std::string& body)
{
    return "CameraFile (6) { " + body + " }";
}

// Builds on InFile, so the body sits two blocks deep: BitDepth (8) becomes CameraFile (6) {
// InterfaceInfo (83XX) { BitDepth (8) } }.
std::string InSection(const std::string& body)
{
    return InFile("InterfaceInfo (83XX) { " + body + " }");
}

std::string InAttribute(const std::string& body)
{
    return InFile("Attribute (A) { Value (Integer) { " + body + " } }");
}

struct Case
{
    std::string text;
    std::string message; // behind "line 1: "
};

// Parses each text on its own and goes on after a mismatch, so one run shows all the messages that
// differ. The text is added to each failure because all entries share the same two checks.
void ExpectMessages(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const test::Parsed parsed = test::ParseText(c.text);
        EXPECT_NE(parsed.result, 0) << c.text;
        // Equality, not a search: the two spaces behind "Premature end of file." and a closing
        // full stop, which only some messages have, must match as well.
        EXPECT_EQ(parsed.error, "line 1: " + c.message) << c.text;
    }
}

} // namespace

TEST(CameraFileParseMessages, NameTheFileStructureThatIsWrong)
{
    // The three taps each have a position and a start, so it is their count that is refused: 3 is
    // not among 0, 1, 2, 4 and 8. One closing brace too many fails just as a missing one does.
    ExpectMessages({
        {"Model (x)", "Camera files must start with CameraFile"},
        {"CameraFile (6) { Model (x) } }", "Additional data after closing brace"},
        {InFile("Bogus"), "\"Bogus\" is not a valid camera file keyword"},
        {InFile("Type (Color)"), "Camera type must be analog or digital, not Color"},
        {"CameraFile (6) { Type (", "Premature end of file.  Expected \"analog\" or \"digital\""},
        {"CameraFile (6) { Type (Analog", "Premature end of file.  Expected ')'"},
        {InFile("Type (Analog Model (x)"), "Expected ')'.  Found Model"},
        {"CameraFile (6) Model (x) }", "Expected '{'.  Found Model"},
        {"CameraFile (6) {", "Premature end of file.  Expected '{'"},
        {"CameraFile (6) { Model (x)", "Missing one or more '}' at the end of the file"},
        {"CameraFile (x) { }", "Expected a floating-point value.  Found x"},
        {"CameraFile (", "Premature end of file.  Expected a floating-point value"},
        {"CameraFile 6", "Expected '('.  Found 6"},
        {"CameraFile", "Premature end of file.  Expected '('"},
        {InFile("InterfaceInfo (83A5) { BitDepth (8) }"), "\"83A5\" is not a valid interface type"},
        {InFile("InterfaceInfo (83XXX) { BitDepth (8) }"), "\"83XXX\" is not a valid interface type"},
        {InSection("Tap (0) { Position (Normal) Start (Left, Top) } Tap (1) { Position (Normal) Start (Left, Top) } "
                   "Tap (2) { Position (Normal) Start (Left, Top) }"),
         "Illegal number of taps defined.  Number of taps must be 0, 1, 2, 4, or 8."},
    });
}

// Settings that take a word can fail in four ways, each with its own message: an unknown word,
// empty parentheses, a number in place of the word, and the end of the file. Lut, SlaveAcqMode,
// PixelClockSource and CSyncSource go through all four, so a new setting of this kind needs four
// entries.
TEST(CameraFileParseMessages, NameTheSettingThatIsWrong)
{
    // Lists are refused for their count and for their content separately. Simultaneous (1, 2, 3)
    // has a wrong count, while (0, 8) has an allowed count of two but names tap 8, beyond 7.
    // AcquisitionWindow takes four integers, so three are too few and five too many; a comma with
    // nothing behind it has a message of its own, as it has in SignalLevels and
    // ControlLinesSource. The LutTransform that is too long has 17 elements, 0 to 16.
    ExpectMessages({
        {InSection("Bogus (1)"), "\"Bogus\" is not a valid interface info keyword"},
        {InSection("BitDepth (eight)"), "Expected an integer.  Found eight"},
        {"CameraFile (6) { InterfaceInfo (83XX) { BitDepth (", "Premature end of file.  Expected an integer"},
        {InSection("BitDepth 8"), "Expected '('.  Found 8"},
        {InSection("BitDepth (8 8)"), "Expected ')'.  Found 8"},
        {InSection("OnboardClock (fast)"), "Expected a floating-point value.  Found fast"},
        // Beyond the range of a double: no number that could be written back.
        {InSection("OnboardClock (1e999)"), "Expected a floating-point value.  Found 1e999"},
        {InFile("CameraReset { Action (Clock) { Frequency (-1.5e400) } }"),
         "Expected a floating-point value.  Found -1.5e400"},
        {InSection("DetectPclk (Maybe)"), "Expected yes or no, found \"Maybe\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { DetectPclk (", "Premature end of file.  Expected yes or no"},
        {InSection("Interlaced (Maybe)"), "Expected yes or no, found \"Maybe\""},
        {InSection("Interlaced (Yes) { Current (maybe) }"), "Expected yes or no, found \"maybe\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { Interlaced (Yes) { Current (yes",
         "Premature end of file.  Expected yes or no"},
        {InSection("Interlaced (Yes) { 5 }"), "Expected an interface command"},
        {InSection("Interlaced (Yes) { Foo }"), "\"Foo\" is not a valid interlaced command keyword"},
        {InSection("ScanType (Round)"), "Scan type must be Areal or LineScan, not Round"},
        {"CameraFile (6) { InterfaceInfo (83XX) { ScanType (",
         "Premature end of file.  Expected \"Area\" or \"LineScan\""},
        {InSection("Lut (Sepia)"), "\"Sepia\" is not a valid LUT type"},
        {InSection("Lut ()"), "The LUT type is missing"},
        {InSection("Lut (5)"), "Expected a LUT type.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { Lut (", "Premature end of file.  Expect a lut type"},
        {InSection("SlaveAcqMode (Foo)"), "\"Foo\" is not a valid slave acquisition mode"},
        {InSection("SlaveAcqMode ()"), "The slave acquisition mode is missing"},
        {InSection("SlaveAcqMode (5)"), "Expected a slave acquisition mode.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { SlaveAcqMode (",
         "Premature end of file.  Expect a slave acquisition mode"},
        {InSection("PixelClockSource (Foo)"), "\"Foo\" is not a valid pixel clock source"},
        {InSection("PixelClockSource ()"), "The pixel clock source is missing"},
        {InSection("PixelClockSource (5)"), "Expected a pixel clock source.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { PixelClockSource (",
         "Premature end of file.  Expect a pixel clock source"},
        {InSection("CSyncSource (Foo)"), "\"Foo\" is not a valid CSYNC source"},
        {InSection("CSyncSource ()"), "The CSYNC source is missing"},
        {InSection("CSyncSource (5)"), "Expected a CSYNC source.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { CSyncSource (", "Premature end of file.  Expect a CSYNC source"},
        {InSection("QuadratureEncoder (2)"), "The value must be 0 or 1, not 2"},
        {InSection("AcquisitionWindow (1, 2, 3)"), "Too few elements to describe the acquisition window"},
        {InSection("AcquisitionWindow (1, 2, 3, 4, 5)"), "Too many elements to describe the acquisition window"},
        {InSection("AcquisitionWindow (1, 2, )"), "Missing an integer after the comma"},
        {InSection("LutTransform (1, 2)"), "Too few elements in the LUT transform"},
        {InSection("LutTransform (0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)"),
         "Too many elements in the LUT transform"},
        {InSection("MaxImageSize (640)"), "The max image size should have two elements, not 1"},
        {InSection("BinaryThreshold (1, 2, 3)"), "The binary threshold should have two elements, not 3"},
        {InSection("Interlaced (Yes) { Simultaneous (1, 2, 3) }"),
         "There should be two, four, or eight taps specified for simultaneous interlacing"},
        {InSection("Interlaced (Yes) { Simultaneous (0, 8) }"),
         "Simultaneous interlacing has invalid tap number.  Must be in the range 0 - 7"},
        {InSection("Serial { Baud (57600) }"), "Invalid baud rate for serial communication."},
        {InSection("Serial { DataBits (9) }"), "Invalid data bits for serial communication."},
        {InSection("Serial { Parity (X) }"), "Parity must be 'N', 'E', or 'O', not X"},
        {InSection("Serial { Parity (None) }"), "Expected '('.  Found None"},
        {InSection("Serial { Parity (Even) }"), "Expected '('.  Found Even"},
        {InSection("Serial { DTR (Up) }"), "Expected High or Low, found \"Up\""},
        {InSection("SignalLevels { MasterClock (LVDS) }"), "Expected TTL or RS422, found \"LVDS\""},
        {InSection("SignalLevels { PixelClock (TTL, ) }"), "Missing polarity after the comma"},
        {InSection("SignalLevels { PixelClock (TTL) }"), "Missing the polarity"},
        {InSection("SignalLevels { CSyncOut (TTL) }"), "Missing the polarity"},
        {InSection("ControlLinesSource { CCSourceLine0 (External, ) }"), "Missing the number after the comma"},
        {InSection("ControlLinesSource { CCSourceLine0 (External) }"), "Missing the number"},
        {InSection("AnalogParams { PLLData { VCODivider (3) } }"), "Invalid VCO divide value for the PLL data."},
        {InSection("AnalogParams { PLLData { Foo (1) } }"), "\"Foo\" is not a valid PLL parameter"},
        {InSection("AnalogParams { MicroLinear6431 { Foo (1) } }"), "\"Foo\" is not a valid Microlinear parameter"},
        {"CameraFile (6) { InterfaceInfo (83XX) { AnalogParams { StillColor { x",
         "Missing one or more '}' at the end of the file"},
        {InSection("TestImageType (Foo)"), "\"Foo\" is not a valid test image type"},
        {InSection("TestImageType (5)"), "Expected a test image type, found \"5\""},
        {InSection("XZonePixelExtractor (Foo)"), "\"Foo\" is not a valid X zone pixel extractor"},
        {InSection("XZonePixelExtractor (5)"), "Expected a X zone pixel extractor, found \"5\""},
        {InSection("YZonePixelExtractor (Foo)"), "\"Foo\" is not a valid Y zone pixel extractor"},
        {"CameraFile (6) { InterfaceInfo (83XX) { YZonePixelExtractor (",
         "Premature end of file.  Expected a Y zone pixel extractor"},
    });
}

// A tap needs Position and Start once each, in either order: after Position (Normal) the parser
// asks for Start, after Start (Left, Top) it asks for Position, and a repeat is refused by name.
// Numbers above 7 have two wordings, one for the tap number, seen with Tap (9) and
// QuadHorizontal2, and one for the datalane, seen with Tap (8) and Normal.
TEST(CameraFileParseMessages, NameTheTapTriggerSensorOrLightingPartThatIsWrong)
{
    // The trigger entries fail further along the argument list in turn: type, comma, action, then
    // delay unit. Trigger (None, 1, ...) has all six arguments and is still refused for its type,
    // whose value prints as 4294967295, which is -1 as an unsigned 32-bit number. The two external
    // lighting settings share the wording "trigger mode", so the message does not tell which of
    // them was wrong.
    ExpectMessages({
        {InSection("Tap (0) { Position (Normal) }"), "Missing tap start information"},
        {InSection("Tap (0) { Start (Left, Top) }"), "Missing tap position information"},
        {InSection("Tap (0) { Position (Normal) Position (Normal) }"), "Tap position may be set only once"},
        {InSection("Tap (0) { Start (Left, Top) Start (Left, Top) }"), "Tap start may be set only once"},
        {InSection("Tap (0) { Position (Normal) 5 }"), "Expected Start.  Found \"5\""},
        {InSection("Tap (0) { Start (Left, Top) 5 }"), "Expected Position.  Found \"5\""},
        {InSection("Tap (0) { Position (Diagonal) Start (Left, Top) }"), "\"Diagonal\" is not a valid tap position"},
        {InSection("Tap (0) { Position (5) Start (Left, Top) }"), "Expected a tap position, found \"5\""},
        {InSection("Tap (0) { Start (Up, Top) }"), "Expected Left or Right, found \"Up\""},
        {InSection("Tap (0) { Start (Left, Up) }"), "Expected Top or Bottom, found \"Up\""},
        {InSection("Tap (0) { Start (Left) }"), "Missing top/bottom information for the tap start"},
        {InSection("Tap (9) { Position (QuadHorizontal2) Start (Left, Top) }"),
         "Invalid tap number.  Must be in the range 0 - 7"},
        {InSection("Tap (8) { Position (Normal) Start (Left, Top) }"),
         "Invalid datalane number.  Must be in the range 0 - 7"},
        {InSection("AcquisitionTriggers { Foo }"), "\"Foo\" is not a valid AcquisitionTriggers parameter"},
        {InSection("AcquisitionTriggers { Trigger Foo }"),
         "Acquisition trigger data formatted improperly.  Found \"Foo\".  Expected the form (TrigType, TrigNumber, "
         "Polarity, TrigAction, TrigDelay, TrigDelayUnits)"},
        {InSection("AcquisitionTriggers { Trigger (Foo, 1) }"),
         "Acquisition trigger data formatted improperly.  Found \"Foo\".  Expected a trigger type and number or "
         "internal trigger type and internal signal name"},
        {InSection("AcquisitionTriggers { Trigger (5, 1) }"), "Expected a trigger type, found \"5\""},
        {InSection("AcquisitionTriggers { Trigger (External 0) }"), "Expected ','.  Found 0"},
        {InSection("AcquisitionTriggers { Trigger (External, 0, High, Now, 0, Milliseconds) }"),
         "Expected a trigger action, found \"Now\""},
        {InSection("AcquisitionTriggers { Trigger (External, 0, High, Buffer, 0, Hours) }"),
         "Expected a trigger delay unit, found \"Hours\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { AcquisitionTriggers { Trigger (",
         "Premature end of file.  Expected a trigger type None, External, QLNK, IsoIn, IsoOut, or Software"},
        {"CameraFile (6) { InterfaceInfo (83XX) { AcquisitionTriggers { Trigger (External, 0, High,",
         "Premature end of file.  Expected a trigger action Buffer, BufferList, or StartOfAcquisition"},
        {"CameraFile (6) { InterfaceInfo (83XX) { AcquisitionTriggers { Trigger (External, 0, High, Buffer, 0,",
         "Premature end of file.  Expected a trigger delay unit (Milliseconds or EncoderCounts)."},
        {InSection("AcquisitionTriggers { Trigger (None, 1, High, Buffer, 0, Milliseconds) }"),
         "Illegal acquisition trigger type.  Found enum value 4294967295."},
        {InSection("SensorData { Foo (1) }"), "\"Foo\" is not a valid SensorData parameter"},
        {InSection("SensorData { ScanMode (Foo) }"), "\"Foo\" is not a valid sensor scan mode"},
        {InSection("SensorData { ScanMode () }"), "The sensor scan mode is missing"},
        {InSection("SensorData { ScanMode (5) }"), "Expected a sensor scan mode.  Found \"5\""},
        {InSection("SensorData { BinningMode (Foo) }"), "\"Foo\" is not a valid sensor binning mode"},
        {InSection("SensorData { BinningMode () }"), "The sensor binning mode is missing"},
        {InSection("SensorData { BinningMode (5) }"), "Expected a sensor binning mode.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { SensorData { BinningMode (",
         "Premature end of file.  Expect a sensor binning mode"},
        {"CameraFile (6) { InterfaceInfo (83XX) { SensorData { ScanMode (",
         "Premature end of file.  Expect a sensor scan mode"},
        {InSection("LightingData { Foo (1) }"), "\"Foo\" is not a valid LightingData parameter"},
        {InSection("LightingData { Mode (Foo) }"), "\"Foo\" is not a valid lighting mode"},
        {InSection("LightingData { Mode () }"), "The lighting mode is missing"},
        {InSection("LightingData { Mode (5) }"), "Expected a lighting mode.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { LightingData { Mode (",
         "Premature end of file.  Expect a lighting mode"},
        {InSection("LightingData { ExternalLightingTTL (Foo) }"), "\"Foo\" is not a valid trigger mode"},
        {InSection("LightingData { ExternalLightingTTL () }"), "The external trigger mode is missing"},
        {InSection("LightingData { ExternalLighting24V (5) }"), "Expected a trigger mode.  Found \"5\""},
        {"CameraFile (6) { InterfaceInfo (83XX) { LightingData { ExternalLighting24V (",
         "Premature end of file.  Expect a trigger mode"},
    });
}

// Where a block expects a command, the message names the kind of block: a 5 inside a PG, Clock or
// Serial action asks for a pattern generation, clock or serial command. An unknown word is quoted
// instead, and the end of the file asks for the closing brace.
TEST(CameraFileParseMessages, NameTheActionOrAttributePartThatIsWrong)
{
    // The interface type of an action is refused in the same words as that of InterfaceInfo. An
    // attribute is checked from the outside in: first Value has to come, then a known value type,
    // then entries that fit the place, so Foo gets one message inside Display and another inside a
    // list.
    ExpectMessages({
        {InFile("Pattern { Action (PG) { 5 } }"), "Expected '}' or a pattern generation command.  Found \"5\""},
        {"CameraFile (6) { Pattern { Action (PG) {", "Premature end of file.  '}' expected"},
        {InFile("Pattern { Action (Clock) { 5 } }"), "Expected '}' or a clock command.  Found \"5\""},
        {InFile("CameraReset { Action (Serial) { 5 } }"), "Expected '}' or a serial command.  Found \"5\""},
        {InFile("Pattern { Action (PG) { Foo } }"), "\"Foo\" is not a valid pattern-generation command"},
        // Inside an expression a word is no token, so levels cannot follow the expressions.
        {InFile("Pattern { Action (PG) { Line (0) { - 5 Idle (High) } } }"), "Expected ','.  Found I"},
        {InFile("Pattern { Action (PG) { Clock (0x30) } }"), "Bad clock source (0x30)."},
        {InFile("Pattern { Action (PG) { RepeatSource (Foo, 1) } }"), "\"Foo\" is not a valid repeat source type"},
        {InFile("Pattern { Action (PG) { RepeatSource (5) } }"), "Expected a repeat source type, found \"5\""},
        {"CameraFile (6) { Pattern { Action (PG) { RepeatSource (",
         "Premature end of file.  Expected repeat source type"},
        {InFile("CameraReset { Action (Interface, 12345) { } }"), "\"12345\" is not a valid interface type"},
        {InFile("Attribute (A) { 5 }"), "Expected \"Value\".  Found \"5\""},
        {"CameraFile (6) { Attribute (A) {", "Premature end of file.  \"Value\" expected"},
        {InFile("Attribute (A) { Value (Float) }"), "\"Float\" is not a valid value type"},
        {InAttribute("Display { Foo (1) }"), "\"Foo\" is not a valid statement in describing display"},
        {"CameraFile (6) { Attribute (A) { Value (Integer) { Current (12",
         "Premature end of file.  Expected an integer"},
        {InFile("Attribute (A) { Value (List) { Foo } }"), "\"Foo\" is not a valid entry in a list section."},
    });
}

TEST(CameraFileParseMessages, SayWhatWasExpectedWhenTheFileEndsEarly)
{
    // Opens two blocks and closes neither, so the end of the file comes directly behind the
    // fragment added to it. InSection would not do: its closing braces would be what the parser
    // meets next.
    const std::string section = "CameraFile (6) { InterfaceInfo (83XX) { ";
    // A tap is cut at several points: after its position, after its start, inside the parentheses
    // of either, and behind the comma within Start. The last entry does not end early; it has a
    // stray ')' where another statement or CameraFile's closing brace could stand, and only the
    // brace is named.
    ExpectMessages({
        {section + "Interlaced (Yes) {", "Premature end of file.  Expected an interface command"},
        {section + "AcquisitionTriggers { Trigger (External", "Premature end of file.  Expected ','"},
        {section + "Serial { DTR (", "Premature end of file.  Expected High or Low"},
        {section + "SignalLevels { MasterClock (", "Premature end of file.  Expected TTL or RS422"},
        {section + "Tap (0) { Position (Normal)", "Premature end of file.  Expected Start"},
        {section + "Tap (0) { Start (Left, Top)", "Premature end of file.  Expected Position"},
        {section + "Tap (0) { Position (", "Premature end of file.  Expected a tap position"},
        {section + "Tap (0) { Start (", "Premature end of file.  Expected Left or Right"},
        {section + "Tap (0) { Start (Left,", "Premature end of file.  Expected Top or Bottom"},
        {section + "TestImageType (", "Premature end of file.  Expected a test image type"},
        {section + "XZonePixelExtractor (", "Premature end of file.  Expected a X zone pixel extractor"},
        {"CameraFile (6) { CameraReset { Action (Clock) {", "Premature end of file.  '}' expected"},
        {"CameraFile (6) { CameraReset { Action (Serial) {", "Premature end of file.  '}' expected"},
        {InFile("Model (x) )"), "Expected '}'.  Found )"},
    });
}

// Newlines count wherever they stand: in front of the first keyword, in runs of empty lines, and
// inside a parenthesised text.
TEST(CameraFileParseMessages, CarryTheLineOfTheTokenSeen)
{
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"\n\nModel (x)", "line 3: Camera files must start with CameraFile"},
        {"CameraFile (6) {\n InterfaceInfo (83XX) {\n\n\n\n\n  BitDepth (eight)\n }\n}",
         "line 7: Expected an integer.  Found eight"},
        {"CameraFile (6) {\n Model (a\nb)\n Bogus\n}", "line 4: \"Bogus\" is not a valid camera file keyword"},
        {"CameraFile (6) {\n Model (x)\n", "line 3: Missing one or more '}' at the end of the file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::ParseText(c.text).error, c.error) << c.text;
}

// Makes the model refuse one call and checks that the parse stops there: result 1, the refused
// call as the last step, then Cleanup. The error text depends on the call: a refused section or
// trigger has a message, while a refused attribute, numeric value or command leaves it empty.
TEST(CameraFileParseMessages, ReportTheModelsRefusalsAndStopThere)
{
    // The trigger message lists the six arguments as numbers in the order they were written, so
    // QLNK is 1, High is 1, Buffer is 3 and Milliseconds is 5, with the delay 2.5 printed to six
    // decimals. In the BitDepth case NumComponents stands behind the refused attribute 3FF60066,
    // so going on after the refusal would add a line and fail the check.
    const struct
    {
        std::string text;
        std::string refuse;
        std::string error;
    } cases[] = {
        {InSection("AcquisitionTriggers { Trigger (QLNK, 1, High, Buffer, 2.5, Milliseconds) }"), "s0 Trigger",
         "line 1: Acquisition trigger registration failed.  (1, 1, 1, 3, 2.500000, 5)."},
        {InSection("BitDepth (8)"), "Section", "line 1: Out of memory."},
        {InSection("BitDepth (8) NumComponents (1)"), "s0 3FF60066", ""},
        {InFile("Attribute (A) { Value (Integer) { Min (1) } }"), "#1 Numeric", ""},
        {InFile("CameraReset { Action (Serial) { Command (x) } }"), "#1 Command", ""},
    };
    for (const auto& c : cases) {
        const test::Parsed parsed = test::ParseText(c.text, {.refuse = {c.refuse}});
        EXPECT_EQ(parsed.result, 1) << c.text;
        EXPECT_EQ(parsed.error, c.error) << c.text;
        EXPECT_EQ(parsed.calls.back(), "Cleanup") << c.text;
        // With fewer than two lines the index below would wrap round, so the test stops here
        // instead.
        ASSERT_GE(parsed.calls.size(), 2u);
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // recorded line may go on behind the refused text, as an attribute's does with its value
        // in 3FF60066=8.
        EXPECT_EQ(parsed.calls[parsed.calls.size() - 2].rfind(c.refuse, 0), 0u) << "nothing after the refusal";
    }
}
