/*
 * Checks the text that InterfaceInfo::Print writes for a description. Printed catches the output
 * in memory, and the tests compare it letter for letter, first for the section frame and then for
 * one small description per case. The rule behind many cases is that a value without a name is
 * left out, because the text has to be readable by the camera file parser. The last test closes
 * the circle by handing a large printed section to that parser.
 */
#include "tests/vexa/CameraFile/ParseFixture.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using QVVEXAShared::Rect;

// Level is the depth of the first line written, at three spaces a step. With a header the settings
// go one step deeper; without it they stand at the level itself.
std::string Printed(const InterfaceInfo& info, bool header = true, uint32_t level = 1)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    info.Print(file, header, level);
    // A memory stream settles its buffer and size on a flush or close, so both are read only after
    // this. The buffer then belongs to the caller, who frees it.
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

void Set(InterfaceInfo& info, uint32_t id, uint32_t value)
{
    int32_t status = 0;
    info.SetValue<uint32_t>(id, value, status);
}

// The stored type counts as well as the value: the same id set through Set holds a whole number
// instead.
void SetDouble(InterfaceInfo& info, uint32_t id, double value)
{
    int32_t status = 0;
    info.SetValue<double>(id, value, status);
}

TEST(InterfaceInfoPrint, SectionHeaderAndIndentation)
{
    InterfaceInfo info(InterfaceType{0x8356, 0xFFFF});
    Set(info, kAttrBitDepth, 8);
    Set(info, kAttrSwapColumns, 0);
    EXPECT_EQ(Printed(info), "   InterfaceInfo (8356) {\n"
                             "      BitDepth (8)\n"
                             "      SwapColumns (No)\n"
                             "   }\n");
    // Level 2 without a header gives the same six spaces as level 1 with one.
    EXPECT_EQ(Printed(info, false, 2), "      BitDepth (8)\n"
                                       "      SwapColumns (No)\n");

    // A section needs a setting to be read back: one that the reader takes and does not keep.
    EXPECT_EQ(Printed(InterfaceInfo()), "   InterfaceInfo (xxxx) {\n      AcquisitionBitstreamCompressed (No)\n   }\n");
    // A hex digit that the mask leaves open prints as x: mask 0xFFF0 makes 8350 into 835x, and the
    // default type gives four of them.
    EXPECT_EQ(Printed(InterfaceInfo(InterfaceType{0x8350, 0xFFF0}), true, 0),
              "InterfaceInfo (835x) {\n   AcquisitionBitstreamCompressed (No)\n}\n");
    // The filler line belongs to a section with a header, so nothing at all is written here.
    EXPECT_EQ(Printed(InterfaceInfo(), false), "");

    InterfaceInfo wrongType;
    SetDouble(wrongType, kAttrBitDepth, 8.0); // a bit depth must be a whole number
    EXPECT_EQ(Printed(wrongType, false), "");
}

