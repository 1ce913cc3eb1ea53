// The camera head's attributes through the loaded driver, as the board model sees them, and the attribute file that
// holds them.
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include "platform/board/Boards.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace loaded {
namespace {

using CameraHead = SessionTest;

/// The entry counts of the board's and the unit's sections, and the unit's value text of `id`.
struct AttributeFile
{
    int boardEntries = -1;
    int unitEntries = -1;
    std::string unitValue;
};

AttributeFile ParseAttributeFile(const std::string& text, uint32_t id)
{
    AttributeFile parsed;
    std::istringstream lines(text);
    std::string line;
    for (int* count : {&parsed.boardEntries, &parsed.unitEntries}) {
        if (!std::getline(lines, line))
            return parsed;
        *count = std::stoi(line);
        for (int i = 0; i < *count && std::getline(lines, line); ++i) {
            const std::string prefix = std::to_string(static_cast<int32_t>(id)) + " ";
            if (count == &parsed.unitEntries && line.rfind(prefix, 0) == 0)
                parsed.unitValue = line.substr(prefix.size());
        }
    }
    return parsed;
}

uint32_t GetWord(Driver& driver, uint32_t id, uint32_t attribute)
{
    uint32_t value = 0xEEEEEEEE;
    EXPECT_EQ(driver.imgGetAttribute(id, attribute, &value), 0) << std::hex << attribute;
    return value;
}

double GetDouble(Driver& driver, uint32_t id, uint32_t attribute)
{
    double value = -1.0;
    EXPECT_EQ(driver.imgGetAttribute(id, attribute, &value), 0) << std::hex << attribute;
    return value;
}

TEST_F(CameraHead, AnAttributeFileHoldsBothSectionsAndRestoresWhatChanged)
{
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrGain, 100), 0);
    test::WriteRootFile("disk/c/readme.txt", "");
    ASSERT_EQ(driver.qvvexauWriteAttributes(sessionId, "/c/attributes.txt"), 0);
    const AttributeFile file = ParseAttributeFile(test::ReadRootFile("disk/c/attributes.txt"), kAttrGain);
    EXPECT_EQ(file.boardEntries, 40);
    EXPECT_EQ(file.unitEntries, 206);
    EXPECT_EQ(file.unitValue, "100");

    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrGain, 7), 0);
    ASSERT_EQ(driver.qvvexauChangeExecutionState(sessionId, kImgStatePreinitialized), 0);
    EXPECT_EQ(driver.qvvexauReadAttributes(sessionId, "/c/attributes.txt"), 0);
    EXPECT_EQ(GetWord(driver, sessionId, kAttrGain), 100u);
}

TEST_F(CameraHead, AHostWithADecimalCommaWritesAndReadsAnAttributeFileWithADecimalPoint)
{
    const test::CommaLocale comma;
    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrExposure, 20.0), 0);
    const double exposure = GetDouble(driver, sessionId, kAttrExposure);
    test::WriteRootFile("disk/c/readme.txt", "");
    ASSERT_EQ(driver.qvvexauWriteAttributes(sessionId, "/c/attributes.txt"), 0);
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
    const std::string text = ParseAttributeFile(test::ReadRootFile("disk/c/attributes.txt"), kAttrExposure).unitValue;
    double written = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), written);
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_EQ(written, exposure) << text;

    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrExposure, 10.0), 0);
    ASSERT_EQ(driver.qvvexauChangeExecutionState(sessionId, kImgStatePreinitialized), 0);
    EXPECT_EQ(driver.qvvexauReadAttributes(sessionId, "/c/attributes.txt"), 0);
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
    EXPECT_EQ(GetDouble(driver, sessionId, kAttrExposure), exposure);
}

TEST_F(CameraHead, AGainAboveTheMaximumWaitsForValidationOrIsRefusedWhileRunning)
{
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrGain, 512), 0) << "stored until the unit validates";
    EXPECT_EQ(GetWord(driver, sessionId, kAttrGain), 512u);
    void* image = nullptr;
    EXPECT_EQ(driver.imgSnap(sessionId, &image), kErrGainTooHigh);

    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrGain, 511), 0);
    void* ring[2] = {};
    ASSERT_EQ(driver.imgRingSetup(sessionId, 2, ring, 0, 1), 0);
    EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrGain, 512), kErrGainTooHigh);
    EXPECT_EQ(GetWord(driver, sessionId, kAttrGain), 511u) << "the running value stays";
    EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
}

TEST_F(CameraHead, BinningHalvesTheSnap)
{
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrBinning, 1), 0);
    uint32_t size = 0;
    ASSERT_EQ(driver.imgSessionGetBufferSize(sessionId, &size), 0);
    EXPECT_EQ(size, 153'600u);
    EXPECT_EQ(GetWord(driver, sessionId, kAttrRoiHeight), kLines / 2);

    void* image = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &image), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FirstDifference(static_cast<const uint8_t*>(image), kColumns, 0, 0, kColumns, kLines / 2, 0), "");
}

class FrameRate : public SessionTest
{
protected:
    void SetUp() override
    {
        model.SetClockMode(board::ClockMode::Manual);
        SessionTest::SetUp();
    }
    void TearDown() override
    {
        SessionTest::TearDown();
        model.SetClockMode(board::ClockMode::Paced);
    }

    /// Frames the model transfers in one second of its clock while a ring runs.
    uint64_t FramesInOneSecond()
    {
        void* ring[4] = {};
        EXPECT_EQ(driver.imgRingSetup(sessionId, 4, ring, 0, 1), 0);
        // The first frame of the acquisition starts the count.
        const uint64_t start = model.TransfersDone();
        for (int i = 0; i < 1000 && model.TransfersDone() == start; ++i)
            model.Advance(board::kClockHz / 1000);
        const uint64_t first = model.TransfersDone();
        model.Advance(board::kClockHz);
        const uint64_t frames = model.TransfersDone() - first;
        EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
        return frames;
    }

    board::BoardModel& model = *board::Boards().front();
};

TEST_F(FrameRate, ALongerExposureLowersTheRateTheBoardDelivers)
{
    const double fastest = GetDouble(driver, sessionId, kAttrFrameRate);
    EXPECT_DOUBLE_EQ(fastest, 60.0) << "a full frame at the default exposure";
    const uint64_t fastFrames = FramesInOneSecond();
    EXPECT_NEAR(static_cast<double>(fastFrames), fastest, 1.0);

    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrExposure, 20.0), 0);
    EXPECT_NEAR(GetDouble(driver, sessionId, kAttrExposure), 20.00428, 1e-9);
    // Ramp-up, exposure, one line and the frame's overhead.
    const double slower = GetDouble(driver, sessionId, kAttrFrameRate);
    EXPECT_NEAR(slower, 1000.0 / (0.156 + 20.00428 + 0.0312 + 0.00002), 1e-9);
    const uint64_t slowFrames = FramesInOneSecond();
    EXPECT_NEAR(static_cast<double>(slowFrames), slower, 1.0);
    EXPECT_LT(slowFrames, fastFrames);
}

} // namespace
} // namespace loaded
