/*
 * Checks what the smart camera's unit derives from its head, its EEPROM words and its attributes:
 * exposure and readout times, drive levels, the frame timing mode, the configuration record and
 * the lighting limits. CameraUnit joins a fake unit to the driver's ZavennaCameraUnit, so values
 * set through the attribute map feed the camera's getters. Expected values that depend on the
 * board are read with board::eeprom::WordAt, and camera times are counted in steps of 0.0312 ms.
 * The lighting file cases load the module first, then select heads by name.
 */
#include "FakeUnit.h"

#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Attributes/Policies/ZavennaCameraUnit.h"

#include "vexa/VexaAttributes.h"
#include "vexa/vexa.h"

#include "platform/board/BoardIdentity.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace ExecutionState;

/// A smart-camera unit: the driver's camera side over a unit whose trigger list the test sets.
class CameraUnit final : public test::BasicFakeUnit, public ZavennaCameraUnit
{
public:
    // The fake unit is the first base, so it is constructed before ZavennaCameraUnit receives
    // *this. The map is built in the body, where both bases exist and virtual calls such as
    // GetZavenna reach this class's overrides.
    explicit CameraUnit(uint32_t cameraHead = kStandardCameraHead)
        : ZavennaCameraUnit(*this, Globals::SpecialNonExistantDeviceId, cameraHead)
    {
        BuildMap(DefaultAcqUnitAttributeTable());
        InstallDefaultLightingLimits();
    }

    ZavennaAttributeOwner* GetZavenna() override { return this; }
    bool HasSoftwareTrigger() const override { return false; }
    std::optional<double> GetBufferTriggerDelayMs() const override { return std::nullopt; }
};

TEST(ZavennaCameraUnit, TheStandardHeadsConstants)
{
    CameraUnit unit;
    EXPECT_NEAR(unit.GetExposureMaximum(), 64103 * 0.0312 + 0.00508, 1e-9);
    EXPECT_NEAR(unit.GetExposureMaximum(), 2000.01868, 1e-9);
    // The same formula with more steps: 1923077 * 0.0312 + 0.00508.
    EXPECT_NEAR(unit.GetExtendedExposureMaximum(), 60000.00748, 1e-7);
    EXPECT_EQ(unit.GetGainMaximum(), 511u);
    EXPECT_EQ(unit.GetGainOffset(), board::eeprom::WordAt(10)) << "the EEPROM's calibration";
    EXPECT_EQ(unit.GetMaxImageRect(), Rect(0, 0, 640, 480));
    EXPECT_EQ(unit.GetSyncRect(), Rect(0, 0, 648, 494));
    EXPECT_DOUBLE_EQ(unit.GetScanModeReadoutTime(), 525 * 0.0312);
    EXPECT_DOUBLE_EQ(unit.GetScanModeMaxFrameRate(), 60.0);

    // A head without constants gives zeros and an empty rectangle, not an error. Its exposure
    // maximum is exactly 0, so the fixed 0.00508 is not added either.
    CameraUnit other(5);
    EXPECT_EQ(other.GetExposureIncrement(), 0.0);
    EXPECT_EQ(other.GetExposureMaximum(), 0.0);
    EXPECT_EQ(other.GetGainMaximum(), 0u);
    EXPECT_EQ(other.GetMaxImageRect(), Rect());
    EXPECT_EQ(other.GetScanModeMaxFrameRate(), 0.0);
    int32_t status = 0;
    EXPECT_EQ(other.Get<Rect>(kAttrMaxImageRect, status), Rect()) << "its copy takes the sensor it has";
}

TEST(ZavennaCameraUnit, ScanModesSelectTheirRowOrNone)
{
    CameraUnit unit;
    struct Row
    {
        uint32_t scan;
        uint32_t binning;
        double lines;
        double rate;
    };
    // Scan mode 1 and binning 1 each have a row, but the two together have none and give 0 lines
    // and rate 0, as do the out-of-range values 3 and 0xFFFFFFFF. Row 1, 0 reads out in 262 *
    // 0.0312 = 8.1744 ms.
    for (const Row& row : {Row{1, 0, 262, 109.0}, Row{2, 0, 131, 175.0}, Row{0, 1, 262, 114.0}, Row{1, 1, 0, 0.0},
                           Row{3, 0, 0, 0.0}, Row{0, 0xFFFFFFFF, 0, 0.0}}) {
        int32_t status = 0;
        unit.Set<uint32_t>(kAttrScanMode, row.scan, status);
        unit.Set<uint32_t>(kAttrBinningMode, row.binning, status);
        EXPECT_DOUBLE_EQ(unit.GetScanModeReadoutTime(), row.lines * 0.0312) << row.scan << " " << row.binning;
        EXPECT_DOUBLE_EQ(unit.GetScanModeMaxFrameRate(), row.rate) << row.scan << " " << row.binning;
    }
}

