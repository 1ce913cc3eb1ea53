#include "vexa/shared/LightingFile.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include <boost/crc.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace QVVEXAShared;

namespace {

// The plain text 0;1.500000;0.250000;(0.000,0.000)(1.000,2.000) in hex, closed by the CRC-32 of that hex.
constexpr const char* kBlob = "303B312E3530303030303B302E3235303030303B28302E3030302C302E3030302928312E3030302C322E"
                              "303030293E3B4397";

template <size_t N>
void Set(char (&field)[N], const char* text)
{
    std::strncpy(field, text, N - 1);
}

LightFileData Named(const char* a, const char* b, const char* c, const char* d)
{
    LightFileData record;
    Set(record.IdField1, a);
    Set(record.IdField2, b);
    Set(record.IdField3, c);
    Set(record.IdField4, d);
    return record;
}

LightFileData Plain()
{
    LightFileData record = Named("A", "B", "C", "D");
    record.maxCurrentContinuous = 1.5;
    record.maxDutyCycleStrobed = 0.25;
    record.LightingCurvePoints[1] = {1.0, 2.0};
    record.PointCount = 2;
    return record;
}

std::vector<LightFileData> ReadFile(const std::string& text, const char* filter = nullptr)
{
    test::WriteRootFile("disk/c/img0.vlf", text);
    std::vector<LightFileData> records;
    {
        int32_t status = 0;
        IniFile file("/c/img0.vlf", status);
        ReadLightHeadFile(file, records, filter);
    }
    std::filesystem::remove(test::RootPath("disk/c/img0.vlf"));
    return records;
}

std::string Blob(const std::string& plain)
{
    std::string hex;
    for (const char c : plain) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        hex += pair;
    }
    boost::crc_32_type crc;
    crc.process_bytes(hex.data(), hex.size());
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", crc.checksum());
    return hex + digits;
}

} // namespace

TEST(LightingFile, NamesARecordByItsFourPartsAndSigner)
{
    LightFileData record = Named("A", "B", "C", "D");
    Set(record.digitalSigner, "S");
    EXPECT_EQ(record.GetKeyName(), "A::B::C::D");
    EXPECT_EQ(record.GetFullKeyName(), "A::B::C::D::S");
    EXPECT_TRUE(record.IsNamed("a::b::c::d::s"));
    EXPECT_TRUE(record.IsSameLightHead(Named("a", "b", "c", "d")) == false);
    LightFileData other = Named("a", "b", "c", "d");
    Set(other.digitalSigner, "s");
    EXPECT_TRUE(record.IsSameLightHead(other));

    record.IdField3[0] = 0;
    EXPECT_EQ(record.GetKeyName(), "");
    EXPECT_EQ(record.GetFullKeyName(), "");
    EXPECT_FALSE(IniFile::WriteLightFile("/c/x.vlf", record, false));
}

