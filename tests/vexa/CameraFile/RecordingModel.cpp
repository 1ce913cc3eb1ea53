#include "tests/vexa/CameraFile/RecordingModel.h"

#include "platform/util/Text.h"

namespace test {
namespace {

constexpr int32_t kRefused = static_cast<int32_t>(0xBFF600ED);
constexpr uint32_t kPGLines = 8;

const char* const kActionNames[] = {"Clock", "Interface", "PG", "Serial"};

std::string RefName(const InterfaceInfoRef& info)
{
    return info.kind == InterfaceInfoRef::Kind::Section ? util::Printf("s%u", info.indexOrId)
                                                        : "a" + IdName(info.indexOrId);
}

const char* FieldName(CameraItemField field)
{
    static const char* const kNames[] = {"PGClock",
                                         "PGPulseMode",
                                         "PGRepeatSourceValue",
                                         "PGRepeatSourceKind",
                                         "PGRepeatSourceLine",
                                         "PGTimingWord",
                                         "PGCaptureFollows",
                                         "ClockValueIsFloat",
                                         "SerialTimeout",
                                         "SerialDelay",
                                         "SerialChecksum",
                                         "Min",
                                         "Max",
                                         "Increment",
                                         "Current",
                                         "Default",
                                         "Precision",
                                         "OffsetFirst",
                                         "OrderFixed"};
    return kNames[static_cast<int>(field)];
}

} // namespace

std::string IdName(uint32_t id)
{
    return id == 0 ? "list" : util::Printf("#%u", id & 0x7FFFFFFF);
}

bool RecordingModel::Record(const std::string& line, int32_t& status) const
{
    Note(line);
    for (const std::string& refused : m_log->refuse) {
        if (line.compare(0, refused.size(), refused) == 0) {
            status = kRefused;
            return false;
        }
    }
    return true;
}

RecordingModel::Section& RecordingModel::SectionOf(const InterfaceInfoRef& info)
{
    if (info.kind == InterfaceInfoRef::Kind::Section)
        return m_sections.at(info.indexOrId);
    return m_actionSections[info.indexOrId];
}

const RecordingModel::Section& RecordingModel::SectionOf(const InterfaceInfoRef& info) const
{
    return const_cast<RecordingModel*>(this)->SectionOf(info);
}

void RecordingModel::AddInterfaceInfo(const InterfaceType& type, int32_t& status)
{
    if (Record(util::Printf("Section %x/%x", type.type, type.mask), status))
        m_sections.push_back({type});
}

bool RecordingModel::HasSetting(const InterfaceInfoRef& info, uint32_t key) const
{
    return SectionOf(info).settings.count(key) > 0;
}

std::optional<uint32_t> RecordingModel::FindUnsignedSetting(const InterfaceInfoRef& info, uint32_t key) const
{
    const Section& section = SectionOf(info);
    const auto found = section.unsignedSettings.find(key);
    if (found == section.unsignedSettings.end())
        return std::nullopt;
    return found->second;
}

void RecordingModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, uint32_t value, int32_t& status)
{
    const std::string text = util::Printf("%u", value);
    if (!Record(util::Printf("%s %X=%s", RefName(info).c_str(), key, text.c_str()), status))
        return;
    SectionOf(info).settings[key] = text;
    SectionOf(info).unsignedSettings[key] = value;
}

void RecordingModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, double value, int32_t& status)
{
    const std::string text = util::Printf("%gd", value);
    if (Record(util::Printf("%s %X=%s", RefName(info).c_str(), key, text.c_str()), status))
        SectionOf(info).settings[key] = text;
}

void RecordingModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const std::string& value,
                                    int32_t& status)
{
    const std::string text = "'" + value + "'";
    if (Record(util::Printf("%s %X=%s", RefName(info).c_str(), key, text.c_str()), status))
        SectionOf(info).settings[key] = text;
}

void RecordingModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingRect& value,
                                    int32_t& status)
{
    const std::string text = util::Printf("(%d,%d,%d,%d)", value.left, value.top, value.width, value.height);
    if (Record(util::Printf("%s %X=%s", RefName(info).c_str(), key, text.c_str()), status))
        SectionOf(info).settings[key] = text;
}

void RecordingModel::SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingTable& value,
                                    int32_t& status)
{
    std::string text = "[";
    for (const uint32_t entry : value)
        text += util::Printf("%u%s", entry, &entry == &value.back() ? "]" : " ");
    if (Record(util::Printf("%s %X=%s", RefName(info).c_str(), key, text.c_str()), status)) {
        SectionOf(info).settings[key] = text;
        SectionOf(info).tables[key] = value;
    }
}

