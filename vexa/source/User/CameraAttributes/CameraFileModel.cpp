#include "vexa/source/User/CameraAttributes/CameraFileModel.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/CameraAttributes/CameraActionClock.h"
#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/CameraFile/InterfaceBuilder.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

/// What the camera model keeps of a text of the file: the part before its first NUL, without the blanks that end
/// that part. The reader removes the blanks that end a text, so a text kept with them would read back without.
std::string Held(const std::string& text)
{
    const std::string part = text.substr(0, text.find('\0'));
    return part.substr(0, part.find_last_not_of(" \t") + 1);
}

} // namespace

CameraFileModel::CameraFileModel(AcqUnitAttributeOwner* unit, int32_t& status)
    : m_unit(unit), m_attributes(unit, status),
      m_defaultActions(new (std::nothrow) CameraActionList(unit, CameraActionList::kDefaultListName, status))
{
    if (m_defaultActions == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
}

std::unique_ptr<CameraModel> CameraFileModel::Create(int32_t& status)
{
    std::unique_ptr<CameraFileModel> model(new (std::nothrow) CameraFileModel(nullptr, status));
    if (model == nullptr || vexa::Failed(status)) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    return model;
}

// Sections and the descriptions of interface actions.

InterfaceInfo* CameraFileModel::Info(const InterfaceInfoRef& info, int32_t* status) const
{
    InterfaceInfo* found = nullptr;
    if (info.kind == InterfaceInfoRef::Kind::Section) {
        if (info.indexOrId < m_sections.size())
            found = const_cast<InterfaceInfo*>(&m_sections[info.indexOrId].info);
    } else if (auto* action = dynamic_cast<CameraActionInterface*>(FindAction(info.indexOrId))) {
        found = &action->GetInfo();
    }
    if (found == nullptr && status != nullptr)
        vexa::SetError(*status, kErrFileFormat);
    return found;
}

void CameraFileModel::AddInterfaceInfo(const InterfaceType& type, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    try {
        m_sections.push_back(Section{InterfaceInfo(type)});
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

InterfaceType CameraFileModel::GetInterfaceType(uint32_t section) const
{
    return section < m_sections.size() ? m_sections[section].info.GetType() : InterfaceType{};
}

bool CameraFileModel::HasSetting(const InterfaceInfoRef& info, uint32_t key) const
{
    const InterfaceInfo* found = Info(info);
    return found != nullptr && found->HasSetting(key);
}

std::optional<uint32_t> CameraFileModel::FindUnsignedSetting(const InterfaceInfoRef& info, uint32_t key) const
{
    const InterfaceInfo* found = Info(info);
    if (found == nullptr || !found->Holds<uint32_t>(key))
        return std::nullopt;
    int32_t status = 0;
    return found->GetValue<uint32_t>(key, status);
}

template <typename T>
void CameraFileModel::SetSetting(const InterfaceInfoRef& info, uint32_t key, const T& value, int32_t& status)
{
    if (InterfaceInfo* found = Info(info, &status))
        found->SetValue(key, value, status);
}

void CameraFileModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, uint32_t value, int32_t& status)
{
    SetSetting(info, key, value, status);
}

void CameraFileModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, double value, int32_t& status)
{
    SetSetting(info, key, value, status);
}

void CameraFileModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const std::string& value,
                                     int32_t& status)
{
    const KPString text(Held(value).c_str());
    if (text.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    SetSetting(info, key, text, status);
}

void CameraFileModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingRect& value,
                                     int32_t& status)
{
    SetSetting(info, key, Rect(value.left, value.top, value.width, value.height), status);
}

void CameraFileModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingTable& value,
                                     int32_t& status)
{
    AttrVector64 table{};
    std::copy(value.begin(), value.end(), table.begin());
    SetSetting(info, key, table, status);
}

void CameraFileModel::SetAcquisitionTrigger(const InterfaceInfoRef& info, uint32_t type, uint32_t number,
                                            uint32_t polarity, uint32_t action, double delay, uint32_t unit,
                                            int32_t& status)
{
    if (InterfaceInfo* found = Info(info, &status))
        found->SetAcquisitionTrigger(type, number, polarity, action, unit, status, delay);
}

