// The camera model that a new-style camera file becomes: its interface sections, its own actions and its camera
// attributes, built by the parser through ids and written back by the camera-file printer.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraActionList.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraFile/CameraModel.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class PGExpressionList;

class CameraFileModel final : public CameraModel
{
public:
    /// A model for `unit`, which may be null for a file that is only read and written.
    CameraFileModel(AcqUnitAttributeOwner* unit, int32_t& status);
    /// The factory that start-up installs.
    static std::unique_ptr<CameraModel> Create(int32_t& status);

    CameraAttributeList& Attributes() { return m_attributes; }
    CameraActionList& DefaultActions() { return *m_defaultActions; }
    InterfaceInfo& GetSection(uint32_t index) { return m_sections[index].info; }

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
    uint32_t GetNumDefaultActions() const override { return m_defaultActions->GetNumActions(); }
    CameraActionType GetDefaultActionType(uint32_t index) const override;
    void PrintDefaultAction(std::FILE* file, uint32_t index, uint32_t level) const override;
    void PrintAttributes(std::FILE* file, uint32_t level) const override;

    std::optional<SettingTable> FindTableSetting(uint32_t section, uint32_t key) const override;
    void RemoveInterfaceInfo(uint32_t section) override;
    void CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status) override;
    void ApplyInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, int32_t& status) override;
    /// Every attribute of the unit and of its board, whichever `allKeys` says: a section read from a unit holds
    /// them all.
    void ReadInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, bool allKeys, int32_t& status) override;
    void BuildInterfaceInfo(uint32_t from, const InterfaceType& fromType, const InterfaceType& to,
                            int32_t& status) override;
    void BuildInterfaceActions(const InterfaceType& from, const InterfaceType& to, int32_t& status) override;
    void CopyToUnit(VEXAAcqUnit& unit, int32_t& status) const override;
    void CopyFromUnit(VEXAAcqUnit& unit, int32_t& status) override;

private:
    struct Section
    {
        InterfaceInfo info;
        /// The Tap statements seen so far, less one.
        int32_t tapCounter = -1;
    };
    /// The description a reference names, or null (0xBFF60018 when a status is given).
    InterfaceInfo* Info(const InterfaceInfoRef& info, int32_t* status = nullptr) const;
    int32_t* TapCounter(const InterfaceInfoRef& info);
    template <typename T>
    void SetSetting(const InterfaceInfoRef& info, uint32_t key, const T& value, int32_t& status);
    /// The action list of that id: 0 the file's own, else an attribute or a value.
    CameraActionList* FindList(uint32_t id) const;
    CameraAction* FindAction(uint32_t id) const;
    /// The action of that id as its kind; null with 0xBFF60018 when there is none of that kind.
    template <typename Kind>
    Kind* ActionOf(uint32_t id, int32_t& status) const;
    template <typename Kind>
    Kind* AttributeOf(uint32_t id, int32_t& status) const;
    PGExpressionList* ExpressionOf(uint32_t actionId, uint32_t line, uint32_t expressionId, int32_t& status) const;

    AcqUnitAttributeOwner* m_unit;
    CameraAttributeList m_attributes;
    std::unique_ptr<CameraActionList> m_defaultActions;
    std::vector<Section> m_sections;
    /// The tap counters of interface actions, by action id.
    std::vector<std::pair<uint32_t, int32_t>> m_actionTapCounters;
};