void RecordingModel::SetAcquisitionTrigger(const InterfaceInfoRef& info, uint32_t type, uint32_t number,
                                           uint32_t polarity, uint32_t action, double delay, uint32_t unit,
                                           int32_t& status)
{
    Record(util::Printf("%s Trigger(%u,%u,%u,%u,%g,%u)", RefName(info).c_str(), type, number, polarity, action, delay,
                        unit),
           status);
}

int32_t RecordingModel::AddTap(const InterfaceInfoRef& info)
{
    return ++SectionOf(info).tapCounter;
}

void RecordingModel::SetTapPosition(const InterfaceInfoRef& info, uint32_t tap, uint32_t position)
{
    Note(util::Printf("%s Tap[%u]=%u", RefName(info).c_str(), tap, position));
    SectionOf(info).taps[tap] = position;
}

void RecordingModel::SetTapsSimultaneous(const InterfaceInfoRef& info, bool simultaneous)
{
    Note(util::Printf("%s Simultaneous=%d", RefName(info).c_str(), simultaneous));
}

uint32_t RecordingModel::GetNumTaps(const InterfaceInfoRef& info) const
{
    uint32_t count = 0;
    for (const uint32_t tap : SectionOf(info).taps)
        count += tap != 0;
    return count;
}

uint32_t RecordingModel::CreateAction(uint32_t listId, CameraActionType type, int32_t& status)
{
    const uint32_t id = NewId();
    if (!Record(util::Printf("%s %s action in %s", IdName(id).c_str(), kActionNames[static_cast<int>(type)],
                             IdName(listId).c_str()),
                status))
        return 0;
    if (listId == 0)
        m_defaultActions.push_back({id, type});
    return id;
}

void RecordingModel::SetInterfaceType(uint32_t actionId, const InterfaceType& type, int32_t& status)
{
    Record(util::Printf("%s InterfaceType %x/%x", IdName(actionId).c_str(), type.type, type.mask), status);
}

void RecordingModel::UseBoundAttribute(uint32_t actionId, bool useAttribute, int32_t& status)
{
    Record(util::Printf("%s UseBoundAttribute=%d", IdName(actionId).c_str(), useAttribute), status);
}

uint32_t RecordingModel::CreateExpression(uint32_t actionId, uint32_t line, int32_t& status)
{
    const uint32_t id = NewId();
    if (!Record(util::Printf("%s Expression %s on line %u", IdName(actionId).c_str(), IdName(id).c_str(), line),
                status))
        return 0;
    if (line >= kPGLines) {
        status = kRefused;
        return 0;
    }
    return id;
}

void RecordingModel::AddNumericExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                                          uint32_t constant, int32_t& status)
{
    Record(util::Printf("%s %s op%u %u", IdName(actionId).c_str(), IdName(expressionId).c_str(), operation, constant),
           status);
    (void)line;
}

void RecordingModel::AddStringExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                                         const std::string& attributeName, int32_t& status)
{
    Record(util::Printf("%s %s op%u '%s'", IdName(actionId).c_str(), IdName(expressionId).c_str(), operation,
                        attributeName.c_str()),
           status);
    (void)line;
}

void RecordingModel::SetInitialState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status)
{
    Record(util::Printf("%s line %u Start=%u", IdName(actionId).c_str(), line, state), status);
}

void RecordingModel::SetIdleState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status)
{
    Record(util::Printf("%s line %u Idle=%u", IdName(actionId).c_str(), line, state), status);
}

uint32_t RecordingModel::CreateNumericAttribute(const std::string& name, int32_t& status)
{
    const uint32_t id = NewId();
    if (!Record(util::Printf("%s Numeric '%s'", IdName(id).c_str(), name.c_str()), status))
        return 0;
    m_roots.push_back(name);
    return id;
}

uint32_t RecordingModel::CreateStringAttribute(const std::string& name, int32_t& status)
{
    const uint32_t id = NewId();
    if (!Record(util::Printf("%s List '%s'", IdName(id).c_str(), name.c_str()), status))
        return 0;
    m_roots.push_back(name);
    return id;
}

void RecordingModel::ConnectAttributes(uint32_t parentId, uint32_t childId, uint32_t valueId, int32_t& status)
{
    Record(util::Printf("Connect %s under %s value %s", IdName(childId).c_str(), IdName(parentId).c_str(),
                        IdName(valueId).c_str()),
           status);
}