TEST(LightingFile, EncodesAndDecodesTheCheckedBlob)
{
    LightFileData record = Plain();
    int32_t status = 0;
    record.EncodeBinaryBlob(status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(record.binaryBlob, kBlob);

    LightFileData decoded = Named("A", "B", "C", "D");
    Set(decoded.binaryBlob, kBlob);
    decoded.PointCount = 7; // a stale count: decoding starts afresh
    EXPECT_TRUE(decoded.VerifyChecksum(status));
    decoded.ParseLightingCurve(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(decoded.HasBinaryBlob());
    EXPECT_EQ(decoded.algorithm, 0u);
    EXPECT_EQ(double(decoded.maxCurrentContinuous), 1.5);
    EXPECT_EQ(double(decoded.maxDutyCycleStrobed), 0.25);
    ASSERT_EQ(decoded.PointCount, 2u);
    EXPECT_EQ(double(decoded.LightingCurvePoints[1].strobeTime), 1.0);
    EXPECT_EQ(double(decoded.LightingCurvePoints[1].current), 2.0);
    EXPECT_TRUE(decoded.VerifyChecksum(status));
}

TEST(LightingFile, RefusesABlobThatDoesNotCheckOrParse)
{
    std::string changed = kBlob;
    changed[10] = changed[10] == '3' ? '4' : '3';
    std::string points;
    for (int i = 0; i < 33; ++i)
        points += "(1.000,2.000)";
    const std::string cases[] = {
        changed,
        "1234ABCD",
        std::string(kBlob).substr(1),
        Blob("1;1.0;1.0;(1.000,2.000)"),
        Blob("0;1.0;1.0;" + points),
        Blob("0;1.0;1.0;(1.000;2.000)"),
        Blob("0;1.0;(1.000,2.000)"),
    };
    for (const std::string& blob : cases) {
        LightFileData record;
        Set(record.binaryBlob, blob.c_str());
        record.PointCount = 3;
        int32_t status = 0;
        record.ParseLightingCurve(status);
        EXPECT_EQ(status, -1) << blob;
        EXPECT_EQ(record.PointCount, 0u) << blob;
        status = 0;
        EXPECT_FALSE(record.VerifyChecksum(status) && !record.HasBinaryBlob()) << blob;
    }
}

TEST(LightingFile, APlainRecordIsValidOnlyWithAnExplicitCurveOfAtMost32Points)
{
    const struct
    {
        uint32_t algorithm;
        uint32_t count;
        bool valid;
    } cases[] = {{0, 1, true}, {0, 32, true}, {0, 0, false}, {2, 3, false}, {0, 33, false}};
    for (const auto& c : cases) {
        LightFileData record = Plain();
        record.algorithm = c.algorithm;
        record.PointCount = c.count;
        int32_t status = 0;
        EXPECT_EQ(record.VerifyChecksum(status), c.valid) << c.algorithm << " " << c.count;
        status = -5;
        EXPECT_FALSE(record.VerifyChecksum(status));
    }
    LightFileData unterminated = Plain();
    std::memset(unterminated.IdField4, 'x', sizeof unterminated.IdField4);
    int32_t status = 0;
    EXPECT_FALSE(unterminated.VerifyChecksum(status));
    EXPECT_FALSE(IniFile::WriteLightFile("/c/x.vlf", unterminated, false));
}

TEST(LightingFile, ReadsOneRecordPerHeadWithItsCurveSorted)
{
    const std::vector<LightFileData> records = ReadFile("[KeyStoreEntry]\n"
                                                        "SignerName = signer\n"
                                                        "SignerPublicKey = key\n"
                                                        "[Three::Parts::Only]\n"
                                                        "Algorithm = 0\n"
                                                        "[A::B::C::D]\n"
                                                        "Version = 1.00\n"
                                                        "Algorithm = 0\n"
                                                        "MaximumCurrentContinuous = 3\n"
                                                        "MaximumDutyCycleStrobed = 50\n"
                                                        "LightingCurvePoints = (2.000,300.000) (1.000,400.000)\n"
                                                        "[a::b::c::d]\n"
                                                        "Version = 2.00\n"
                                                        "Algorithm = 0\n"
                                                        "LightingCurvePoints = (5,6)\n"
                                                        "[E::F::G::H]\n"
                                                        "Version = 3.00\n"
                                                        "BinaryBlob = " +
                                                        std::string(kBlob) +
                                                        "\n"
                                                        "DigitalSigner = S\n"
                                                        "DigitalSignature = sig\n"
                                                        "Algorithm = 7\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].IdField1, "a") << "the valid, newer section of the same head wins";
    EXPECT_EQ(double(records[0].version), 2.0);
    EXPECT_STREQ(records[0].signerName, "signer");
    EXPECT_STREQ(records[0].signerPublicKey, "key");
    EXPECT_STREQ(records[0].masterSignerName, "");
    ASSERT_EQ(records[0].PointCount, 1u);
    EXPECT_EQ(double(records[0].LightingCurvePoints[0].current), 6.0);

    EXPECT_EQ(records[1].GetFullKeyName(), "E::F::G::H::S");
    EXPECT_STREQ(records[1].binaryBlob, kBlob);
    EXPECT_STREQ(records[1].digitalSignature, "sig");
    EXPECT_EQ(records[1].algorithm, 0u) << "the plain keys are not read beside a blob";

    const std::vector<LightFileData> first = ReadFile("[A::B::C::D]\n"
                                                      "Algorithm = 0\n"
                                                      "LightingCurvePoints = (2.000,300.000)(1.000,400.000)\n"
                                                      "[X::Y::Z::W]\n");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(first[0].PointCount, 2u);
    EXPECT_EQ(double(first[0].LightingCurvePoints[0].strobeTime), 1.0);
    EXPECT_EQ(double(first[0].LightingCurvePoints[0].current), 400.0);
    EXPECT_EQ(double(first[0].LightingCurvePoints[1].strobeTime), 2.0);
    EXPECT_EQ(first[1].PointCount, 0u);

    const std::vector<LightFileData> filtered = ReadFile("[A::B::C::D]\nAlgorithm = 0\n"
                                                         "[E::F::G::H]\nBinaryBlob = 12\nDigitalSigner = S\n",
                                                         "e::f::g::h::s");
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_STREQ(filtered[0].IdField1, "E");
}

TEST(LightingFile, KeepsTheValidOlderSectionOfAHeadAgainstAnInvalidOrNotNewerOne)
{
    const std::vector<LightFileData> records = ReadFile("[A::B::C::D]\nVersion = 1\nLightingCurvePoints = (1,1)\n"
                                                        "[A::B::C::D]\nVersion = 1\nLightingCurvePoints = (2,2)\n"
                                                        "[A::B::C::D]\nVersion = 5\nAlgorithm = 3\n");
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].PointCount, 1u);
    EXPECT_EQ(double(records[0].LightingCurvePoints[0].current), 1.0);
    EXPECT_TRUE(ReadFile("[A::B::C]\nAlgorithm = 0\n").empty());
}

TEST(LightingFile, OnlyAFourFieldSectionNameIsAHeadAndEachFieldIsCutToItsWidth)
{
    const std::string first70(70, 'n');
    const struct
    {
        std::string section;
        std::vector<const char*> names; // the four parts; none when the section is no head
    } cases[] = {
        {"[A::B::C::D::E]", {"A", "B", "C", "D::E"}},
        {"[" + first70 + "::B::C::D]", {"", "B", "C", "D"}},
        {"[A::::C::D]", {}},
        {"[::B::C::D]", {}},
        {"[A::B::C::]", {}},
        {"[A::B::C::D", {}},
    };
    for (const auto& [section, names] : cases) {
        const auto records = ReadFile(section + "\nAlgorithm = 0\nLightingCurvePoints = (1,1)\n");
        ASSERT_EQ(records.size(), names.empty() ? 0u : 1u) << section;
        if (names.empty())
            continue;
        EXPECT_EQ(std::string(records[0].IdField1), names[0][0] ? names[0] : first70.substr(0, 63)) << section;
        EXPECT_STREQ(records[0].IdField2, names[1]) << section;
        EXPECT_STREQ(records[0].IdField4, names[3]) << section;
    }
}

TEST(LightingFile, ACurveIsReadPointByPointAndABadOneLeavesTheRecordWithoutPoints)
{
    std::string thirtyThree;
    for (int i = 0; i < 33; ++i)
        thirtyThree += "(" + std::to_string(i) + ",1)";
    const struct
    {
        std::string points;
        std::vector<std::pair<double, double>> curve;
    } cases[] = {
        {"(1,10)(2,20", {{1, 10}}},
        {"(10,20)(1,2)", {{1, 2}, {10, 20}}},
        {"(3,30) (1,10) (2,20)", {{1, 10}, {2, 20}, {3, 30}}},
        {thirtyThree, {}},
        {"(1,10)(2)", {}},
        {"1,10)", {}},
        {"", {}},
    };
    for (const auto& [points, curve] : cases) {
        const auto records = ReadFile("[A::B::C::D]\nAlgorithm = 0\nMaximumCurrentContinuous = 1.5\n"
                                      "LightingCurvePoints = " +
                                      points + "\n");
        ASSERT_EQ(records.size(), 1u) << points;
        EXPECT_EQ(double(records[0].maxCurrentContinuous), 1.5) << points;
        ASSERT_EQ(records[0].PointCount, curve.size()) << points;
        for (size_t i = 0; i < curve.size(); ++i) {
            EXPECT_EQ(double(records[0].LightingCurvePoints[i].strobeTime), curve[i].first) << points;
            EXPECT_EQ(double(records[0].LightingCurvePoints[i].current), curve[i].second) << points;
        }
    }
    // Another algorithm keeps its number and reads no limits.
    const auto other = ReadFile("[A::B::C::D]\nAlgorithm = 2\nMaximumCurrentContinuous = 1.5\n"
                                "LightingCurvePoints = (1,1)\n");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].algorithm, 2u);
    EXPECT_EQ(double(other[0].maxCurrentContinuous), 0.0);
    EXPECT_EQ(other[0].PointCount, 0u);
}