TEST(ZavennaCameraUnit, DriveLevelsAreAShareOfTheStrobedMaximum)
{
    CameraUnit unit;
    // Kept as a double so that halving it loses nothing: half of 95 is 47.5, which rounds to 48. A
    // current above full scale is held at 95.
    const double fullScale = board::eeprom::WordAt(6);
    EXPECT_EQ(unit.CurrentToLightingLevel(fullScale), 95u);
    EXPECT_EQ(unit.CurrentToLightingLevel(fullScale / 2), 48u);
    EXPECT_EQ(unit.CurrentToLightingLevel(fullScale * 2), 95u);
    EXPECT_EQ(unit.CurrentToLightingLevel(0.0), 0u);
}

TEST(ZavennaCameraUnit, TheFrameTimingModeFollowsTriggersAndTheFixedMode)
{
    CameraUnit unit;
    EXPECT_EQ(unit.GetFrameTimingMode(), FrameTimingMode::FreeRunning);
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrFixedFrameRateMode, 1, status);
    EXPECT_EQ(unit.GetFrameTimingMode(), FrameTimingMode::FixedFrameRate);
    // The fixed mode is still set here, so this also shows that a trigger outranks it.
    unit.triggerActions = {TriggerAction::Buffer};
    EXPECT_EQ(unit.GetFrameTimingMode(), FrameTimingMode::Triggered);
}

TEST(ZavennaCameraUnit, TheConfigurationRecordCarriesEverySetting)
{
    CameraUnit unit;
    int32_t status = 0;
    ZavennaConfigurationData data = unit.GetConfigurationData(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data.changeMask, 0x1u);
    EXPECT_EQ(data.gain, board::eeprom::WordAt(10));
    // (5 - 0.00508) / 0.0312 is about 160.09, rounded to 160 steps.
    EXPECT_EQ(data.exposureWidth, 160u) << "5 ms";
    EXPECT_EQ(data.lightingRampUpWidth, 5u) << "the EEPROM's 156 us";
    // The period is counted at 50,000,000 per second and rounded up: 50,000,000 / 60 = 833333.3
    // gives 833334, so the frames never come faster than the rate.
    EXPECT_EQ(data.triggerDelay, 833334u) << "60 frames per second";

    // A longer exposure lowers the rate that the head can deliver, and the period follows.
    unit.Set<uint32_t>(kAttrGain, 100, status);
    unit.Set<double>(kAttrExposure, 20.0, status);
    // 20 ms is about 640.86 steps, rounded to 641, and the read returns what those steps really
    // last: 641 * 0.0312 + 0.00508.
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposure, status), 20.00428);
    // The sum starts with the 0.156 ms lighting ramp and the rounded exposure, not the 20.0 asked
    // for. It comes to 20.1915 ms, or about 49.53 frames per second.
    const double rate = 1000.0 / (0.156 + 20.00428 + 0.0312 + 0.00002);
    EXPECT_NEAR(unit.Get<double>(kAttrMaxFrameRate, status), rate, 1e-9);
    data = unit.GetConfigurationData(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data.gain, 100u + board::eeprom::WordAt(10));
    EXPECT_EQ(data.exposureWidth, 641u);
    EXPECT_EQ(data.triggerDelay, static_cast<uint32_t>(std::ceil(50'000'000.0 / rate)));

    status = kErrTimeout;
    EXPECT_EQ(unit.GetConfigurationData(status).triggerDelay, 0u) << "no period once an error is held";
}

TEST(ZavennaCameraUnit, TheDefaultLimitsAreTheHardwaresSmallestCurrent)
{
    CameraUnit unit;
    const double smallest = board::eeprom::WordAt(14);
    EXPECT_DOUBLE_EQ(unit.GetLightingLimits().Current().maxCurrentContinuous, smallest);
    EXPECT_EQ(unit.GetLightingLimits().Current().PointCount, 1u);
    int32_t status = 0;
    unit.ValidateLightingLimits(status);
    EXPECT_EQ(status, 0);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0) << "a fresh unit validates";
}

