/*
 * Carries interface descriptions between an acquisition unit and other descriptions. Reading asks
 * the unit for its attribute keys, makes a zero setting for each id not yet held and captures the
 * unit's value into it; writing pushes the settings first, then the tap geometry, then the
 * triggers. The C++ type of a setting follows the type in the attribute key, and both directions
 * use the typed binders in the setting list. An error already held in the caller's status makes
 * applying, merging, copying and adding a trigger do nothing.
 */
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include "vexa/source/Kernel/StatusRules.h"

#include <algorithm>
#include <memory>
#include <new>

using vexa::Failed;
using vexa::SetError;

void InterfaceInfo::AddDefaultSetting(const AttributeKey& key, int32_t& status)
{
    // The zero must have the C++ type that Capture later asks for, since CaptureValue skips a
    // setting whose type differs from the attribute's.
    switch (key.type) {
    case AttributeType::U32: return SetValue<uint32_t>(key.id, 0, status);
    case AttributeType::Double: return SetValue<double>(key.id, 0.0, status);
    case AttributeType::Vector64: return SetValue(key.id, AttrVector64{}, status);
    case AttributeType::Rect: return SetValue(key.id, Rect{}, status);
    case AttributeType::String: return SetValue(key.id, KPString{}, status);
    case AttributeType::Vector32: return SetValue(key.id, AttrVector32{}, status);
    case AttributeType::U64: return SetValue<u64>(key.id, u64{0}, status);
    default: return;
    }
}

namespace {

// The unit's and its board's attribute keys; a status that holds a warning or an error asks for none.
std::vector<AttributeKey> FetchKeys(InterfaceInfoUnit& unit, int32_t& status)
{
    std::vector<AttributeKey> keys;
    if (status == 0)
        unit.GetAttributeKeys(keys, status);
    return keys;
}

// Reads the unit's value into the setting; a refused read leaves the setting's value as it was.
template <typename T>
void CaptureValue(AttributeBinderBase& setting, InterfaceInfoUnit& unit)
{
    auto* typed = dynamic_cast<AttributeBinderType<T>*>(&setting);
    if (typed == nullptr)
        return; // a setting of another type than the attribute's cannot take its value
    // Must be copied before Update runs, because this is what a failed read puts back: a setting
    // that held 5 still holds 5.
    const T before = typed->GetValue();
    // A status of its own keeps one refused attribute from stopping the others or showing up in
    // the caller's status.
    int32_t own = 0;
    typed->Update(&unit, AttributeBinderBase::UpdateBinder, own);
    if (Failed(own))
        typed->SetFromVoidPtr(&before);
}

void Capture(uint32_t type, AttributeBinderBase& setting, InterfaceInfoUnit& unit)
{
    // Keep these cases level with AddDefaultSetting: a type known there but not here would stay at
    // zero after a read.
    switch (type) {
    case AttributeType::U32: return CaptureValue<uint32_t>(setting, unit);
    case AttributeType::Double: return CaptureValue<double>(setting, unit);
    case AttributeType::Vector64: return CaptureValue<AttrVector64>(setting, unit);
    case AttributeType::Rect: return CaptureValue<Rect>(setting, unit);
    case AttributeType::String: return CaptureValue<KPString>(setting, unit);
    case AttributeType::Vector32: return CaptureValue<AttrVector32>(setting, unit);
    case AttributeType::U64: return CaptureValue<u64>(setting, unit);
    default: return;
    }
}

} // namespace

void InterfaceInfo::AddDefaultSettingsForAcqUnit(InterfaceInfoUnit& unit, int32_t& status)
{
    for (const AttributeKey& key : FetchKeys(unit, status))
        AddDefaultSetting(key, status);
}