TEST(InterfaceInfoPrint, SpecialLinesAndBlocks)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*fill)(InterfaceInfo&);
        const char* text;
    };
    const Case cases[] = {
        {"interlaced no", [](InterfaceInfo& i) { Set(i, kAttrInterlaced, 0); }, "Interlaced (No)\n"},
        {"stacked taps are current whatever the setting says",
         [](InterfaceInfo& i) {
             // The setting says 0, but the stacked flag decides and Yes is printed. The two lanes
             // go into the Simultaneous line.
             Set(i, kAttrInterlaced, 1);
             Set(i, kAttrInterlacedCurrent, 0);
             Set(i, kAttrFrameMode, 1);
             i.SetTapStacked(true);
             i.SetTapPosition(0, 1);
             i.SetTapPosition(1, 1);
             Set(i, kAttrTapFirstDatalane0, 0);
             Set(i, kAttrTapFirstDatalane1, 2);
         },
         "Interlaced (Yes) {\n   Current (Yes)\n   Mode (Frame)\n   Simultaneous (0, 2)\n}\n"},
        {"stacked without lanes writes no Simultaneous line",
         [](InterfaceInfo& i) {
             // No frame mode is set either, and so the Mode line is missing too.
             Set(i, kAttrInterlaced, 1);
             i.SetTapStacked(true);
         },
         "Interlaced (Yes) {\n   Current (Yes)\n}\n"},
        {"a band tap is numbered by its place, another by its lane",
         [](InterfaceInfo& i) {
             // Position 1 with lane 5 prints as Tap (5). Position 12 is a band, so its lane 0 is
             // passed over and it prints as Tap (3), its slot in the table.
             i.SetTapPosition(0, 1);
             Set(i, kAttrTapDirection0, 1);
             Set(i, kAttrTapFirstDatalane0, 5);
             i.SetTapPosition(3, 12);
             Set(i, kAttrTapDirection3, 2);
             Set(i, kAttrTapFirstDatalane3, 0);
         },
         "Tap (5) {\n   Position (Normal)\n   Start (Left, Top)\n}\n"
         "Tap (3) {\n   Position (QuadHorizontal2)\n   Start (Right, Bottom)\n}\n"},
        {"taps without a name for their position or start are left out",
         [](InterfaceInfo& i) {
             // Only the first tap has names for both values. Position 27 drops the second and
             // direction 4 drops the third.
             i.SetTapPosition(0, 416);
             Set(i, kAttrTapDirection0, 3);
             i.SetTapPosition(1, 27);
             Set(i, kAttrTapDirection1, 0);
             i.SetTapPosition(2, 2);
             Set(i, kAttrTapDirection2, 4);
         },
         "Tap (0) {\n   Position (QuadSplitAdjacent)\n   Start (Right, Top)\n}\n"},
        {"trigger delays",
         [](InterfaceInfo& i) {
             int32_t s = 0;
             // The delay of 12.7 is cut to 12 for the encoder unit 4, but keeps six decimals in
             // milliseconds, unit 5. The last trigger has unit 0 with no delay and is written as
             // milliseconds.
             i.SetAcquisitionTrigger(0, 1, 1, 1, 4, s, 12.7);
             i.SetAcquisitionTrigger(6, 0, 0, 3, 5, s, 12.7);
             i.SetAcquisitionTrigger(3, 2, 1, 2, 0, s, 0.0);
         },
         "AcquisitionTriggers {\n   Trigger (External, 1, High, StartOfAcquisition, 12, ScaledEncoder)\n"
         "   Trigger (Software, 0, Low, Buffer, 12.700000, Milliseconds)\n"
         "   Trigger (IsoIn, 2, High, BufferList, 0.000000, Milliseconds)\n}\n"},
        {"triggers without names leave no block",
         [](InterfaceInfo& i) {
             // Each trigger has a single code without a name: type 2, then action 7, then delay
             // unit 9. One is enough to lose the line, and with no lines left the block goes too.
             int32_t s = 0;
             i.SetAcquisitionTrigger(2, 0, 1, 1, 5, s, 0.0);
             i.SetAcquisitionTrigger(0, 0, 1, 7, 5, s, 0.0);
             i.SetAcquisitionTrigger(0, 1, 1, 2, 9, s, 1.0);
         },
         ""},
        {"baud code 2 is 56000",
         [](InterfaceInfo& i) {
             // The lines come in the printer's order, not the order of setting: Databits stands
             // before Parity although it is set after it.
             Set(i, kAttrSerialBaudDivisor, 2);
             Set(i, kAttrSerialParity, 3);
             Set(i, kAttrSerialDataBits, 3);
         },
         "Serial {\n   Baud (56000)\n   Databits (8)\n   Parity (E)\n}\n"},
        {"an unknown baud code is 0", [](InterfaceInfo& i) { Set(i, kAttrSerialBaudDivisor, 7); },
         "Serial {\n   Baud (0)\n}\n"},
        {"no Serial block without the baud", [](InterfaceInfo& i) { Set(i, kAttrSerialParity, 1); }, ""},
        {"signal levels in the table's order",
         [](InterfaceInfo& i) {
             // CSyncIn and CSyncOut print High with no polarity set, PGOutput takes TriState in
             // that place, and Trigger1 has its level alone. EnableC has a polarity but no level
             // and leaves no line.
             Set(i, kAttrTrigger1Level, 1);
             Set(i, kAttrSyncInLevel, 0);
             Set(i, kAttrEnableCPolarity, 1);
             Set(i, kAttrPgOutputLevel, 1);
             Set(i, kAttrPgOutputTriState, 1);
             Set(i, kAttrCSyncOutLevel, 1);
         },
         "SignalLevels {\n   CSyncIn (TTL, High)\n   CSyncOut (RS422, High)\n   PGOutput (RS422, TriState)\n"
         "   Trigger1 (RS422)\n}\n"},
        // The block is opened by the level alone; left empty, the check of a save refuses it.
        {"a level without its polarity still opens the block",
         [](InterfaceInfo& i) { Set(i, kAttrPixelClockLevel, 1); }, "SignalLevels {\n}\n"},
        {"DataFPGAControl",
         [](InterfaceInfo& i) {
             // Three settings are folded into the one number on the line.
             Set(i, kAttrDataFpgaControlBase, 1);
             Set(i, kAttrDataFpgaControl0, 0);
             Set(i, kAttrDataFpgaControl2, 1);
         },
         "DataFPGAControl (37)\n"},
        {"SensorData without the sensor code, never empty",
         [](InterfaceInfo& i) {
             // Scan mode 9 has no name and is dropped, while the gain still opens the block.
             Set(i, kAttrGain, 200);
             Set(i, kAttrScanMode, 9);
         },
         "SensorData {\n   Gain (200)\n}\n"},
        {"SensorData with only a nameless mode", [](InterfaceInfo& i) { Set(i, kAttrBinningMode, 2); }, ""},
        {"a double lock delay",
         [](InterfaceInfo& i) {
             Set(i, kAttrClampStart, 1);
             Set(i, kAttrClampStop, 2);
             SetDouble(i, kAttrLockDelay, 1.5);
         },
         "AnalogParams {\n   BoardData {\n      ClampStart (1)\n      ClampStop (2)\n      LockDelay (1.500000)\n"
         "   }\n}\n"},
        {"nameless LUT and channel",
         [](InterfaceInfo& i) {
             // Neither LUT mode 7 nor channel 4 prints, yet sync source 9 still yields the CSYNC
             // mode.
             Set(i, kAttrLutMode, 7);
             Set(i, kAttrSyncSource, 9);
             Set(i, kAttrChannel, 4);
         },
         "SlaveAcqMode (CSYNC)\n"},
        {"CSyncSource external and channels",
         [](InterfaceInfo& i) {
             // This one setting gives two lines, CSyncSource and SlaveAcqMode, with the LUT line
             // between them.
             Set(i, kAttrSyncSource, 0xFFFFFFFE);
             Set(i, kAttrLutMode, 6);
         },
         "CSyncSource (EXTERNAL)\nLUT (Normal)\nSlaveAcqMode (CSYNC)\n"},
        {"lighting with a nameless mode keeps its head",
         [](InterfaceInfo& i) {
             Set(i, kAttrLightingMode, 3);
             int32_t s = 0;
             // A closing parenthesis inside the value gets a backslash so that it does not end the
             // value early. The backslash at the end gets a space after it, or it would take the
             // final parenthesis with it.
             i.SetValue(kAttrLightingHead, KPString("Ring (R)\\"), s);
         },
         "LightingData {\n   LightHead (Ring (R\\)\\ )\n}\n"},
    };
    for (const Case& c : cases) {
        InterfaceInfo info;
        c.fill(info);
        EXPECT_EQ(Printed(info, false, 0), c.text) << c.what;
    }
}