int32_t* CameraFileModel::TapCounter(const InterfaceInfoRef& info)
{
    if (info.kind == InterfaceInfoRef::Kind::Section)
        return info.indexOrId < m_sections.size() ? &m_sections[info.indexOrId].tapCounter : nullptr;
    for (auto& [id, counter] : m_actionTapCounters)
        if (id == info.indexOrId)
            return &counter;
    m_actionTapCounters.emplace_back(info.indexOrId, -1);
    return &m_actionTapCounters.back().second;
}

int32_t CameraFileModel::AddTap(const InterfaceInfoRef& info)
{
    int32_t* counter = Info(info) != nullptr ? TapCounter(info) : nullptr;
    return counter != nullptr ? ++*counter : -1;
}

void CameraFileModel::SetTapPosition(const InterfaceInfoRef& info, uint32_t tap, uint32_t position)
{
    if (InterfaceInfo* found = Info(info))
        found->SetTapPosition(tap, position);
}

void CameraFileModel::SetTapsSimultaneous(const InterfaceInfoRef& info, bool simultaneous)
{
    if (InterfaceInfo* found = Info(info))
        found->SetTapStacked(simultaneous);
}

uint32_t CameraFileModel::GetNumTaps(const InterfaceInfoRef& info) const
{
    const InterfaceInfo* found = Info(info);
    return found != nullptr ? found->GetNumTaps() : 0;
}

// Actions.

CameraActionList* CameraFileModel::FindList(uint32_t id) const
{
    if (id == 0)
        return m_defaultActions.get();
    return m_attributes.FindActionListFromId(id);
}

CameraAction* CameraFileModel::FindAction(uint32_t id) const
{
    if (CameraAction* action = m_defaultActions->FindActionFromId(id))
        return action;
    return m_attributes.FindActionFromId(id);
}

template <typename Kind>
Kind* CameraFileModel::ActionOf(uint32_t id, int32_t& status) const
{
    auto* action = dynamic_cast<Kind*>(FindAction(id));
    if (action == nullptr)
        vexa::SetError(status, kErrFileFormat);
    return action;
}

template <typename Kind>
Kind* CameraFileModel::AttributeOf(uint32_t id, int32_t& status) const
{
    auto* attribute = dynamic_cast<Kind*>(m_attributes.FindActionListFromId(id));
    if (attribute == nullptr)
        vexa::SetError(status, kErrFileFormat);
    return attribute;
}

uint32_t CameraFileModel::CreateAction(uint32_t listId, CameraActionType type, int32_t& status)
{
    CameraActionList* list = FindList(listId);
    if (list == nullptr) {
        vexa::SetError(status, kErrFileFormat);
        return 0;
    }
    return list->CreateAction(static_cast<uint32_t>(type), status);
}

void CameraFileModel::SetInterfaceType(uint32_t actionId, const InterfaceType& type, int32_t& status)
{
    if (auto* action = ActionOf<CameraActionInterface>(actionId, status))
        action->SetInterfaceType(type);
}

void CameraFileModel::UseBoundAttribute(uint32_t actionId, bool useAttribute, int32_t& status)
{
    if (auto* action = ActionOf<CameraActionClock>(actionId, status))
        action->UseBoundAttribute(useAttribute, status);
}

uint32_t CameraFileModel::CreateExpression(uint32_t actionId, uint32_t line, int32_t& status)
{
    auto* action = ActionOf<CameraActionPG>(actionId, status);
    return action != nullptr ? action->CreateExpression(line, status) : 0;
}

PGExpressionList* CameraFileModel::ExpressionOf(uint32_t actionId, uint32_t line, uint32_t expressionId,
                                                int32_t& status) const
{
    auto* action = ActionOf<CameraActionPG>(actionId, status);
    PGExpressionList* expression =
        action != nullptr ? action->FindExpressionListFromId(line, expressionId, status) : nullptr;
    if (expression == nullptr)
        vexa::SetError(status, kErrFileFormat);
    return expression;
}

void CameraFileModel::AddNumericExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                                           uint32_t constant, int32_t& status)
{
    if (PGExpressionList* expression = ExpressionOf(actionId, line, expressionId, status))
        expression->AddNumericExpression(operation, constant, status);
}

