// A camera file read into the driver's camera model and saved again gives the same text at every later save.
#include "tests/support/Environment.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test {
extern const char* const kEveryKeywordFile;
}

namespace {

class CameraFileRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The camera files of an earlier test of the process are not this test's.
        test::RemoveRootFile("disk/c/cams");
        InstallCameraModelFactory(&CameraFileModel::Create);
    }
    void TearDown() override { InstallCameraModelFactory(nullptr); }

    /// Loads the file at `path` and saves it in place; the status of the first step that failed.
    static int32_t LoadAndSave(const char* path, std::string& error)
    {
        int32_t status = 0;
        NewStyleCameraFile file(path, status);
        file.LoadFromDisk(false, status);
        char text[512] = {};
        uint32_t size = 0;
        file.GetParseErrorText(&size, text);
        error = text;
        if (status != 0)
            return error = "load: " + error, status;
        file.SaveToDisk(status);
        return status;
    }
};

TEST_F(CameraFileRoundTrip, EveryKeywordGivesTheSameTextAtTheSecondSave)
{
    // Clocks of the file's own list cannot take their frequency from an attribute; the model refuses them.
    std::string text = test::kEveryKeywordFile;
    const std::string boundClocks =
        "      Action (Clock) { ValueFrequency }\n      Action (Clock) { FloatValueFrequency }\n";
    text.erase(text.find(boundClocks), boundClocks.size());
    test::WriteRootFile("disk/c/cams/every.vcf", text);
    std::string error;
    ASSERT_EQ(LoadAndSave("/c/cams/every.vcf", error), 0) << error;
    const std::string first = test::ReadRootFile("disk/c/cams/every.vcf");
    ASSERT_EQ(LoadAndSave("/c/cams/every.vcf", error), 0) << error << "\n" << first;
    EXPECT_EQ(test::ReadRootFile("disk/c/cams/every.vcf"), first);
}

} // namespace

