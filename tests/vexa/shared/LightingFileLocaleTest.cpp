// Lighting files of a host whose numbers have a decimal comma: the numbers in the file, and inside an encoded blob,
// keep their decimal point, and the host's locale stays as it was.
#include "vexa/shared/LightingFile.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QVVEXAShared;

namespace {

// The plain text 0;1.500000;0.250000;(0.000,0.000)(1.000,2.500) in hex, closed by the CRC-32 of that hex.
constexpr const char* kBlob = "303B312E3530303030303B302E3235303030303B28302E3030302C302E3030302928312E3030302C322E"
                              "353030296C036C30";

const char* const kFile = "[A::B::C::D]\n"
                          "Version = 1.50\n"
                          "Algorithm = 0\n"
                          "MaximumCurrentContinuous = 1.500\n"
                          "MaximumDutyCycleStrobed = 0.250\n"
                          "LightingCurvePoints = (0.000,0.000)(1.000,2.500)\n"
                          "\n";

void ExpectLimits(const LightFileData& record)
{
    EXPECT_EQ(double(record.maxCurrentContinuous), 1.5);
    EXPECT_EQ(double(record.maxDutyCycleStrobed), 0.25);
    ASSERT_EQ(uint32_t(record.PointCount), 2u);
    EXPECT_EQ(double(record.LightingCurvePoints[1].strobeTime), 1.0);
    EXPECT_EQ(double(record.LightingCurvePoints[1].current), 2.5);
}

/// The records of kFile, read as /c/img0.vlf.
std::vector<LightFileData> ReadTheFile(IniFile& file)
{
    test::WriteRootFile("disk/c/img0.vlf", kFile);
    std::vector<LightFileData> records;
    ReadLightHeadFile(file, records, nullptr);
    return records;
}

TEST(LightingFileLocale, AHostWithADecimalCommaReadsAndWritesTheFileWithAPoint)
{
    const test::CommaLocale comma;
    int32_t status = 0;
    IniFile file("/c/img0.vlf", status);
    const std::vector<LightFileData> records = ReadTheFile(file);
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(double(records[0].version), 1.5);
    ExpectLimits(records[0]);
    EXPECT_EQ(IniFile::GetDouble(file, "[A::B::C::D]", "MaximumCurrentContinuous", 0), 1.5);

    std::filesystem::remove(test::RootPath("disk/c/img0.vlf"));
    ASSERT_TRUE(IniFile::WriteLightFile("/c/img0.vlf", records[0], false));
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
    EXPECT_EQ(test::ReadRootFile("disk/c/img0.vlf"), kFile);
}

TEST(LightingFileLocale, AHostWithADecimalCommaEncodesAndDecodesABlobWithAPoint)
{
    const test::CommaLocale comma;
    int32_t status = 0;
    IniFile file("/c/img0.vlf", status);
    const std::vector<LightFileData> records = ReadTheFile(file);
    ASSERT_EQ(records.size(), 1u);

    LightFileData encoded = records[0];
    encoded.EncodeBinaryBlob(status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(encoded.binaryBlob, kBlob);

    LightFileData decoded = encoded;
    decoded.ParseLightingCurve(status);
    ASSERT_EQ(status, 0);
    ExpectLimits(decoded);
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
}

} // namespace
