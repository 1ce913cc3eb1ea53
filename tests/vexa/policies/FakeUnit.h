// An acquisition unit with a camera head, as its attributes see it: a state that tests set, the steps it is asked
// for, and the records sent to the head.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace test {

/// A prototype for a test's default table.
template <typename T, typename Manager>
Attribute* Make(Manager manager, uint32_t get, uint32_t set)
{
    return AcqUnitAttribute<T, Manager>::Create(manager, get, set);
}

class FakeUnit final : public AcqUnitAttributeOwner, public ZavennaAttributeOwner
{
public:
    explicit FakeUnit(DefaultAttributeTable table, std::map<uint32_t, uint16_t> eepromWords = {})
        : eeprom(std::move(eepromWords))
    {
        int32_t status = 0;
        map.Build(static_cast<AcqUnitAttributeOwner*>(this), table, &DefaultAttributeEntry::zavenna, status);
        EXPECT_EQ(status, 0);
    }

    uint32_t GetExecutionState() const override { return state; }
    /// A step up to `failingClimb` fails the way a configured unit without its buffer list does.
    void ChangeExecutionState(uint32_t next, int32_t& status) override
    {
        steps.push_back(next);
        if (next == failingClimb && next > state) {
            vexa::SetError(status, kErrBufferTooSmall);
            return;
        }
        state = next;
    }
    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetUnitNumber() const override { return 3; }
    uint32_t GetInterfaceId() const override { return 0x2A; }
    ZavennaAttributeOwner* GetZavenna() override { return this; }

    double GetExposureIncrement() const override { return 0.0312; }
    double GetExposureMinimum() const override { return 0.00508; }
    double GetExposureMaximum() const override { return QuantiseExposure(2000, 0.0312, 0.00508); }
    double GetExtendedExposureMaximum() const override { return QuantiseExposure(60000, 0.0312, 0.00508); }
    uint32_t GetGainMaximum() const override { return 511; }
    uint32_t GetGainOffset() const override { return 7; }
    uint32_t GetFrameTimingMode() const override { return timingMode; }
    double GetScanModeReadoutTime() const override { return 525 * 0.0312; }
    double GetScanModeMaxFrameRate() const override { return 60.0; }
    std::optional<double> GetBufferTriggerDelayMs() const override { return triggerDelayMs; }
    uint32_t CurrentToLightingLevel(double current) const override { return static_cast<uint32_t>(current * 10); }
    void ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t&) override { sent.push_back(data); }
    void SendSoftwareTrigger(int32_t&) override { ++triggers; }
    bool HasSoftwareTrigger() const override { return softwareTrigger; }
    bool HasLightingController(int32_t&) const override { return lightingController; }
    uint16_t ReadEEPROMWord(uint32_t offset) const override
    {
        const auto found = eeprom.find(offset);
        return found == eeprom.end() ? 0xFFFF : found->second;
    }
    ZavennaLightingLimits& GetLightingLimits() override { return lighting; }
    void LoadLightingFile(const KPString& headName, int32_t&) override { loadedHeads.push_back(headName.c_str()); }

    template <typename T>
    T Get(uint32_t id, int32_t& status)
    {
        return map.LookupTyped<T>(id)->Get(status);
    }
    template <typename T>
    void Set(uint32_t id, const T& value, int32_t& status)
    {
        map.LookupTyped<T>(id)->Set(value, status);
    }

    std::map<uint32_t, uint16_t> eeprom;
    AttributeMap map;
    ZavennaLightingLimits lighting;
    bool lightingController = true;
    std::vector<std::string> loadedHeads;
    uint32_t state = ExecutionState::Initialized;
    uint32_t failingClimb = 0;
    uint32_t timingMode = FrameTimingMode::FreeRunning;
    std::vector<uint32_t> steps;
    std::vector<ZavennaConfigurationData> sent;
    int triggers = 0;
    bool softwareTrigger = false;
    std::optional<double> triggerDelayMs;
};

} // namespace test