namespace {

TEST_F(CameraFileRoundTrip, AnOlderFileIsBroughtUpToTheCurrentVersion)
{
    test::WriteRootFile("disk/c/cams/old.vcf", "CameraFile (4.50) {\n"
                                               "   InterfaceInfo (8344) {\n"
                                               "      BitDepth (10)\n"
                                               "      BinaryThreshold (5, 2000)\n"
                                               "      Tap (0) { Position (Normal) Start (Left, Top) }\n"
                                               "   }\n"
                                               "}\n");
    std::string error;
    ASSERT_EQ(LoadAndSave("/c/cams/old.vcf", error), 0) << error;
    const std::string text = test::ReadRootFile("disk/c/cams/old.vcf");
    EXPECT_TRUE(text.starts_with("CameraFile (6.00) {\n")) << text;
    // Ten bits a component: the threshold keeps its low ten bits, and the colour layout is written out.
    for (const char* line :
         {"      BinaryThreshold (5, 976)\n", "      NumComponents (1)\n", "      NumPhantomComponents (0)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

} // namespace

namespace {

using namespace std::string_view_literals;

struct SaveCase
{
    const char* what;
    std::string_view file;
    std::string saved; ///< what the first save writes, and every save after it
};

// The header every saved file of these cases begins with, and the end of a list attribute at level 1 that the file
// gave no default or current value.
#define SAVED_HEADER "CameraFile (6.00) {\n   Manufacturer ()\n   Model ()\n   CreationDate ()\n"
#define LIST_END "         Default ()\n         Current ()\n      }\n   }\n"

/// A numeric attribute at indent `level` as it is written when the file gave it no more than an increment, a
/// precision, units and a multiplier before an offset.
std::string NumericAttribute(int level, const char* name, const char* increment, const char* precision,
                             const char* units, const char* multiplier = "0.000000", const char* offset = "0.000000")
{
    const auto at = [level](int more) { return std::string(3 * (level + more), ' '); };
    return at(0) + "Attribute (" + name + ") {\n" + at(1) + "Value (Integer) {\n" + at(2) + "Min (0)\n" + at(2) +
           "Max (0)\n" + at(2) + "Increment (" + increment + ")\n" + at(2) + "Display {\n" + at(3) + "Multiplier (" +
           multiplier + ")\n" + at(3) + "Offset (" + offset + ")\n" + at(3) + "Precision (" + precision + ")\n" +
           at(3) + "Units (" + units + ")\n" + at(2) + "}\n" + at(2) + "Default (0)\n" + at(2) + "Current (0)\n" +
           at(1) + "}\n" + at(0) + "}\n";
}

const SaveCase kSaveCases[] = {
    {"a blank before a NUL that ends a text",
     "CameraFile(0){Attribute(){Value(List){Name(){Action(Serial){Command(E \0)}}}}}"sv,
     SAVED_HEADER "   Attribute () {\n"
                  "      Value (List) {\n"
                  "         Name () {\n"
                  "            Action (Serial) {\n"
                  "               Command (E)\n"
                  "            }\n"
                  "         }\n" LIST_END "}\n"},
    {"a tab before a NUL, after a backslash", "CameraFile(0){Attribute(){Value(Integer){Display{Units(\\\t\0)}}}}"sv,
     SAVED_HEADER + NumericAttribute(1, "", "0", "0", "\\ ") + "}\n"},
    {"two values of one name, the attribute below the second",
     "CameraFile(6){Attribute(){Value(List){Name(4){}Name(4){Attribute(){Value(Integer){Increment(2)}}}}}}"sv,
     SAVED_HEADER "   Attribute () {\n"
                  "      Value (List) {\n"
                  "         Name (4) {\n" +
         NumericAttribute(4, "", "2", "0", "") +
         "         }\n"
         "         Name (4) {\n"
         "         }\n" LIST_END "}\n"},
    {"a pattern-generator action of an empty line", "CameraFile(6){Pattern{Action(PG){Line(3){}}}}"sv,
     SAVED_HEADER "   Pattern {\n"
                  "      Action (PG) {\n"
                  "         Line (0) {\n"
                  "         }\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"a negative precision", "CameraFile(6){Attribute(a){Value(Integer){Display{Precision(-1)}}}}"sv,
     SAVED_HEADER + NumericAttribute(1, "a", "0", "4294967295", "") + "}\n"},
    {"a negative gain", "CameraFile(6){InterfaceInfo(8XXX){SensorData{Gain(-1)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      SensorData {\n"
                  "         Gain (4294967295)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"a trigger number and an encoder delay beyond 32 signed bits",
     "CameraFile(6){InterfaceInfo(8XXX){AcquisitionTriggers{"
     "Trigger(IsoIn, -1, High, Buffer, 1e300, ScaledEncoder)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      AcquisitionTriggers {\n"
                  "         Trigger (IsoIn, 4294967295, High, Buffer, 2147483647, ScaledEncoder)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"an empty light head with limits",
     "CameraFile(6){InterfaceInfo(8XXX){LightingData{Mode(Off) LightHead() CurrentLimitContinuous(1.5)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      LightingData {\n"
                  "         Mode (Off)\n"
                  "         LightHead (Other)\n"
                  "         CurrentLimitContinuous (1.500000)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"lighting data without a mode", "CameraFile(6){InterfaceInfo(8XXX){LightingData{LightHead(Acme)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      LightingData {\n"
                  "         LightHead (Acme)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"a section of settings that are read and not kept", "CameraFile(6){InterfaceInfo(8XXX){QuadratureEncoder(1)}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      AcquisitionBitstreamCompressed (No)\n"
                  "   }\n"
                  "}\n"},
    {"polarities without a level",
     "CameraFile(6){InterfaceInfo(8XXX){SignalLevels{EnableB(RS422, High) VSyncIn(TTL, Low) EnableD(RS422, High)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      SignalLevels {\n"
                  "         VSyncIn (TTL, Low)\n"
                  "         HSyncIn (TTL, High)\n"
                  "         EnableD (TTL, High)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"control line sources without the default flag",
     "CameraFile(6){InterfaceInfo(8XXX){ControlLinesSource{CCSourceLine0(IsoOut, 3) CCSourceLine2(Software, 1)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      ControlLinesSource {\n"
                  "         CCSourceLine0 (IsoOut, 3)\n"
                  "         CCSourceLine2 (Software, 1)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    // Six decimals stay where they give the number back; a value they would change keeps its digits.
    {"real numbers of an interface section",
     "CameraFile(6){InterfaceInfo(8XXX){OnboardClock(1e-7) SensorData{FrameRate(0.1) ExposureTime(2.0000005)}"
     "AcquisitionTriggers{Trigger(External, 0, High, Buffer, 0.0000015, Milliseconds)"
     "Trigger(External, 1, Low, BufferList, 40, Milliseconds)}}}"sv,
     SAVED_HEADER "   InterfaceInfo (8xxx) {\n"
                  "      OnBoardClock (1e-07)\n"
                  "      SensorData {\n"
                  "         FrameRate (0.100000)\n"
                  "         ExposureTime (2.0000005)\n"
                  "      }\n"
                  "      AcquisitionTriggers {\n"
                  "         Trigger (External, 0, High, Buffer, 1.5e-06, Milliseconds)\n"
                  "         Trigger (External, 1, Low, BufferList, 40.000000, Milliseconds)\n"
                  "      }\n"
                  "   }\n"
                  "}\n"},
    {"real numbers of a clock and a display",
     "CameraFile(6){CameraReset{Action(Clock){Frequency(12345.6789012)}}"
     "Attribute(a){Value(Integer){Display{Multiplier(-0.25) Offset(-2e-9) Precision(2)}}}}"sv,
     SAVED_HEADER "   CameraReset {\n"
                  "      Action (Clock) {\n"
                  "         Frequency (12345.6789012)\n"
                  "      }\n"
                  "   }\n" +
         NumericAttribute(1, "a", "0", "2", "", "-0.250000", "-2e-09") + "}\n"},
};

#undef SAVED_HEADER
#undef LIST_END

TEST_F(CameraFileRoundTrip, EachSaveWritesTheBytesTheFileLoadedAs)
{
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.what);
        test::WriteRootFile("disk/c/cams/case.vcf", c.file);
        std::string error;
        for (const char* save : {"first", "second"}) {
            SCOPED_TRACE(save);
            const int32_t status = LoadAndSave("/c/cams/case.vcf", error);
            EXPECT_EQ(status, 0) << error;
            if (status != 0)
                break;
            EXPECT_EQ(test::ReadRootFile("disk/c/cams/case.vcf"), c.saved);
        }
    }
}

} // namespace
