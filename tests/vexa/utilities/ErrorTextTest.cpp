// The error-text exports: the one sentence of this target, and a session's serial report.
#include "tests/vexa/api/ExportFixture.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char kSentence[] = "Error strings are not available in RT";
constexpr uint32_t kUnregisteredPublicId = 0x7FFF0001;

class ErrorTexts : public apitest::ExportTest
{
protected:
    void SetSerialReport(const char* text)
    {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(sessionId);
        ASSERT_TRUE(reference);
        int32_t status = 0;
        reference.GetAcqUnit()->SetSerialErrorMessage(KPString(text), status);
        ASSERT_EQ(status, 0);
    }
};

TEST_F(ErrorTexts, EveryCodeGetsTheOneSentence)
{
    OpenSession();
    for (const int32_t code : {0, 0x3FF60001, int32_t{kErrNotSupported}, int32_t{kErrUnknown}}) {
        char text[256];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(imgShowError(code, text), 0);
        EXPECT_STREQ(text, kSentence);
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(imgShowErrorEx(sessionId, code, text), 0);
        EXPECT_STREQ(text, kSentence);
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(imgShowErrorEx(3, code, text), 0);
        EXPECT_STREQ(text, kSentence);
        VexaWideChar wide[256] = {};
        EXPECT_EQ(qvvexauGetErrorTextW(code, wide), 0);
        EXPECT_EQ(std::u16string(wide), u"Error strings are not available in RT");
    }
}

TEST_F(ErrorTexts, NullTextsAndUnknownIdsAreRefused)
{
    char text[256] = "untouched";
    EXPECT_EQ(imgShowError(0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauGetErrorTextW(0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgShowErrorEx(3, 0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgShowErrorEx(kUnregisteredPublicId, 0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgShowErrorEx(kUnregisteredPublicId, 0, text), kErrInvalidInterfaceOrSession);
    EXPECT_STREQ(text, "untouched");
    uint32_t size = 20;
    EXPECT_EQ(qvvexauShowSerialError(kUnregisteredPublicId, text, &size), kErrSessionNotFound);
    EXPECT_EQ(qvvexauShowSerialError(kUnregisteredPublicId, text, nullptr), kErrInvalidArgument);
}

TEST_F(ErrorTexts, TheSerialReportIsCutToTheCallersBuffer)
{
    OpenSession();
    uint32_t size = 99;
    EXPECT_EQ(qvvexauShowSerialError(sessionId, nullptr, &size), 0);
    EXPECT_EQ(size, 1u);
    SetSerialReport("timeout");

    size = 0;
    EXPECT_EQ(qvvexauShowSerialError(sessionId, nullptr, &size), 0);
    EXPECT_EQ(size, 8u);

    struct Case
    {
        uint32_t room;
        const char* text;
        uint32_t size;
    };
    for (const Case& c : {Case{4, "tim", 4}, Case{20, "timeout", 8}, Case{8, "timeout", 8}, Case{1, "", 1}}) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        size = c.room;
        EXPECT_EQ(qvvexauShowSerialError(sessionId, text, &size), 0) << c.room;
        EXPECT_STREQ(text, c.text) << c.room;
        EXPECT_EQ(size, c.size) << c.room;
    }
    char text[4] = {'x', 'x', 'x', 'x'};
    size = 0;
    EXPECT_EQ(qvvexauShowSerialError(sessionId, text, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(text[0], 'x');
}

} // namespace
