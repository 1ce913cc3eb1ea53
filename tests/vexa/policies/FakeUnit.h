// Acquisition units as their attributes see them: a state that tests set, the steps it is asked for, the buffers,
// triggers and tap geometry it reports, and, for a unit with a camera head, the records sent to the head.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/DefaultAcqUnitAttributeTable.h"
#include "vexa/source/User/Attributes/Policies/EncoderManagerInterface.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace test {

/// A prototype for a test's default table.
template <typename T, typename Manager>
Attribute* Make(Manager manager, uint32_t get, uint32_t set)
{
    // T appears in no parameter, so callers must name it, while Manager is deduced from the first
    // argument. The two words say when the value may be read and written, such as kAlways or
    // kNever.
    return AcqUnitAttribute<T, Manager>::Create(manager, get, set);
}

/// The driver's default table with some rows replaced by a test's stand-ins.
inline std::vector<DefaultAttributeEntry> DefaultTableWith(std::initializer_list<DefaultAttributeEntry> standIns)
{
    const DefaultAttributeTable defaults = DefaultAcqUnitAttributeTable();
    // The driver's table is built once and shared, so the replacements go into a copy. Rows that
    // are not replaced still point to the shared prototypes.
    std::vector<DefaultAttributeEntry> table(defaults.begin(), defaults.end());
    for (const DefaultAttributeEntry& standIn : standIns) {
        for (DefaultAttributeEntry& row : table) {
            if (row.id == standIn.id)
                row.zavenna = standIn.zavenna;
        }
    }
    return table;
}

/// A unit without a camera head. Its map is built by the derived unit, once every face of it exists.
class BasicFakeUnit : public AcqUnitAttributeOwner
{
public:
    uint32_t GetExecutionState() const override { return state; }
    /// A step up to `failingClimb` fails the way a configured unit without its buffer list does.
    void ChangeExecutionState(uint32_t next, int32_t& status) override
    {
        // Recorded before the failure check, so steps lists refused climbs too.
        steps.push_back(next);
        // Only a climb can fail; a step down to the same state still succeeds. With failingClimb
        // at 0 no step fails, as 0 is never above an unsigned state. After a failure the state is
        // unchanged.
        if (next == failingClimb && next > state) {
            vexa::SetError(status, kErrBufferTooSmall);
            return;
        }
        state = next;
    }
    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetUnitNumber() const override { return unitNumber; }
    uint32_t GetInterfaceId() const override { return 0x2A; }
    AttributeMap& GetBoardAttributeMap() override { return boardMap; }
    EncoderManagerInterface* GetEncoderManager() override { return encoders; }
    const ThirdGenCapabilities* GetThirdGenCapabilities() const override { return &capabilities; }

    // This getter and the six after it share Progress, so one progressError makes all of them fail
    // together and return 0.
    uint32_t GetLastTransferredBufferIndex(int32_t& status) override { return Progress(lastTransferredIndex, status); }
    uint32_t GetLastTransferredBufferNum(int32_t& status) override { return Progress(lastTransferredNum, status); }
    uint32_t GetLastAcquiredBufferIndex(int32_t& status) override { return Progress(lastAcquiredIndex, status); }
    uint32_t GetLastAcquiredBufferNum(int32_t& status) override { return Progress(lastAcquiredNum, status); }
    uint32_t GetLastBufferIndex(int32_t& status) override { return Progress(lastIndex, status); }
    uint32_t GetLastBufferNum(int32_t& status) override { return Progress(lastNum, status); }
    uint32_t GetAcquisitionStopCount(int32_t& status) override { return Progress(stopCount, status); }

    CurrentBufferListInfo GetCurrentBufferList() override { return bufferList; }
    bool GetBufferListElementCount(uint32_t publicId, uint32_t& count) override
    {
        // An unknown list id returns false and leaves count as the caller had it.
        const auto found = bufferListSizes.find(publicId);
        if (found == bufferListSizes.end())
            return false;
        count = found->second;
        return true;
    }
    uint32_t GetRAMSize(uint32_t, int32_t&) override { return onboardBytes; }

    uint32_t GetAcquisitionTriggerCount() const override { return static_cast<uint32_t>(triggerActions.size()); }
    bool HasTriggerAction(TriggerAction::Enum action) const override
    {
        for (uint32_t each : triggerActions) {
            if (each == action)
                return true;
        }
        return false;
    }

