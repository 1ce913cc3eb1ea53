/*
 * Keeps just enough of a camera file in memory to answer what a parse asks of its model, so a file
 * can be checked without building real settings. Sections are held by index, while actions,
 * expressions, attributes and values are held by id with their kind and owner. An interface action
 * also has a Section of its own, and SectionOf lets the setting and tap methods work on both
 * alike. Most setting values are dropped after their type is recorded; unsigned ones are kept
 * because they can be asked for again. Problems are reported through the status, and transfers to
 * or from a unit are refused.
 */
#include "vexa/source/User/CameraFile/SyntaxCheckModel.h"

#include "vexa/source/Kernel/StatusRules.h"

using vexa::SetError;

namespace {

constexpr uint32_t kTaps = 8;
constexpr uint32_t kPGLines = 8;
/// Every item gets an id with this bit set, as the camera model's tickets have.
constexpr uint32_t kIdMark = 0x80000000;

// The value types of settings.
enum SettingType : int
{
    // Stored beside each setting as its type tag. Only an entry tagged kUnsigned holds a real
    // value; the others hold 0.
    kUnsigned,
    kDouble,
    kText,
    kRect,
    kTable
};

} // namespace

std::unique_ptr<CameraModel> CreateSyntaxCheckModel(int32_t& status)
{
    try {
        return std::make_unique<SyntaxCheckModel>();
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
        return nullptr;
    }
}

// Appends without looking for an equal type, so a caller that wants types to be unique must check
// first. The section's index is its position in the vector.
void SyntaxCheckModel::AddInterfaceInfo(const InterfaceType& type, int32_t&)
{
    m_sections.push_back(Section{type});
}

InterfaceType SyntaxCheckModel::GetInterfaceType(uint32_t section) const
{
    // An index past the end throws std::out_of_range instead of returning a default type.
    return m_sections.at(section).type;
}

SyntaxCheckModel::Section* SyntaxCheckModel::SectionOf(const InterfaceInfoRef& info)
{
    // The lookup is written once, in the const overload. The cast only takes off the constness
    // added for that call, as the object is not const here.
    return const_cast<Section*>(static_cast<const SyntaxCheckModel&>(*this).SectionOf(info));
}

// Gives null for an index or id that does not exist, which each caller has to handle. A pointer to
// a section is valid only until sections are added or removed, so it is fetched anew for each call
// and not kept.
const SyntaxCheckModel::Section* SyntaxCheckModel::SectionOf(const InterfaceInfoRef& info) const
{
    if (info.kind == InterfaceInfoRef::Kind::Section)
        return info.indexOrId < m_sections.size() ? &m_sections[info.indexOrId] : nullptr;
    const auto found = m_interfaceActions.find(info.indexOrId);
    return found == m_interfaceActions.end() ? nullptr : &found->second;
}

bool SyntaxCheckModel::HasSetting(const InterfaceInfoRef& info, uint32_t key) const
{
    const Section* section = SectionOf(info);
    return section && section->settings.count(key) != 0;
}

std::optional<uint32_t> SyntaxCheckModel::FindUnsignedSetting(const InterfaceInfoRef& info, uint32_t key) const
{
    const Section* section = SectionOf(info);
    if (!section)
        return std::nullopt;
    const auto found = section->settings.find(key);
    // The type test keeps the placeholder 0 of a double, text, rectangle or table from being taken
    // for an unsigned value.
    if (found == section->settings.end() || found->second.first != kUnsigned)
        return std::nullopt;
    return found->second.second;
}

// The first value given to a key fixes its type. Setting a key to unsigned 5 and then 7 leaves 7;
// a double for the same key then fails with kErrAttributeNotSupported, and the 7 stays.
void SyntaxCheckModel::Set(const InterfaceInfoRef& info, uint32_t key, int type, uint32_t value, int32_t& status)
{
    Section* section = SectionOf(info);
    if (!section)
        return SetError(status, kErrFileFormat);
    // An existing entry is left untouched by try_emplace, so its old type can still be compared
    // below.
    const auto [found, added] = section->settings.try_emplace(key, type, value);
    if (added)
        return;
    if (found->second.first != type)
        return SetError(status, kErrAttributeNotSupported);
    found->second.second = value;
}

void SyntaxCheckModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, uint32_t value, int32_t& status)
{
    Set(info, key, kUnsigned, value, status);
}

void SyntaxCheckModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, double, int32_t& status)
{
    Set(info, key, kDouble, 0, status);
}

void SyntaxCheckModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const std::string&, int32_t& status)
{
    Set(info, key, kText, 0, status);
}

void SyntaxCheckModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingRect&, int32_t& status)
{
    Set(info, key, kRect, 0, status);
}

void SyntaxCheckModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingTable&, int32_t& status)
{
    Set(info, key, kTable, 0, status);
}

// Checks only that the section or interface action exists; the trigger's own values are neither
// examined nor stored.
void SyntaxCheckModel::SetAcquisitionTrigger(const InterfaceInfoRef& info, uint32_t, uint32_t, uint32_t, uint32_t,
                                             double, uint32_t, int32_t& status)
{
    if (!SectionOf(info))
        SetError(status, kErrFileFormat);
}

// Returns the counter after raising it, or 0 when there is no such section. The counter is
// separate from the positions, so adding a tap does not change GetNumTaps.
int32_t SyntaxCheckModel::AddTap(const InterfaceInfoRef& info)
{
    Section* section = SectionOf(info);
    return section ? ++section->tapCounter : 0;
}

void SyntaxCheckModel::SetTapPosition(const InterfaceInfoRef& info, uint32_t tap, uint32_t position)
{
    Section* section = SectionOf(info);
    // Tap indexes run from 0 to 7; a larger one, or an unknown section, is ignored without an
    // error.
    if (section && tap < kTaps)
        section->taps[tap] = position;
}

// Counts the positions that are not 0, so a tap placed at 0 counts as absent: positions 1, 2, 0, 4
// with the rest 0 give 3.
uint32_t SyntaxCheckModel::GetNumTaps(const InterfaceInfoRef& info) const
{
    const Section* section = SectionOf(info);
    uint32_t count = 0;
    if (section)
        for (const uint32_t tap : section->taps)
            count += tap != 0 ? 1 : 0;
    return count;
}

uint32_t SyntaxCheckModel::NewItem(Kind kind, uint32_t owner)
{
    // One counter serves all kinds, so an id alone names an item. After a count of 4 the next id
    // is 0x80000005. The mark also keeps ids from being 0, which the create methods return on
    // failure.
    const uint32_t id = kIdMark | ++m_lastId;
    m_items[id] = Item{kind, owner};
    return id;
}

bool SyntaxCheckModel::IsKind(uint32_t id, Kind kind) const
{
    const auto found = m_items.find(id);
    return found != m_items.end() && found->second.kind == kind;
}

uint32_t SyntaxCheckModel::CreateAction(uint32_t listId, CameraActionType type, int32_t& status)
{
    // Indexed by the numeric value of the action type, so the order must follow that enumeration.
    static constexpr Kind kKinds[] = {Kind::Clock, Kind::Interface, Kind::PG, Kind::Serial};
    const uint32_t code = static_cast<uint32_t>(type);
    if (code >= std::size(kKinds))
        return SetError(status, kErrUnknown), 0;
    const uint32_t id = NewItem(kKinds[code], listId);
    // This entry is what makes SetInterfaceType and SectionOf accept the action's id; other
    // actions have none and are rejected there.
    if (type == CameraActionType::Interface)
        m_interfaceActions[id] = Section{};
    return id;
}

void SyntaxCheckModel::SetInterfaceType(uint32_t actionId, const InterfaceType& type, int32_t& status)
{
    const auto found = m_interfaceActions.find(actionId);
    if (found == m_interfaceActions.end())
        return SetError(status, kErrFileFormat);
    found->second.type = type;
}

void SyntaxCheckModel::UseBoundAttribute(uint32_t actionId, bool useAttribute, int32_t& status)
{
    // Only a clock of a numeric attribute can take its frequency from the attribute.
    if (!useAttribute)
        return;
    // The owner is the list id given to CreateAction, so the check goes from the action to its
    // owner and then to the owner's kind.
    const auto found = m_items.find(actionId);
    if (found == m_items.end() || !IsKind(found->second.owner, Kind::NumericAttribute))
        SetError(status, kErrFileFormat);
}