void CameraFileModel::AddStringExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                                          const std::string& attributeName, int32_t& status)
{
    if (PGExpressionList* expression = ExpressionOf(actionId, line, expressionId, status))
        expression->AddStringExpression(operation, Held(attributeName).c_str(), status);
}

void CameraFileModel::SetInitialState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status)
{
    if (auto* action = ActionOf<CameraActionPG>(actionId, status))
        action->SetInitialState(line, state, status);
}

void CameraFileModel::SetIdleState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status)
{
    if (auto* action = ActionOf<CameraActionPG>(actionId, status))
        action->SetIdleState(line, state, status);
}

// Attributes.

uint32_t CameraFileModel::CreateNumericAttribute(const std::string& name, int32_t& status)
{
    return m_attributes.CreateNumericAttribute(Held(name).c_str(), status);
}

uint32_t CameraFileModel::CreateStringAttribute(const std::string& name, int32_t& status)
{
    return m_attributes.CreateStringAttribute(Held(name).c_str(), status);
}

void CameraFileModel::ConnectAttributes(uint32_t parentId, uint32_t childId, uint32_t valueId, int32_t& status)
{
    m_attributes.ConnectAttributes(parentId, childId, valueId, status);
}

uint32_t CameraFileModel::CreateValue(uint32_t attributeId, const std::string& name, int32_t& status)
{
    auto* attribute = AttributeOf<CameraAttributeString>(attributeId, status);
    return attribute != nullptr ? attribute->CreateValue(Held(name).c_str(), status) : 0;
}

// Fields.

void CameraFileModel::SetField(uint32_t itemId, CameraItemField field, uint32_t value, int32_t& status)
{
    const auto pg = [&](auto apply) {
        if (auto* action = ActionOf<CameraActionPG>(itemId, status))
            apply(*action);
    };
    const auto serial = [&](auto apply) {
        if (auto* action = ActionOf<CameraActionSerial>(itemId, status))
            apply(*action);
    };
    const auto numeric = [&](auto apply) {
        if (auto* attribute = AttributeOf<CameraAttributeNumeric>(itemId, status))
            apply(*attribute);
    };
    const auto signedValue = static_cast<int32_t>(value);
    switch (field) {
    case CameraItemField::PGClock: return pg([&](CameraActionPG& a) { a.SetSource(value); });
    case CameraItemField::PGPulseMode: return pg([&](CameraActionPG& a) { a.SetPulseMode(value); });
    case CameraItemField::PGRepeatSourceValue: return pg([&](CameraActionPG& a) { a.SetMinWaveformTicks(value); });
    // A fixed repeat length is all the action knows of its repeat source.
    case CameraItemField::PGRepeatSourceKind:
    case CameraItemField::PGRepeatSourceLine: return pg([](CameraActionPG&) {});
    case CameraItemField::PGTimingWord: return pg([&](CameraActionPG& a) { a.SetGatePolarity(value); });
    case CameraItemField::PGCaptureFollowsPG: return pg([&](CameraActionPG& a) { a.SetCaptureFollowsPG(value); });
    case CameraItemField::ClockValueIsFloat:
        if (auto* action = ActionOf<CameraActionClock>(itemId, status))
            action->UseFormattedValue(value != 0);
        return;
    case CameraItemField::SerialTimeout: return serial([&](CameraActionSerial& a) { a.SetTimeout(value); });
    case CameraItemField::SerialDelay: return serial([&](CameraActionSerial& a) { a.SetDelay(value); });
    case CameraItemField::SerialChecksum: return serial([&](CameraActionSerial& a) { a.SetChecksum(value); });
    case CameraItemField::NumericMin: return numeric([&](CameraAttributeNumeric& a) { a.SetMin(signedValue); });
    case CameraItemField::NumericMax: return numeric([&](CameraAttributeNumeric& a) { a.SetMax(signedValue); });
    case CameraItemField::NumericIncrement: return numeric([&](CameraAttributeNumeric& a) { a.SetIncrement(value); });
    case CameraItemField::NumericCurrent: return numeric([&](CameraAttributeNumeric& a) { a.SetCurrent(signedValue); });
    case CameraItemField::NumericDefault: return numeric([&](CameraAttributeNumeric& a) { a.SetDefault(signedValue); });
    case CameraItemField::DisplayPrecision: return numeric([&](CameraAttributeNumeric& a) { a.SetPrecision(value); });
    case CameraItemField::DisplayOffsetFirst:
        return numeric([&](CameraAttributeNumeric& a) { a.SetOffsetFirst(value != 0); });
    case CameraItemField::DisplayOrderFixed:
        return numeric([&](CameraAttributeNumeric& a) { a.SetOrderFixed(value != 0); });
    }
    vexa::SetError(status, kErrFileFormat);
}