    void SetTapDemystify(uint32_t kind, int32_t& status) override
    {
        // Each request is recorded, including one with a kind above 6, which then sets the error.
        // A test can thus see both the order of the calls and the refused kinds.
        tapKinds.push_back(kind);
        if (kind > 6)
            vexa::SetError(status, kErrBadTapDemystifyType);
    }
    uint32_t CountTapValidRects() override { return taps; }
    /// The fits of this fake snap widths down to a multiple of `fitStep` and fail where `fitError` says.
    Rect GetFittedAcqWindow(const Rect& window, int32_t& status) override { return Fit(window, status); }
    Rect FitAcqWindow(const Rect& requested, const Rect&, uint32_t, uint32_t, int32_t& status) override
    {
        // The limits and alignments passed in are ignored: all three fitting calls give the same
        // result for the same rectangle.
        return Fit(requested, status);
    }
    Rect FitRect(const Rect& requested, const Rect&, uint32_t, uint32_t, bool, bool, int32_t& status) override
    {
        return Fit(requested, status);
    }

    template <typename T>
    T Get(uint32_t id, int32_t& status)
    {
        // The result is used without a null check, which holds for absent ids as well, because the
        // lookup then gives an attribute that reports kErrAttributeNotSupported. T has to match
        // the attribute's value type.
        return map.LookupTyped<T>(id)->Get(status);
    }
    template <typename T>
    void Set(uint32_t id, const T& value, int32_t& status)
    {
        map.LookupTyped<T>(id)->Set(value, status);
    }

    AttributeMap map;
    AttributeMap boardMap;
    EncoderManagerInterface* encoders = nullptr;
    /// Test images 1 to 6, and acquisition without one; nothing constrained.
    ThirdGenCapabilities capabilities{{}, {1, 1}};
    uint32_t unitNumber = 3;
    // In this state a test's writes of gain or exposure are stored without being sent; tests
    // assign a higher state directly when they want them to take effect at once.
    uint32_t state = ExecutionState::Initialized;
    uint32_t failingClimb = 0;
    std::vector<uint32_t> steps;

    /// The acquisition's numbers, and the error that a unit without a configured acquisition gives.
    int32_t progressError = 0;
    uint32_t lastTransferredIndex = 0, lastTransferredNum = 0, lastAcquiredIndex = 0, lastAcquiredNum = 0;
    uint32_t lastIndex = 0, lastNum = 0, stopCount = 0;
    CurrentBufferListInfo bufferList;
    std::map<uint32_t, uint32_t> bufferListSizes;
    uint32_t onboardBytes = 0;
    std::vector<uint32_t> triggerActions;
    std::vector<uint32_t> tapKinds;
    uint32_t taps = 1;
    // Used as a divisor, so it must not be 0; 1 leaves widths as they are.
    int32_t fitStep = 1;
    int32_t fitError = 0;

protected:
    /// The unit's attributes from `table`; the board's are its type, data width, interface name and lighting
    /// capability (a controller fitted), all writable.
    void BuildMap(DefaultAttributeTable table)
    {
        int32_t status = 0;
        // The member pointer selects which prototype of a row is copied. Copying calls back into
        // the unit, for example SetTapDemystify with kind 0, so the unit's fields must be ready
        // before this runs.
        map.Build(static_cast<AcqUnitAttributeOwner*>(this), table, &DefaultAttributeEntry::zavenna, status);
        boardMap.Build(static_cast<AcqUnitAttributeOwner*>(this), BoardTable(), &DefaultAttributeEntry::zavenna,
                       status);
        EXPECT_EQ(status, 0);
    }

private:
    static DefaultAttributeTable BoardTable()
    {
        using Word = AttributeManagers::Simple<uint32_t, AttributeValidators::True<uint32_t>>;
        using Text = AttributeManagers::Simple<KPString, AttributeValidators::True<KPString>>;
        // Static, so that the rows outlive the call for the table that refers to them. The
        // prototypes are made once and each unit gets its own copies through Build.
        static const DefaultAttributeEntry rows[] = {
            {kAttrBoardType, Make<uint32_t>(Word{0x7C50, {}}, AttributeAccess::kAlways, AttributeAccess::kAlways)},
            {kAttrDataWidth, Make<uint32_t>(Word{8, {}}, AttributeAccess::kAlways, AttributeAccess::kAlways)},
            {kAttrInterfaceName,
             Make<KPString>(Text{KPString("img0"), {}}, AttributeAccess::kAlways, AttributeAccess::kAlways)},
            {kAttrLightingCapabilities,
             Make<uint32_t>(Word{1, {}}, AttributeAccess::kAlways, AttributeAccess::kAlways)},
        };
        return rows;
    }
    uint32_t Progress(uint32_t value, int32_t& status) const
    {
        vexa::SetError(status, progressError);
        // The value is withheld on failure, so a test sees 0 and not a number left in the field.
        return vexa::Failed(progressError) ? 0 : value;
    }
    Rect Fit(const Rect& rect, int32_t& status) const
    {
        // An error already held is kept and gives an empty rectangle, ahead of any fitError.
        if (vexa::Failed(status))
            return Rect();
        if (fitError != 0) {
            vexa::SetError(status, fitError);
            return Rect();
        }
        // Integer division drops the remainder: with a fitStep of 8, a width of 645 gives 645 / 8
        // * 8 = 640. Left, top and height pass through.
        return Rect(rect.left, rect.top, rect.width / fitStep * fitStep, rect.height);
    }
};

