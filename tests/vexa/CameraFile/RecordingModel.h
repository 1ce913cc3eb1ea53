// A camera model that records what the parse context asks of it, one line a call, and can refuse chosen calls.
#pragma once

#include "vexa/source/User/CameraFile/CameraModel.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test {

class RecordingModel : public CameraModel
{
public:
    struct Log
    {
        std::vector<std::string> lines;
        /// Calls whose name starts with one of these fail with this status.
        std::set<std::string> refuse;
    };

    explicit RecordingModel(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    void AddInterfaceInfo(const InterfaceType& type, int32_t& status) override;
    uint32_t GetNumInterfaceInfos() const override { return static_cast<uint32_t>(m_sections.size()); }
    InterfaceType GetInterfaceType(uint32_t section) const override { return m_sections[section].type; }
    bool HasSetting(const InterfaceInfoRef& info, uint32_t key) const override;
    std::optional<uint32_t> FindUnsignedSetting(const InterfaceInfoRef& info, uint32_t key) const override;
    void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, uint32_t value, int32_t& status) override;
    void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, double value, int32_t& status) override;
    void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const std::string& value, int32_t& status) override;
    void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingRect& value, int32_t& status) override;
    void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingTable& value,
                        int32_t& status) override;
    void SetAcquisitionTrigger(const InterfaceInfoRef& info, uint32_t type, uint32_t number, uint32_t polarity,
                               uint32_t action, double delay, uint32_t unit, int32_t& status) override;
    int32_t AddTap(const InterfaceInfoRef& info) override;
    void SetTapPosition(const InterfaceInfoRef& info, uint32_t tap, uint32_t position) override;
    void SetTapsSimultaneous(const InterfaceInfoRef& info, bool simultaneous) override;
    uint32_t GetNumTaps(const InterfaceInfoRef& info) const override;

    uint32_t CreateAction(uint32_t listId, CameraActionType type, int32_t& status) override;
    void SetInterfaceType(uint32_t actionId, const InterfaceType& type, int32_t& status) override;
    void UseBoundAttribute(uint32_t actionId, bool useAttribute, int32_t& status) override;
    uint32_t CreateExpression(uint32_t actionId, uint32_t line, int32_t& status) override;
    void AddNumericExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                              uint32_t constant, int32_t& status) override;
    void AddStringExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                             const std::string& attributeName, int32_t& status) override;
    void SetInitialState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status) override;
    void SetIdleState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status) override;

    uint32_t CreateNumericAttribute(const std::string& name, int32_t& status) override;
    uint32_t CreateStringAttribute(const std::string& name, int32_t& status) override;
    void ConnectAttributes(uint32_t parentId, uint32_t childId, uint32_t valueId, int32_t& status) override;
    uint32_t CreateValue(uint32_t attributeId, const std::string& name, int32_t& status) override;

    void SetField(uint32_t itemId, CameraItemField field, uint32_t value, int32_t& status) override;
    uint32_t GetField(uint32_t itemId, CameraItemField field) const override;
    void SetNumber(uint32_t itemId, CameraItemNumber field, double value, int32_t& status) override;
    void SetText(uint32_t itemId, CameraItemText field, const std::string& value, int32_t& status) override;

    void CleanupInterfaceActions(int32_t& status) override;

    void PrintInterfaceInfo(std::FILE* file, uint32_t section, uint32_t level) const override;
    uint32_t GetNumDefaultActions() const override { return static_cast<uint32_t>(m_defaultActions.size()); }
    CameraActionType GetDefaultActionType(uint32_t index) const override;
    void PrintDefaultAction(std::FILE* file, uint32_t index, uint32_t level) const override;
    void PrintAttributes(std::FILE* file, uint32_t level) const override;

    std::optional<SettingTable> FindTableSetting(uint32_t section, uint32_t key) const override;
    void RemoveInterfaceInfo(uint32_t section) override;
    void CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status) override;
    void ApplyInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, int32_t& status) override;
    void ReadInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, bool allKeys, int32_t& status) override;
    void BuildInterfaceInfo(uint32_t from, const InterfaceType& fromType, const InterfaceType& to,
                            int32_t& status) override;
    void BuildInterfaceActions(const InterfaceType& from, const InterfaceType& to, int32_t& status) override;
    void CopyToUnit(VEXAAcqUnit& unit, int32_t& status) const override;
    void CopyFromUnit(VEXAAcqUnit& unit, int32_t& status) override;

private:
    struct Section
    {
        InterfaceType type;
        int32_t tapCounter = -1;
        uint32_t taps[8] = {};
        std::map<uint32_t, std::string> settings; // key: printed value
        std::map<uint32_t, uint32_t> unsignedSettings;
        std::map<uint32_t, SettingTable> tables;
    };

    /// Records the call; false, with the status set, when the call is to fail.
    bool Record(const std::string& line, int32_t& status) const;
    void Note(const std::string& line) const { m_log->lines.push_back(line); }
    Section& SectionOf(const InterfaceInfoRef& info);
    const Section& SectionOf(const InterfaceInfoRef& info) const;
    uint32_t NewId() { return 0x80000000u | ++m_lastId; }

    std::shared_ptr<Log> m_log;
    std::vector<Section> m_sections;
    std::map<uint32_t, Section> m_actionSections;
    std::map<std::pair<uint32_t, CameraItemField>, uint32_t> m_fields;
    std::vector<std::pair<uint32_t, CameraActionType>> m_defaultActions;
    std::vector<std::string> m_roots;
    uint32_t m_lastId = 0;
};

/// "#n" for the id 0x8000000n, "list" for the default action list.
std::string IdName(uint32_t id);

} // namespace test