// Shared by the tests that write the file and the TearDown that removes it, so that one test's
// heads are not there for the next.
constexpr char kLightingFilePath[] = "disk/c/qv-vexa/data/img0.vlf";
/// The interface's lighting file, with a head whose limits come as a checked blob and one with plain limits.
constexpr char kLightingFile[] =
    "[KeyStoreEntry]\n"
    "SignerName=Maker\n"
    "[Corvane::Ring::R60::White]\n"
    "Version=1\n"
    "BinaryBlob=303B3132302E3030303030303B35302E3030303030303B28312E3030302C3330302E3030302928322E3030302C32"
    "30302E3030302906CEAE98\n"
    "[Corvane::Bar::B20::Red]\n"
    "Algorithm=0\n"
    "MaximumCurrentContinuous=80\n"
    "MaximumDutyCycleStrobed=40\n"
    "LightingCurvePoints=(2.0,300)(1.0,400)\n";

struct LightingFile : ::testing::Test
{
    void SetUp() override { ASSERT_EQ(kpMain(kModuleEventLoad), 0); }
    // Runs for the test without a file too: std::filesystem::remove just returns false when there
    // is nothing to remove.
    void TearDown() override
    {
        kpMain(kModuleEventUnload);
        std::filesystem::remove(test::RootPath(kLightingFilePath));
    }

    void Select(CameraUnit& unit, const char* head, int32_t expected = 0)
    {
        int32_t status = 0;
        unit.Set<KPString>(kAttrLightingHead, KPString(head), status);
        EXPECT_EQ(status, expected) << head;
    }
};

TEST_F(LightingFile, ACheckedBlobSetsTheMaximumCurrent)
{
    test::WriteRootFile(kLightingFilePath, kLightingFile);
    CameraUnit unit;
    // Selected in lower case, yet the attribute reads back in the file's spelling: the lookup
    // ignores case and keeps the name it found.
    Select(unit, "corvane::ring::r60::white");
    int32_t status = 0;
    EXPECT_STREQ(unit.Get<KPString>(kAttrLightingHead, status).c_str(), "Corvane::Ring::R60::White");
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrLightingCurrentLimitContinuous, status), 120.0);
    unit.Set<uint32_t>(kAttrLightingMode, 1, status);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrLightingMaxCurrent, status), 120.0);
    EXPECT_EQ(status, 0);

    Select(unit, "Corvane::Bar::B20::Red");
    // The file lists the 2.0 point before the 1.0 point.
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrLightingMaxStrobeDuration, status), 1.0) << "the curve is sorted";

    // This name is accepted although the file has no such section: it clears the head and brings
    // the EEPROM's default limit back. The Blue head below is an error instead.
    Select(unit, "Other");
    EXPECT_STREQ(unit.Get<KPString>(kAttrLightingHead, status).c_str(), "");
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrLightingCurrentLimitContinuous, status), board::eeprom::WordAt(14));
    Select(unit, "Corvane::Ring::R60::Blue", kErrLightHeadNotFound);
}

TEST_F(LightingFile, OneChangedDigitOfTheBlobIsRefused)
{
    std::string text = kLightingFile;
    // "BinaryBlob=" has 11 characters, so offset 12 is the second digit and 30 becomes 31. The
    // text stays valid hex of the same length, which leaves the refusal to the check of the
    // contents.
    text[text.find("BinaryBlob=30") + 12] = '1';
    test::WriteRootFile(kLightingFilePath, text);
    CameraUnit unit;
    Select(unit, "Corvane::Ring::R60::White", kErrLightingFileInvalid);
    int32_t status = 0;
    EXPECT_STREQ(unit.Get<KPString>(kAttrLightingHead, status).c_str(), "") << "the limits in force stay";
}

TEST_F(LightingFile, AMissingFileHasNoHead)
{
    CameraUnit unit;
    Select(unit, "Corvane::Ring::R60::White", kErrLightHeadNotFound);
    // While the unit runs, the error names the acquisition and not a missing head, so the state is
    // checked before the name.
    unit.state = Running;
    int32_t status = 0;
    unit.Set<KPString>(kAttrLightingHead, KPString("x"), status);
    EXPECT_EQ(status, kErrAcquisitionInProgress);
}

} // namespace
