// A camera model that keeps only what the grammar reads back while it parses (the sections' types, unsigned settings
// and taps, the kinds of the open items and the display order), so that a file can be checked without a unit and
// without the full camera model: the syntax check of a camera file and the check of a text before it is saved.
#pragma once

#include "vexa/source/User/CameraFile/CameraModel.h"

#include <map>
#include <memory>
#include <vector>

class SyntaxCheckModel final : public CameraModel
{
public:
    void AddInterfaceInfo(const InterfaceType& type, int32_t& status) override;
    uint32_t GetNumInterfaceInfos() const override { return static_cast<uint32_t>(m_sections.size()); }
    InterfaceType GetInterfaceType(uint32_t section) const override;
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
    void SetTapsSimultaneous(const InterfaceInfoRef&, bool) override {}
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
    void ConnectAttributes(uint32_t, uint32_t, uint32_t, int32_t&) override {}
    uint32_t CreateValue(uint32_t attributeId, const std::string& name, int32_t& status) override;

    void SetField(uint32_t itemId, CameraItemField field, uint32_t value, int32_t& status) override;
    uint32_t GetField(uint32_t itemId, CameraItemField field) const override;
    void SetNumber(uint32_t, CameraItemNumber, double, int32_t&) override {}
    void SetText(uint32_t, CameraItemText, const std::string&, int32_t&) override {}

    void CleanupInterfaceActions(int32_t&) override {}

    // Nothing is printed or applied from a checked file.
    void PrintInterfaceInfo(std::FILE*, uint32_t, uint32_t) const override {}
    uint32_t GetNumDefaultActions() const override { return 0; }
    CameraActionType GetDefaultActionType(uint32_t) const override { return CameraActionType::Clock; }
    void PrintDefaultAction(std::FILE*, uint32_t, uint32_t) const override {}
    void PrintAttributes(std::FILE*, uint32_t) const override {}
    std::optional<SettingTable> FindTableSetting(uint32_t, uint32_t) const override { return std::nullopt; }
    void RemoveInterfaceInfo(uint32_t section) override;
    void CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status) override;
    void ApplyInterfaceInfo(uint32_t, VEXAAcqUnit&, int32_t& status) override;
    void ReadInterfaceInfo(uint32_t, VEXAAcqUnit&, bool, int32_t& status) override;
    void BuildInterfaceInfo(uint32_t, const InterfaceType&, const InterfaceType&, int32_t&) override {}
    void BuildInterfaceActions(const InterfaceType&, const InterfaceType&, int32_t&) override {}
    void CopyToUnit(VEXAAcqUnit&, int32_t& status) const override;
    void CopyFromUnit(VEXAAcqUnit&, int32_t& status) override;

private:
    /// What the grammar asks again of a section or an interface action.
    struct Section
    {
        InterfaceType type;
        int32_t tapCounter = -1;
        uint32_t taps[8] = {};
        /// Each setting's value type; an unsigned one with its value.
        std::map<uint32_t, std::pair<int, uint32_t>> settings;
    };
    enum class Kind
    {
        Clock,
        Interface,
        PG,
        Serial,
        NumericAttribute,
        ListAttribute,
        Value,
        Expression
    };
    struct Item
    {
        Kind kind;
        uint32_t owner; // the list that holds an action or value; 0 for the file's own list and for attributes
    };

    Section* SectionOf(const InterfaceInfoRef& info);
    const Section* SectionOf(const InterfaceInfoRef& info) const;
    /// A key keeps the value type it was first given, as a section's settings do.
    void Set(const InterfaceInfoRef& info, uint32_t key, int type, uint32_t value, int32_t& status);
    uint32_t NewItem(Kind kind, uint32_t owner);
    bool IsKind(uint32_t id, Kind kind) const;
    /// A line of a PG action that the action has: 0 to 7.
    bool IsPGLine(uint32_t actionId, uint32_t line, int32_t& status) const;

    std::vector<Section> m_sections;
    std::map<uint32_t, Section> m_interfaceActions;
    std::map<uint32_t, Item> m_items;
    std::map<std::pair<uint32_t, CameraItemField>, uint32_t> m_fields;
    uint32_t m_lastId = 0;
};

/// A new syntax-check model.
std::unique_ptr<CameraModel> CreateSyntaxCheckModel(int32_t& status);