uint32_t RecordingModel::CreateValue(uint32_t attributeId, const std::string& name, int32_t& status)
{
    const uint32_t id = NewId();
    if (!Record(util::Printf("%s Value '%s' of %s", IdName(id).c_str(), name.c_str(), IdName(attributeId).c_str()),
                status))
        return 0;
    return id;
}

void RecordingModel::SetField(uint32_t itemId, CameraItemField field, uint32_t value, int32_t& status)
{
    if (Record(util::Printf("%s %s=%d", IdName(itemId).c_str(), FieldName(field), static_cast<int32_t>(value)), status))
        m_fields[{itemId, field}] = value;
}

uint32_t RecordingModel::GetField(uint32_t itemId, CameraItemField field) const
{
    const auto found = m_fields.find({itemId, field});
    return found == m_fields.end() ? 0 : found->second;
}

void RecordingModel::SetNumber(uint32_t itemId, CameraItemNumber field, double value, int32_t& status)
{
    static const char* const kNames[] = {"Frequency", "Multiplier", "Offset"};
    Record(util::Printf("%s %s=%g", IdName(itemId).c_str(), kNames[static_cast<int>(field)], value), status);
}

void RecordingModel::SetText(uint32_t itemId, CameraItemText field, const std::string& value, int32_t& status)
{
    static const char* const kNames[] = {"Command", "Response", "Units", "ListCurrent", "ListDefault"};
    Record(util::Printf("%s %s='%s'", IdName(itemId).c_str(), kNames[static_cast<int>(field)], value.c_str()), status);
}

void RecordingModel::CleanupInterfaceActions(int32_t& status)
{
    Record("Cleanup", status);
}

void RecordingModel::PrintInterfaceInfo(std::FILE* file, uint32_t section, uint32_t level) const
{
    std::fprintf(file, "%*sInterfaceInfo (%x/%x) {}\n", static_cast<int>(level * 3), "", m_sections[section].type.type,
                 m_sections[section].type.mask);
}

CameraActionType RecordingModel::GetDefaultActionType(uint32_t index) const
{
    return m_defaultActions[index].second;
}

void RecordingModel::PrintDefaultAction(std::FILE* file, uint32_t index, uint32_t level) const
{
    std::fprintf(file, "%*sAction (%s) %s\n", static_cast<int>(level * 3), "",
                 kActionNames[static_cast<int>(m_defaultActions[index].second)],
                 IdName(m_defaultActions[index].first).c_str());
}

void RecordingModel::PrintAttributes(std::FILE* file, uint32_t level) const
{
    for (const std::string& root : m_roots)
        std::fprintf(file, "%*sAttribute (%s)\n", static_cast<int>(level * 3), "", root.c_str());
}

std::optional<SettingTable> RecordingModel::FindTableSetting(uint32_t section, uint32_t key) const
{
    const auto found = m_sections[section].tables.find(key);
    if (found == m_sections[section].tables.end())
        return std::nullopt;
    return found->second;
}

void RecordingModel::RemoveInterfaceInfo(uint32_t section)
{
    Note(util::Printf("Remove s%u", section));
    m_sections.erase(m_sections.begin() + section);
}

void RecordingModel::CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status)
{
    if (!Record(util::Printf("Copy s%u as %x/%x", section, type.type, type.mask), status))
        return;
    Section copy = m_sections[section];
    copy.type = type;
    m_sections.push_back(copy);
}

void RecordingModel::ApplyInterfaceInfo(uint32_t section, VEXAAcqUnit&, int32_t& status)
{
    Record(util::Printf("Apply s%u", section), status);
}

void RecordingModel::ReadInterfaceInfo(uint32_t section, VEXAAcqUnit&, bool allKeys, int32_t& status)
{
    Record(util::Printf("Read s%u%s", section, allKeys ? " all" : ""), status);
}

void RecordingModel::BuildInterfaceInfo(uint32_t from, const InterfaceType&, const InterfaceType& to, int32_t& status)
{
    Record(util::Printf("Build s%u as %x/%x", from, to.type, to.mask), status);
}

void RecordingModel::BuildInterfaceActions(const InterfaceType& from, const InterfaceType& to, int32_t& status)
{
    Record(util::Printf("Build actions %x as %x", from.type, to.type), status);
}

void RecordingModel::CopyToUnit(VEXAAcqUnit&, int32_t& status) const
{
    Record("CopyToUnit", status);
}

void RecordingModel::CopyFromUnit(VEXAAcqUnit&, int32_t& status)
{
    Record("CopyFromUnit", status);
}

} // namespace test