bool SyntaxCheckModel::IsPGLine(uint32_t actionId, uint32_t line, int32_t& status) const
{
    if (!IsKind(actionId, Kind::PG))
        return SetError(status, kErrFileFormat), false;
    if (line >= kPGLines)
        return SetError(status, kErrBadPgLine), false;
    return true;
}

uint32_t SyntaxCheckModel::CreateExpression(uint32_t actionId, uint32_t line, int32_t& status)
{
    return IsPGLine(actionId, line, status) ? NewItem(Kind::Expression, actionId) : 0;
}

void SyntaxCheckModel::AddNumericExpression(uint32_t actionId, uint32_t line, uint32_t, uint32_t, uint32_t,
                                            int32_t& status)
{
    IsPGLine(actionId, line, status);
}

void SyntaxCheckModel::AddStringExpression(uint32_t actionId, uint32_t line, uint32_t, uint32_t, const std::string&,
                                           int32_t& status)
{
    IsPGLine(actionId, line, status);
}

void SyntaxCheckModel::SetInitialState(uint32_t actionId, uint32_t line, uint32_t, int32_t& status)
{
    IsPGLine(actionId, line, status);
}

void SyntaxCheckModel::SetIdleState(uint32_t actionId, uint32_t line, uint32_t, int32_t& status)
{
    IsPGLine(actionId, line, status);
}

// The name is not stored or compared, so a repeated name simply gets another id.
uint32_t SyntaxCheckModel::CreateNumericAttribute(const std::string&, int32_t&)
{
    return NewItem(Kind::NumericAttribute, 0);
}

uint32_t SyntaxCheckModel::CreateStringAttribute(const std::string&, int32_t&)
{
    return NewItem(Kind::ListAttribute, 0);
}

uint32_t SyntaxCheckModel::CreateValue(uint32_t attributeId, const std::string&, int32_t& status)
{
    // Values may hang only under a list attribute; a numeric attribute or an unknown id is
    // refused, and 0 is returned.
    if (!IsKind(attributeId, Kind::ListAttribute))
        return SetError(status, kErrCameraAttributeNotFound), 0;
    return NewItem(Kind::Value, attributeId);
}

// The id is not checked against the known items, and a later value for the same item and field
// replaces the earlier one.
void SyntaxCheckModel::SetField(uint32_t itemId, CameraItemField field, uint32_t value, int32_t&)
{
    m_fields[{itemId, field}] = value;
}

uint32_t SyntaxCheckModel::GetField(uint32_t itemId, CameraItemField field) const
{
    const auto found = m_fields.find({itemId, field});
    // A field that was never set reads as 0, the same as one set to 0.
    return found == m_fields.end() ? 0 : found->second;
}

void SyntaxCheckModel::RemoveInterfaceInfo(uint32_t section)
{
    // Later sections move down by one, so any index above the removed one changes. An index out of
    // range does nothing.
    if (section < m_sections.size())
        m_sections.erase(m_sections.begin() + section);
}

void SyntaxCheckModel::CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status)
{
    if (section >= m_sections.size())
        return SetError(status, kErrNoInterfaceSection);
    // The copy takes along the settings, taps and tap counter; only the type differs.
    Section copy = m_sections[section];
    copy.type = type;
    m_sections.push_back(copy);
}

// A checked file is never applied to a unit, nor filled from one.
void SyntaxCheckModel::ApplyInterfaceInfo(uint32_t, VEXAAcqUnit&, int32_t& status)
{
    SetError(status, kErrNotSupported);
}

// When ParseContext adds a section in order to read it from a unit, this error makes it remove
// that section again.
void SyntaxCheckModel::ReadInterfaceInfo(uint32_t, VEXAAcqUnit&, bool, int32_t& status)
{
    SetError(status, kErrNotSupported);
}

void SyntaxCheckModel::CopyToUnit(VEXAAcqUnit&, int32_t& status) const
{
    SetError(status, kErrNotSupported);
}

void SyntaxCheckModel::CopyFromUnit(VEXAAcqUnit&, int32_t& status)
{
    SetError(status, kErrNotSupported);
}
