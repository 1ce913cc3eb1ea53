#include "velnor/qv/rovova/wb/qualityerror/QualityError.h"

#include <gtest/gtest.h>

namespace qe = qv::tagger::wb::qualityerror;

namespace {

struct CodeCase
{
    uint64_t quality;
    int32_t status;
    int32_t code;
    bool good;
};

TEST(QualityError, CodesFollowTableOrder)
{
    const CodeCase cases[] = {
        {0, 0, 0, true},
        {0x1, 0, -1950679040, true},                       // stale
        {0x1, 5, 5, true},                                 // stale keeps a status
        {0x2 | 0x40, 0, -1950679039, false},               // sensor failure comes before no known value
        {0x40 | 0x2, 7, -1950679039, false},               // an error row ignores the status
        {0x100, 0, 0, true},                               // forced: known, no code
        {uint64_t{0x10} << 32, 0, 0, true},                // network buffers full falls to the last row
        {uint64_t{0x20} << 32, 9, 9, true},                // as does any high bit, keeping the status
        {0x400000 | 0x20, 0, -1950679022, false},          // process failure before nonexistent
        {0x08000000, 0, -1950678986, false},               // app defined #2
        {uint64_t{0x2} << 32 | 0x1, 0, -1950679040, true}, // stale row precedes the overflow row
        {uint64_t{0x2} << 32, 0, -1950678981, true},
        {0x20000000, 0, 0, true}, // in alarm
        {0x80000000, 0, 0, true}, // low bit 31 meets the last row
        {0x1, -10, -10, false},
        {0x20, -3, -3, false},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.quality << " status " << std::dec << c.status);
        EXPECT_EQ(qe::SarvoQualityToWBErrorCode(c.quality, static_cast<uint32_t>(c.status)), c.code);
        EXPECT_EQ(qe::IsQualityGood(c.quality, static_cast<uint32_t>(c.status)), c.good);
    }
}

// Every bit outside the limit bits meets a row, so no quality reaches the app-defined fallback; the known-quality test
// is checked on its own.
TEST(QualityError, KnownQualityHasOnlyLimitBitsAndASmallHighWord)
{
    EXPECT_TRUE(qe::IsKnownQuality(15, 0x20000F00));
    EXPECT_FALSE(qe::IsKnownQuality(16, 0));
    EXPECT_FALSE(qe::IsKnownQuality(0, 0x1));
}

// A single bit spoils a quality exactly when it belongs to an error row: the error mask is low word 0x5FFDC0BE and
// high word 0, and keep-status rows never count.
TEST(QualityError, ErrorMaskIsTheUnionOfTheErrorRows)
{
    constexpr uint32_t kErrorMaskLow = 0x5FFDC0BE;
    for (int bit = 0; bit < 64; ++bit) {
        const uint64_t quality = uint64_t{1} << bit;
        const bool error = bit < 32 && (kErrorMaskLow & (uint32_t{1} << bit)) != 0;
        EXPECT_EQ(qe::IsQualityGood(quality, 0), !error) << "bit " << bit;
        if (error) {
            EXPECT_LT(qe::SarvoQualityToWBErrorCode(quality, 7), 0) << "bit " << bit; // the status is not kept
        }
    }
}

TEST(QualityError, Phrases)
{
    EXPECT_EQ(qe::QualityBitToString(0), u"good.");
    EXPECT_EQ(qe::QualityBitToString(0x20), u"nonexistant.");
    EXPECT_EQ(qe::QualityBitToString(0x100), u"forced.");
    EXPECT_EQ(qe::QualityBitToString(0x80000000), u"");

    std::u16string out = u"left over";
    EXPECT_EQ(qe::QualityToString(out, 0, u", "), u"good.");
    EXPECT_EQ(qe::QualityToString(out, 0x1 | 0x8, u", "), u"stale., server failure.");
    EXPECT_EQ(qe::QualityToString(out, uint64_t{0x10} << 32 | 0x80000000 | 0x2, u"|"),
              u"sensor failure.|network buffers full");
    EXPECT_EQ(qe::QualityToString(out, uint64_t{0x1} << 63, u"|"), u"");
    EXPECT_EQ(qe::QualityToString32(out, 0x20000000 | 0x1000, u" "), u"sensor inaccurate. in alarm.");
}

TEST(QualityError, SmallPredicates)
{
    EXPECT_TRUE(qe::IsLimitOnlyQuality(0x20000F00));
    EXPECT_FALSE(qe::IsLimitOnlyQuality(0x1));
    EXPECT_EQ(qe::IsHighWordSmall(16, 0), 1);
    EXPECT_EQ(qe::IsHighWordSmall(0, 0x80000000), 1);
    EXPECT_EQ(qe::IsHighWordSmall(15, 0x7FFFFFFF), 0);

    int32_t code = 0;
    qe::ApplyGoodWarning(0, 0x1, code);
    EXPECT_EQ(code, 180121602);
    code = 0;
    qe::ApplyGoodWarning(0, 0x40, code);
    EXPECT_EQ(code, 0);
    code = 0;
    qe::ApplyGoodWarning(0, 0x2, code);
    EXPECT_EQ(code, 0);
    code = -1;
    qe::ApplyGoodWarning(0, 0, code);
    EXPECT_EQ(code, -1);

    code = 0;
    qe::MapConnectionWarning(0xABC0130, code);
    EXPECT_EQ(code, 180121603);
    qe::MapConnectionWarning(0xABC0131, code);
    EXPECT_EQ(code, 180121604);
    code = -2;
    qe::MapConnectionWarning(0xABC0131, code);
    EXPECT_EQ(code, -2);
}

} // namespace