uint32_t CameraFileModel::GetField(uint32_t itemId, CameraItemField field) const
{
    int32_t status = 0;
    if (field == CameraItemField::DisplayOrderFixed || field == CameraItemField::DisplayOffsetFirst) {
        const auto* attribute = AttributeOf<CameraAttributeNumeric>(itemId, status);
        if (attribute == nullptr)
            return 0;
        return field == CameraItemField::DisplayOrderFixed ? attribute->GetOrderFixed() : attribute->GetOffsetFirst();
    }
    if (field == CameraItemField::ClockValueIsFloat) {
        const auto* action = ActionOf<CameraActionClock>(itemId, status);
        return action != nullptr && action->GetUseFormattedValue() ? 1 : 0;
    }
    return 0;
}

void CameraFileModel::SetNumber(uint32_t itemId, CameraItemNumber field, double value, int32_t& status)
{
    if (field == CameraItemNumber::ClockFrequency) {
        if (auto* action = ActionOf<CameraActionClock>(itemId, status))
            action->SetFreq(value);
        return;
    }
    auto* attribute = AttributeOf<CameraAttributeNumeric>(itemId, status);
    if (attribute == nullptr)
        return;
    // The parser decides the conversion order from the order of the lines; only the number is set here.
    const bool fixed = attribute->GetOrderFixed();
    const bool offsetFirst = attribute->GetOffsetFirst();
    if (field == CameraItemNumber::DisplayMultiplier)
        attribute->SetMultiplier(value);
    else
        attribute->SetOffset(value);
    attribute->SetOrderFixed(fixed);
    attribute->SetOffsetFirst(offsetFirst);
}

void CameraFileModel::SetText(uint32_t itemId, CameraItemText field, const std::string& text, int32_t& status)
{
    const std::string value = Held(text);
    switch (field) {
    case CameraItemText::SerialCommand:
    case CameraItemText::SerialResponse:
        if (auto* action = ActionOf<CameraActionSerial>(itemId, status)) {
            const auto length = static_cast<uint32_t>(value.size());
            if (field == CameraItemText::SerialCommand)
                action->SetCommand(value.c_str(), length, status);
            else
                action->SetResponse(value.c_str(), length, status);
        }
        return;
    case CameraItemText::DisplayUnits:
        if (auto* attribute = AttributeOf<CameraAttributeNumeric>(itemId, status))
            attribute->SetUnits(value.c_str(), status);
        return;
    case CameraItemText::ListCurrent:
    case CameraItemText::ListDefault:
        if (auto* attribute = AttributeOf<CameraAttributeString>(itemId, status)) {
            if (field == CameraItemText::ListCurrent)
                attribute->SetCurrent(value.c_str(), status);
            else
                attribute->SetDefault(value.c_str(), status);
        }
        return;
    }
    vexa::SetError(status, kErrFileFormat);
}

void CameraFileModel::CleanupInterfaceActions(int32_t& status)
{
    std::vector<const InterfaceInfo*> infos;
    try {
        for (const Section& section : m_sections)
            infos.push_back(&section.info);
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory);
    }
    const auto count = static_cast<uint32_t>(infos.size());
    m_defaultActions->CleanupInterfaceActions(infos.data(), count, status);
    m_attributes.CleanupInterfaceActions(infos.data(), count, status);
}

// Writing.

void CameraFileModel::PrintInterfaceInfo(std::FILE* file, uint32_t section, uint32_t level) const
{
    if (section < m_sections.size())
        m_sections[section].info.Print(file, true, level);
}

CameraActionType CameraFileModel::GetDefaultActionType(uint32_t index) const
{
    const CameraAction* action = m_defaultActions->GetAction(index);
    if (dynamic_cast<const CameraActionPG*>(action) != nullptr)
        return CameraActionType::PG;
    if (dynamic_cast<const CameraActionInterface*>(action) != nullptr)
        return CameraActionType::Interface;
    if (dynamic_cast<const CameraActionSerial*>(action) != nullptr)
        return CameraActionType::Serial;
    return CameraActionType::Clock;
}