// What the printer writes, the reader takes: a description with a line of every kind reads back.
TEST(InterfaceInfoPrint, PrintedSectionsParse)
{
    InterfaceInfo info(InterfaceType{0x8360, 0xFFFF});
    // Carried through the direct calls and asserted once before printing: after a failure, the
    // description would no longer hold a line of every kind.
    int32_t status = 0;
    info.SetValue(kAttrAcqWindowRect, Rect(0, 0, 640, 480), status);
    info.SetValue(kAttrMaxImageRect, Rect(0, 0, 640, 480), status);
    Set(info, kAttrBinaryThresholdLow, 10);
    Set(info, kAttrBinaryThresholdHigh, 20);
    Set(info, kAttrBitDepth, 10);
    Set(info, kAttrSwapRgb, 0);
    Set(info, kAttrSyncSource, 2);
    Set(info, kAttrFrameTimeout, 1000);
    Set(info, kAttrLutMode, 1);
    AttrVector64 table{};
    for (uint32_t i = 0; i < 64; ++i)
        table[i] = i * 3;
    info.SetValue(kAttrLineMap, table, status);
    Set(info, kAttrScanType, 0);
    Set(info, kAttrPixelClockSource, 3);
    SetDouble(info, kAttrOnboardClock, 40.0);
    Set(info, kAttrFastRearm, 1);
    Set(info, kAttrDataFpgaControlBase, 1);
    Set(info, kAttrEnablesMode, 1);
    Set(info, kAttrEnablesHorizontal, 2);
    Set(info, kAttrInterlaced, 1);
    Set(info, kAttrFirstFieldOdd, 1);
    Set(info, kAttrAcquireField, 2);
    Set(info, kAttrSerialBaudDivisor, 12);
    Set(info, kAttrSerialStopBits, 0);
    // Two characters, a backslash and an r, not a carriage return.
    info.SetValue(kAttrSerialTermChars, KPString("\\r"), status);
    Set(info, kAttrMasterClockLevel, 1);
    Set(info, kAttrPixelClockLevel, 0);
    Set(info, kAttrPixelClockPolarity, 1);
    Set(info, kAttrCSyncOutLevel, 0);
    Set(info, kAttrTestImageType, 6);
    Set(info, kAttrNumCameraTaps, 2);
    Set(info, kAttrXZonePixelExtractor, 1);
    Set(info, kAttrGain, 200);
    SetDouble(info, kAttrExposure, 10.0);
    Set(info, kAttrScanMode, 1);
    // The parenthesis in the name checks that the reader undoes the escaping of the printer.
    info.SetValue(kAttrAcquisitionBitstream, KPString("a)b.dat"), status);
    Set(info, kAttrLightingMode, 1);
    SetDouble(info, kAttrLightingUserSetCurrent, 0.5);
    info.SetAcquisitionTrigger(0, 1, 1, 1, 5, status, 2.0);
    info.SetAcquisitionTrigger(6, 0, 0, 3, 4, status, 3.0);
    info.SetTapPosition(0, 5);
    info.SetTapPosition(1, 6);
    Set(info, kAttrTapDirection0, 1);
    Set(info, kAttrTapDirection1, 3);
    ASSERT_EQ(status, 0);

    const std::string printed = Printed(info);
    // The section is not a file by itself, so it is wrapped in a CameraFile block. That is also
    // why level 1 suits it.
    const test::Parsed parsed = test::ParseText("CameraFile (6.00) {\n" + printed + "}\n");
    EXPECT_EQ(parsed.result, 0) << parsed.error << "\n" << printed;
    // Position 5 is HalfLeft, and with no lane set the tap is numbered by its slot, 0.
    EXPECT_NE(printed.find("Tap (0) {\n         Position (HalfLeft)"), std::string::npos) << printed;
}

} // namespace