void InterfaceInfo::SetAcquisitionTrigger(uint32_t type, uint32_t number, uint32_t polarity, uint32_t action,
                                          uint32_t delayUnits, int32_t& status, double delay)
{
    if (Failed(status))
        return;
    const InterfaceTriggerRecord record{type, number, action, polarity, delay, delayUnits};
    const auto collides = [&](const InterfaceTriggerRecord& r) {
        return (r.type == type && r.number == number) || r.action == action;
    };
    // Looks for the same line or the same action, so one new record can collide with two old ones.
    auto first = std::find_if(m_triggers.begin(), m_triggers.end(), collides);
    if (first == m_triggers.end()) {
        try {
            m_triggers.push_back(record);
        } catch (const std::bad_alloc&) {
            SetError(status, kErrOutOfMemory);
        }
        return;
    }
    // One record per line and one per action: the first collision takes the new values, the others go.
    *first = record;
    m_triggers.erase(std::remove_if(first + 1, m_triggers.end(), collides), m_triggers.end());
}

uint32_t InterfaceInfo::GetNumTaps() const
{
    // Counts used entries wherever they stand: positions 1, 0, 1 give 2.
    return static_cast<uint32_t>(std::count_if(m_tapPositions.begin(), m_tapPositions.end(),
                                               [](uint32_t position) { return position != TapPosition::Unused; }));
}

void InterfaceInfo::ApplyToAcqUnit(InterfaceInfoUnit& unit, int32_t& status) const
{
    if (Failed(status))
        return;
    // Every setting is tried; the first error stays.
    for (uint32_t i = 0; i < m_settings.Count(); ++i)
        m_settings.At(i).Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    DecodeTapConfiguration(unit, status);
    for (const InterfaceTriggerRecord& trigger : m_triggers)
        unit.ConfigureTriggerTimed(trigger, status);
}

void InterfaceInfo::ReadAllFromAcqUnit(InterfaceInfoUnit& unit, int32_t& status)
{
    // Emptied first so that the unit's records replace the old ones and do not collide with them.
    m_triggers.clear();
    m_triggers.shrink_to_fit();
    for (const InterfaceTriggerRecord& t : unit.GetAcquisitionTriggers())
        SetAcquisitionTrigger(t.type, t.number, t.polarity, t.action, t.delayUnits, status, t.delay);
    EncodeTapConfiguration(unit, status);
    for (const AttributeKey& key : FetchKeys(unit, status)) {
        AttributeBinderBase* setting = FindSetting(key.id);
        if (setting == nullptr) {
            AddDefaultSetting(key, status);
            // Looked up again because a key of unknown type adds no setting; that attribute is
            // then passed over.
            setting = FindSetting(key.id);
        }
        if (setting != nullptr)
            Capture(key.type, *setting, unit);
    }
}

void InterfaceInfo::Merge(const InterfaceInfo& other, int32_t& status)
{
    if (Failed(status))
        return;
    // A table with no used tap is not copied, as it would wipe the one held here.
    if (other.GetNumTaps() != 0) {
        m_tapPositions = other.m_tapPositions;
        // The stacked flag belongs to the table: taken along, never cleared.
        if (other.m_tapIsStacked)
            m_tapIsStacked = true;
    }
    for (uint32_t i = 0; i < other.m_settings.Count(); ++i) {
        const AttributeBinderBase& setting = other.m_settings.At(i);
        if (HasSetting(setting.GetKey()))
            continue;
        // The clone belongs to this list once appended. Settings appended before a failure stay.
        std::unique_ptr<AttributeBinderBase> clone(setting.Clone());
        if (clone == nullptr || !m_settings.Append(std::move(clone)))
            return SetError(status, kErrOutOfMemory);
    }
}

InterfaceInfo InterfaceInfo::CopyForInterfaceType(const InterfaceInfo& source, uint32_t typeWord,
                                                  const std::vector<AttributeKey>& keys, int32_t& status)
{
    if (Failed(status))
        return {};
    InterfaceInfo copy(source);
    copy.m_type.type = typeWord;
    // The index moves on only past a kept setting; after a removal the next setting has slid into
    // slot i.
    for (uint32_t i = 0; i < copy.m_settings.Count();) {
        const uint32_t id = copy.m_settings.At(i).GetKey();
        if (std::any_of(keys.begin(), keys.end(), [id](const AttributeKey& key) { return key.id == id; }))
            ++i;
        else
            copy.RemoveSetting(id);
    }
    return copy;
}