TEST(LightingFile, AValidSectionReplacesAnInvalidOneOfTheSameHeadWhateverItsVersion)
{
    const auto records = ReadFile("[A::B::C::D]\nVersion = 5\nAlgorithm = 0\n"
                                  "[E::F::G::H]\nVersion = 1\nLightingCurvePoints = (1,1)\n"
                                  "[a::b::c::d]\nVersion = 2\nLightingCurvePoints = (2,2)\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].IdField1, "a") << "at the place of the first section of the head";
    EXPECT_EQ(double(records[0].version), 2.0);
    EXPECT_STREQ(records[1].IdField1, "E");
}

TEST(LightingFile, WritesARecordIntoTheFile)
{
    std::filesystem::create_directories(test::RootPath("disk/c"));
    const std::string path = "/c/img0.vlf";
    LightFileData plain = Plain();
    plain.version = 1.5;
    Set(plain.signerName, "signer");
    ASSERT_TRUE(IniFile::WriteLightFile(path.c_str(), plain, true)) << "a missing file is made";
    EXPECT_EQ(test::ReadRootFile("disk/c/img0.vlf"), "[KeyStoreEntry]\n"
                                                     "SignerName = signer\n"
                                                     "SignerPublicKey = \n"
                                                     "MasterSignerName = \n"
                                                     "DigitalSignature = \n"
                                                     "\n"
                                                     "[A::B::C::D]\n"
                                                     "Version = 1.50\n"
                                                     "Algorithm = 0\n"
                                                     "MaximumCurrentContinuous = 1.500\n"
                                                     "MaximumDutyCycleStrobed = 0.250\n"
                                                     "LightingCurvePoints = (0.000,0.000)(1.000,2.000)\n"
                                                     "\n");

    LightFileData signed_ = Named("E", "F", "G", "H");
    Set(signed_.binaryBlob, kBlob);
    Set(signed_.digitalSigner, "S");
    Set(signed_.digitalSignature, "sig");
    ASSERT_TRUE(IniFile::WriteLightFile(path.c_str(), signed_, true));
    LightFileData noCurve = Named("A", "B", "C", "D");
    noCurve.algorithm = 2;
    ASSERT_TRUE(IniFile::WriteLightFile(path.c_str(), noCurve, true));
    EXPECT_EQ(test::ReadRootFile("disk/c/img0.vlf"), "[KeyStoreEntry]\n"
                                                     "SignerName = signer\n"
                                                     "SignerPublicKey = \n"
                                                     "MasterSignerName = \n"
                                                     "DigitalSignature = \n"
                                                     "\n"
                                                     "[E::F::G::H]\n"
                                                     "Version = 0.00\n"
                                                     "BinaryBlob = " +
                                                         std::string(kBlob) +
                                                         "\n"
                                                         "DigitalSigner = S\n"
                                                         "DigitalSignature = sig\n"
                                                         "\n"
                                                         "[A::B::C::D]\n"
                                                         "Version = 0.00\n"
                                                         "Algorithm = 2\n"
                                                         "MaximumCurrentContinuous = 0.000\n"
                                                         "MaximumDutyCycleStrobed = 0.000\n"
                                                         "\n");

    const std::string before = test::ReadRootFile("disk/c/img0.vlf");
    LightFileData injected = Named("A", "B", "C", "D");
    Set(injected.digitalSigner, "S");
    Set(injected.binaryBlob, "12\n[Other]");
    EXPECT_FALSE(IniFile::WriteLightFile(path.c_str(), injected, true));
    EXPECT_EQ(test::ReadRootFile("disk/c/img0.vlf"), before);
    std::filesystem::remove(test::RootPath("disk/c/img0.vlf"));
}

TEST(LightingFile, ARecordWrittenIntoTheFileReplacesEverySectionOfItsHead)
{
    std::filesystem::create_directories(test::RootPath("disk/c"));
    test::WriteRootFile("disk/c/twice.vlf", "[A::B::C::D]\nVersion = 5\n"
                                            "[KeyStoreEntry]\nSignerName = old\n"
                                            "[a::b::c::d]\nVersion = 2\nLightingCurvePoints = (2,2)\n"
                                            "[keystoreentry]\nMasterSignerName = old\n"
                                            "[A::B::C::D] old\nAlgorithm = 2\n");
    LightFileData record = Named("a", "b", "c", "d");
    record.version = 2;
    Set(record.signerName, "signer");
    Set(record.binaryBlob, kBlob);
    ASSERT_TRUE(IniFile::WriteLightFile("/c/twice.vlf", record, true));
    EXPECT_EQ(test::ReadRootFile("disk/c/twice.vlf"), "[KeyStoreEntry]\n"
                                                      "SignerName = signer\n"
                                                      "SignerPublicKey = \n"
                                                      "MasterSignerName = \n"
                                                      "DigitalSignature = \n"
                                                      "\n"
                                                      "[a::b::c::d]\n"
                                                      "Version = 2.00\n"
                                                      "BinaryBlob = " +
                                                          std::string(kBlob) +
                                                          "\n"
                                                          "\n");
    std::filesystem::remove(test::RootPath("disk/c/twice.vlf"));
}

TEST(LightingFile, SplitsTokensAndCopiesRecordsAsPassed)
{
    const char* cursor = "ab::cd";
    char out[2];
    EXPECT_EQ(SplitToken(cursor, "::", out, sizeof out), 0);
    EXPECT_STREQ(out, "a");
    EXPECT_STREQ(cursor, "cd");
    EXPECT_EQ(SplitToken(cursor, "::", out, sizeof out), 1);
    const char* empty = "::x";
    EXPECT_EQ(SplitToken(empty, "::", out, sizeof out), 1);

    LightingData limits{};
    limits.curveCount = 1;
    limits.curve[0] = {4.0, 5.0};
    LightFileData record;
    Set(record.binaryBlob, kBlob);
    record.SetLightingData(limits);
    EXPECT_FALSE(record.HasBinaryBlob());
    EXPECT_EQ(double(record.LightingCurvePoints[0].current), 5.0);

    char blob[kBinaryBlobSize] = "AB";
    record.SetBinaryBlob(blob);
    char back[kBinaryBlobSize];
    record.GetBinaryBlob(back);
    EXPECT_STREQ(back, "AB");

    LightFileData copy;
    copy.LightingCurvePoints[1] = {7.0, 8.0};
    copy = record;
    EXPECT_EQ(double(copy.LightingCurvePoints[0].current), 5.0);
    EXPECT_EQ(double(copy.LightingCurvePoints[1].current), 8.0) << "points beyond the count are not copied";
    EXPECT_STREQ(copy.binaryBlob, "AB");
}

TEST(LightingFile, RecordsAtAnOddAddressAreCopiedEncodedAndDecoded)
{
    // The records are packed, so one may lie at any address, as inside a wire buffer; no field may be bound to a
    // reference there (the undefined-behaviour sanitizer checks that).
    std::vector<unsigned char> storage(2 * sizeof(LightFileData) + 1);
    auto* record = new (storage.data() + 1) LightFileData;
    LightingData limits{};
    limits.curveCount = 2;
    limits.maxCurrentContinuous = 1.5;
    limits.maxDutyCycleStrobed = 0.25;
    limits.curve[0] = {0.0, 0.0};
    limits.curve[1] = {1.0, 2.0};
    record->SetLightingData(limits);
    int32_t status = 0;
    record->EncodeBinaryBlob(status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(record->binaryBlob, kBlob);

    auto* copy = new (storage.data() + 1 + sizeof(LightFileData)) LightFileData;
    *copy = *record;
    copy->ParseLightingCurve(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(uint32_t(copy->PointCount), 2u);
    EXPECT_EQ(double(copy->LightingCurvePoints[1].current), 2.0);
}