class PlainFakeUnit final : public BasicFakeUnit
{
public:
    explicit PlainFakeUnit(DefaultAttributeTable table) { BuildMap(table); }
};

class FakeUnit final : public BasicFakeUnit, public ZavennaAttributeOwner
{
public:
    explicit FakeUnit(DefaultAttributeTable table, std::map<uint32_t, uint16_t> eepromWords = {})
        : eeprom(std::move(eepromWords))
    {
        // The map is built here and not in the base constructor, because virtual calls made there
        // would not reach this class's GetZavenna and the attributes would find no camera head.
        BuildMap(table);
    }

    ZavennaAttributeOwner* GetZavenna() override { return this; }

    double GetExposureIncrement() const override { return 0.0312; }
    double GetExposureMinimum() const override { return 0.00508; }
    // Quantised like any exposure: 2000 / 0.0312 = 64102.56 gives 64103 steps, or 2000.01868 ms,
    // so the maximum lies slightly above the round number.
    double GetExposureMaximum() const override { return QuantiseExposure(2000, 0.0312, 0.00508); }
    double GetExtendedExposureMaximum() const override { return QuantiseExposure(60000, 0.0312, 0.00508); }
    uint32_t GetGainMaximum() const override { return 511; }
    Rect GetMaxImageRect() const override { return sensor; }
    Rect GetSyncRect() const override { return Rect(0, 0, 648, 494); }
    uint32_t GetGainOffset() const override { return 7; }
    uint32_t GetFrameTimingMode() const override { return timingMode; }
    double GetScanModeReadoutTime() const override { return 525 * 0.0312; }
    // Caps the rate when the exposure is short: the default 4.99708 ms gives a frame of about
    // 5.184 ms, which alone would allow some 193 frames per second.
    double GetScanModeMaxFrameRate() const override { return 60.0; }
    std::optional<double> GetBufferTriggerDelayMs() const override { return triggerDelayMs; }
    // The cast truncates, so a current of 0.5 gives level 5 and 0.57 also gives 5.
    uint32_t CurrentToLightingLevel(double current) const override { return static_cast<uint32_t>(current * 10); }
    // The record is only stored, so timingMode and the other fields do not follow what was sent.
    void ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t&) override { sent.push_back(data); }
    void SendSoftwareTrigger(int32_t&) override { ++triggers; }
    bool HasSoftwareTrigger() const override { return softwareTrigger; }
    bool HasLightingController(int32_t&) const override { return lightingController; }
    uint16_t ReadEEPROMWord(uint32_t offset) const override
    {
        const auto found = eeprom.find(offset);
        // A word that the test did not supply reads as 0xFFFF; with the default empty map that
        // holds for every offset.
        return found == eeprom.end() ? 0xFFFF : found->second;
    }
    ZavennaLightingLimits& GetLightingLimits() override { return lighting; }
    void LoadLightingFile(const KPString& headName, int32_t&) override { loadedHeads.push_back(headName.c_str()); }

    std::map<uint32_t, uint16_t> eeprom;
    Rect sensor{0, 0, 640, 480};
    ZavennaLightingLimits lighting;
    bool lightingController = true;
    std::vector<std::string> loadedHeads;
    // Not tied to kAttrFixedFrameRateMode: a test that switches that attribute must also set this
    // field if it wants the unit to report the fixed mode.
    uint32_t timingMode = FrameTimingMode::FreeRunning;
    std::vector<ZavennaConfigurationData> sent;
    int triggers = 0;
    bool softwareTrigger = false;
    // Empty means that no buffer trigger delays the frame; a value, in milliseconds, can stretch
    // the frame time and lower the maximum rate.
    std::optional<double> triggerDelayMs;
};

} // namespace test