void CameraFileModel::PrintDefaultAction(std::FILE* file, uint32_t index, uint32_t level) const
{
    if (const CameraAction* action = m_defaultActions->GetAction(index))
        action->Print(file, level);
}

void CameraFileModel::PrintAttributes(std::FILE* file, uint32_t level) const
{
    m_attributes.Print(file, level);
}

// A unit and the sections derived for other boards.

std::optional<SettingTable> CameraFileModel::FindTableSetting(uint32_t section, uint32_t key) const
{
    if (section >= m_sections.size() || !m_sections[section].info.Holds<AttrVector64>(key))
        return std::nullopt;
    int32_t status = 0;
    const AttrVector64 table = m_sections[section].info.GetValue<AttrVector64>(key, status);
    SettingTable result{};
    std::copy(table.begin(), table.end(), result.begin());
    return result;
}

void CameraFileModel::RemoveInterfaceInfo(uint32_t section)
{
    if (section < m_sections.size())
        m_sections.erase(m_sections.begin() + section);
}

void CameraFileModel::CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status)
{
    if (vexa::Failed(status) || section >= m_sections.size())
        return;
    try {
        Section copy{m_sections[section].info};
        copy.info.SetType(type);
        m_sections.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void CameraFileModel::ApplyInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, int32_t& status)
{
    if (section >= m_sections.size())
        return vexa::SetError(status, kErrFileFormat);
    ::ApplyInterfaceInfo(m_sections[section].info, &unit, status);
}

void CameraFileModel::ReadInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, bool, int32_t& status)
{
    if (section >= m_sections.size())
        return vexa::SetError(status, kErrFileFormat);
    ::ReadInterfaceInfo(m_sections[section].info, unit, status);
}

void CameraFileModel::BuildInterfaceInfo(uint32_t from, const InterfaceType& fromType, const InterfaceType& to,
                                         int32_t& status)
{
    if (vexa::Failed(status) || from >= m_sections.size())
        return;
    try {
        std::vector<AttributeKey> keys;
        InterfaceBuilder::GetSupportedKeys(to, keys, status);
        if (vexa::Failed(status))
            return;
        const InterfaceInfo& source = m_sections[from].info;
        if (!InterfaceBuilder::CanBeBuilt(fromType, to, source, keys) ||
            !m_defaultActions->CanInterfaceSupportBeBuilt(fromType, to, keys) ||
            !m_attributes.CanInterfaceSupportBeBuilt(fromType, to, keys))
            return;
        Section built{InterfaceBuilder::Build(fromType, to, source, keys, status)};
        if (vexa::Failed(status))
            return;
        m_sections.push_back(std::move(built));
        m_defaultActions->BuildInterface(fromType, to, keys, status);
        m_attributes.BuildInterface(fromType, to, keys, status);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void CameraFileModel::BuildInterfaceActions(const InterfaceType& from, const InterfaceType& to, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    try {
        std::vector<AttributeKey> keys;
        InterfaceBuilder::GetSupportedKeys(to, keys, status);
        m_defaultActions->BuildInterface(from, to, keys, status);
        m_attributes.BuildInterface(from, to, keys, status);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void CameraFileModel::CopyToUnit(VEXAAcqUnit& unit, int32_t& status) const
{
    if (auto* attributes = dynamic_cast<CameraAttributeList*>(unit.GetCameraAttributeList()))
        attributes->CopyFrom(m_attributes, status);
    CloneCameraActionList(unit, *m_defaultActions, status);
}

void CameraFileModel::CopyFromUnit(VEXAAcqUnit& unit, int32_t& status)
{
    if (const auto* attributes = dynamic_cast<const CameraAttributeList*>(unit.GetCameraAttributeList()))
        m_attributes.CopyFrom(*attributes, status);
    const auto* defaults = dynamic_cast<const CameraActionList*>(unit.GetDefaultActionList());
    if (defaults == nullptr || vexa::Failed(status))
        return;
    std::unique_ptr<CameraActionList> copy(defaults->Clone(m_unit, status));
    if (copy != nullptr && !vexa::Failed(status))
        m_defaultActions = std::move(copy);
}
