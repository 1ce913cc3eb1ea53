/*
 * Holds one interface file in two parallel forms: the INI text in m_ini and typed binders, made
 * from a key table, in m_binders. Open reads the text, brings old layouts up to date in memory and
 * parses the values into binders; Create starts from the defaults instead. ReadFromUnit and
 * WriteToUnit exchange the binders' values with an acquisition unit. Changes stay in the binders
 * until Save formats them back into the text and writes the file. Binders are filed under pointers
 * to table rows, so the key tables must be built before the first file and outlive the last.
 */
#include "vexa/source/User/CameraFile/InterfaceFile.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/CameraFilePath.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "platform/ksl/Status.h"
#include "vexa/vexa.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

using vexa::Failed;
using vexa::SetError;

namespace {

constexpr const char* HeaderSection = "[QVVEXA_HEADER]";
constexpr const char* InterfaceSection = "[INTERFACE_DATA]";
constexpr const char* AcqUnit0Section = "[PORT0]";
constexpr const char* AcqUnit1Section = "[PORT1]";

constexpr uint32_t kVersion8320 = 10;
constexpr uint32_t kLatestVersion = 15;
// Both bounds are inclusive. A file of version 9 goes through the lock-mode step and the
// flat-layout step, one of version 12 only through the second, one of version 15 through neither.
constexpr uint32_t kLastOldLockModeVersion = 9;
constexpr uint32_t kLastFlatLayoutVersion = 14;
/// The interface-type bits of a file of the 8320 layout.
constexpr uint32_t kInterfaceType8320 = 1;
/// Interface-type bits of the 8312 and the 8332, whose old files need a fixed clock and lock mode.
constexpr uint32_t kFixedClockBoards = 0x800 | 0x8;
constexpr const char* kFixedPixelClock = "2";

/// Values are formatted into a buffer of 256 bytes, at most 255 of them used.
constexpr uint32_t kValueBuffer = 256;
constexpr uint32_t kValueSize = 255;

// Indexed by the old lock mode: 0 becomes 0xFFFFFFFF and 4, the last one known, becomes
// 0xFFFFFFFB.
constexpr uint32_t newLockModeArray[] = {0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFB};
// The order matters: MakeNon8320 makes rows from the first 18 entries and lists the last five,
// from CSYNCSignalSource on, by itself.
constexpr const char* keysToDelete[] = {
    "HSYNCLinePolarity", "VSYNCLinePolarity",  "PCLKLinePolarity",   "HorzCounter",        "CaptureStrobe",
    "ClockInputSelect",  "ClockOutputDisable", "CSYNCOutputDisable", "VSYNCOutputDisable", "HSYNCOutputDisable",
    "ResetLockLoss",     "PhaseCompInput",     "PhaseLimit",         "PhaseLockCount",     "PixelClockMask",
    "LockOverride",      "PixelClockSelect",   "PhaseLockLineCount", "CSYNCSignalSource",  "SYNCSelect",
    "CSYNCSelect",       "SYNCDetectSelect",   "StillColorMode",
};
// Old key in the interface section, new key in the section of unit 0; only the four camera keys
// change their name. None of the old names occurs in keysToDelete, so deleting first loses no
// value that is still to be moved.
constexpr std::pair<const char*, const char*> keysToMove[] = {
    {"Camera0", "Channel0"},
    {"Camera1", "Channel1"},
    {"Camera2", "Channel2"},
    {"Camera3", "Channel3"},
    {"SlaveAcqMode", "SlaveAcqMode"},
    {"CSYNCLinePolarity", "CSYNCLinePolarity"},
    {"LUT", "LUT"},
    {"BinaryThreshold", "BinaryThreshold"},
    {"PCLKSelect", "PCLKSelect"},
    {"FrameTimeOut", "FrameTimeOut"},
    {"Scale", "Scale"},
    {"CSyncDirection", "CSyncDirection"},
    {"BinaryThresholdHigh", "BinaryThresholdHigh"},
    {"FreeRunGenlock", "FreeRunGenlock"},
    {"DefaultChannel", "DefaultChannel"},
};

using U32Binder = PlainAttributeBinder<uint32_t>;
using TextBinder = PlainAttributeBinder<KPString>;

/// A key table with the prototypes its rows point to.
class KeyTable
{
public:
    // A row with inUse false never gets a binder; one with always false gets one only when all
    // rows are asked for.
    void U32(const char* key, const char* section, uint32_t id, uint32_t value, bool inUse, bool always, int32_t port)
    {
        Add(key, section, std::make_unique<U32Binder>(id, value), inUse, always, port);
    }
    void Text(const char* key, const char* section, uint32_t id, const char* value, bool inUse, bool always,
              int32_t port)
    {
        Add(key, section, std::make_unique<TextBinder>(id, KPString(value)), inUse, always, port);
    }
    std::span<const InterfaceFileKey> Rows() const { return m_rows; }

private:
    // The row takes the raw pointer before the vector takes ownership, since the move leaves
    // prototype null. The prototypes live on the heap, so the pointers in the rows stay good as
    // the vectors grow.
    void Add(const char* key, const char* section, std::unique_ptr<AttributeBinderBase> prototype, bool inUse,
             bool always, int32_t port)
    {
        m_rows.push_back({key, section, inUse, always, port, prototype.get()});
        m_prototypes.push_back(std::move(prototype));
    }

    std::vector<InterfaceFileKey> m_rows;
    std::vector<std::unique_ptr<AttributeBinderBase>> m_prototypes;
};

// No row here is marked always, so Load asks for all rows by itself when it is given this table.
KeyTable Make8320()
{
    KeyTable t;
    const auto u32 = [&](const char* key, uint32_t value, const char* section = InterfaceSection) {
        t.U32(key, section, kFileOnlyKey, value, true, false, 0);
    };
    u32("Type", 1, HeaderSection);
    u32("Version", kVersion8320, HeaderSection);
    t.Text("InterfaceName", InterfaceSection, kFileOnlyKey, "", true, false, 0);
    u32("InterfaceTypeEx", kInterfaceType8320);
    for (const char* camera : {"Camera0", "Camera1", "Camera2", "Camera3"})
        t.Text(camera, InterfaceSection, kFileOnlyKey, "rs170.vcf", true, false, 0);
    static constexpr std::pair<const char*, uint32_t> rest[] = {
        {"SlaveAcqMode", 0},       {"CSYNCLinePolarity", 0},   {"HSYNCLinePolarity", 0},
        {"VSYNCLinePolarity", 0},  {"PCLKLinePolarity", 1},    {"HorzCounter", 2},
        {"CaptureStrobe", 0},      {"ClockInputSelect", 0},    {"ClockOutputDisable", 1},
        {"CSYNCOutputDisable", 0}, {"VSYNCOutputDisable", 0},  {"HSYNCOutputDisable", 0},
        {"ResetLockLoss", 1},      {"PhaseCompInput", 1},      {"PhaseLimit", 0},
        {"PhaseLockCount", 4},     {"PixelClockMask", 0},      {"LockOverride", 1},
        {"PixelClockSelect", 1},   {"PhaseLockLineCount", 24}, {"LUT", 0},
        {"BinaryThreshold", 128},  {"CSYNCSignalSource", 4},   {"SYNCSelect", 0},
        {"PCLKSelect", 0},         {"CSYNCSelect", 0},         {"SYNCDetectSelect", 0},
        {"SerialNumber", 0},       {"FrameTimeOut", 120},      {"Scale", 0},
        {"StillColorMode", 0},     {"CSyncDirection", 1},      {"BinaryThresholdHigh", 255},
        {"FreeRunGenlock", 0},     {"DefaultChannel", 0},
    };
    for (const auto& [key, value] : rest)
        u32(key, value);
    return t;
}

// Has rows for the whole interface, for the two unit sections, and for the old flat layout. Names
// such as SlaveAcqMode occur both under unit 0 and among the flat rows; since the flat ones have
// inUse false, a lookup by name does not come upon them.
KeyTable MakeNon8320()
{
    KeyTable t;
    t.U32("Type", HeaderSection, kFileOnlyKey, 0, true, true, kWholeInterface);
    t.U32("Version", HeaderSection, kFileOnlyKey, 0, true, true, kWholeInterface);
    t.Text("InterfaceName", InterfaceSection, kFileOnlyKey, "", true, true, kWholeInterface);
    t.U32("InterfaceTypeEx", InterfaceSection, kAttrInterfaceTypeBits, 0, true, true, kWholeInterface);
    t.U32("SerialNumber", InterfaceSection, kAttrSerialNumber, 0, true, true, kWholeInterface);
    static constexpr const char* channels[] = {"Channel0", "Channel1", "Channel2", "Channel3"};
    static constexpr uint32_t channelIds[] = {kAttrCameraFileChannel0, kAttrCameraFileChannel1, kAttrCameraFileChannel2,
                                              kAttrCameraFileChannel3};
    static constexpr std::pair<const char*, uint32_t> options[] = {
        {"SlaveAcqMode", kAttrSyncSource},
        {"CSYNCLinePolarity", kAttrCSyncPolarity},
        {"LUT", kAttrLutMode},
        {"BinaryThreshold", kAttrBinaryThresholdLow},
        {"PCLKSelect", kAttrPixelClockSource},
        {"FrameTimeOut", kAttrFrameTimeout},
        {"Scale", kAttrHVScale},
        {"CSyncDirection", kAttrCSyncDirection},
        {"BinaryThresholdHigh", kAttrBinaryThresholdHigh},
        {"FreeRunGenlock", kAttrFreeRunGenLock},
    };
    for (int32_t port = 0; port < 2; ++port) {
        const char* section = port == 0 ? AcqUnit0Section : AcqUnit1Section;
        for (uint32_t c = 0; c < 4; ++c)
            t.Text(channels[c], section, channelIds[c], "", true, true, port);
        t.U32("DefaultChannel", section, kAttrChannel, 0, true, true, port);
        // Only unit 0 has these options, and not in each file: Load binds them when the unit 0
        // section holds SlaveAcqMode.
        if (port == 0)
            for (const auto& [key, id] : options)
                t.U32(key, section, id, 0, true, false, 0);
    }
    // The keys of the old flat layout: never bound, the conversion removes or moves them.
    static constexpr const char* cameras[] = {"Camera0", "Camera1", "Camera2", "Camera3"};
    for (uint32_t c = 0; c < 4; ++c)
        t.Text(cameras[c], InterfaceSection, channelIds[c], "", false, true, 0);
    t.U32("DefaultChannel", InterfaceSection, kAttrChannel, 0, false, true, 0);
    t.U32("SlaveAcqMode", InterfaceSection, kAttrSyncSource, 0, false, false, 0);
    t.U32("CSYNCLinePolarity", InterfaceSection, kAttrCSyncPolarity, 0, false, false, 0);
    // The first keys that the conversion deletes are rows out of use; the others come with the flat layout below.
    constexpr size_t kUnboundDeletedKeys = 18;
    for (size_t k = 0; k < kUnboundDeletedKeys; ++k)
        t.U32(keysToDelete[k], InterfaceSection, kFileOnlyKey, 0, false, false, 0);
    static constexpr std::pair<const char*, uint32_t> flat[] = {
        {"LUT", kAttrLutMode},
        {"BinaryThreshold", kAttrBinaryThresholdLow},
        {"CSYNCSignalSource", kFileOnlyKey},
        {"SYNCSelect", kFileOnlyKey},
        {"PCLKSelect", kAttrPixelClockSource},
        {"CSYNCSelect", kFileOnlyKey},
        {"SYNCDetectSelect", kFileOnlyKey},
        {"FrameTimeOut", kAttrFrameTimeout},
        {"Scale", kAttrHVScale},
        {"StillColorMode", kFileOnlyKey},
        {"CSyncDirection", kAttrCSyncDirection},
        {"BinaryThresholdHigh", kAttrBinaryThresholdHigh},
        {"FreeRunGenlock", kAttrFreeRunGenLock},
    };
    for (const auto& [key, id] : flat)
        t.U32(key, InterfaceSection, id, 0, false, false, 0);
    return t;
}

/// Both key tables, which the module builds before its first event and destroys after its last.
struct KeyTables
{
    const KeyTable table8320 = Make8320();
    const KeyTable tableNon8320 = MakeNon8320();
};

constinit ModuleWide<KeyTables> keyTables{"interface-file key tables"};

// Compares without regard to case. After a full run of the loop at least one text has ended, and
// the last test holds only if both have: LUT against lut2 ends with a terminator against 2 and
// fails.
bool SameKey(const char* a, const char* b)
{
    // tolower takes only EOF and values that fit an unsigned char, hence the cast for characters
    // that are negative as char.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// A text that does not parse is not reported: the result starts at 0 and is whatever Parse leaves
// in it, so a caller cannot tell a bad number from a good one.
uint32_t ParseU32(const std::string& text)
{
    uint32_t value = 0;
    int32_t ignored = 0;
    BinderText::Parse(text.c_str(), value, ignored);
    return value;
}

std::string Decimal(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIu32, value);
    return text;
}

/// A name of the interface-file folder: no separator, so it cannot leave the folder.
bool IsBareName(const char* name)
{
    return name != nullptr && *name != '\0' && std::strpbrk(name, "/\\") == nullptr;
}

} // namespace

namespace InterfaceFileKeys {
// Load recognises the 8320 table by the address of its first row, so this view has to be passed on
// as it is and not as a copy of the rows.
std::span<const InterfaceFileKey> keys8320()
{
    return keyTables->table8320.Rows();
}
std::span<const InterfaceFileKey> keysNon8320()
{
    return keyTables->tableNon8320.Rows();
}
void Build()
{
    keyTables.Build();
}
void Destroy()
{
    keyTables.Destroy();
}
} // namespace InterfaceFileKeys

InterfaceFile::InterfaceFile(const std::string& path, int32_t& status) : m_path(path), m_ini(path.c_str(), status) {}

InterfaceFile::~InterfaceFile()
{
    ClearBinders();
}

// The common first half of Open and Create: makes the object with its path but reads nothing yet.
// Null comes with an error in the status.
std::unique_ptr<InterfaceFile> InterfaceFile::Construct(const char* name, int32_t& status)
{
    if (Failed(status))
        return nullptr;
    // The name comes from remote callers: it names a file of the folder and nothing else.
    if (!IsBareName(name)) {
        SetError(status, kErrInvalidArgument);
        return nullptr;
    }
    char directory[kValueBuffer] = {};
    vexa::MergeStatus(status, qvvexauGetInterfaceFilePathA(directory));
    if (Failed(status))
        return nullptr;
    const std::string path = std::string(directory) + "/" + name;
    // A path exactly as long as the capacity is refused too, which leaves room for the terminator.
    if (path.size() >= kCameraFilePathCapacity) {
        SetError(status, kErrInvalidArgument);
        return nullptr;
    }
    std::unique_ptr<InterfaceFile> file(new (std::nothrow) InterfaceFile(path, status));
    if (file == nullptr)
        SetError(status, kKslStatusOutOfMemory);
    if (Failed(status))
        return nullptr;
    return file;
}

// Reads the file first with the table of the other boards, because the type bits that mark an 8320
// file are known only after loading. An 8320 file must therefore get through that first conversion
// too, with its Version key present, before it is read again.
std::unique_ptr<InterfaceFile> InterfaceFile::Open(const char* name, int32_t& status)
{
    std::unique_ptr<InterfaceFile> file = Construct(name, status);
    if (file == nullptr)
        return nullptr;
    file->Load(InterfaceFileKeys::keysNon8320(), status);
    // An 8320 file is read again with its own table; the conversion of the first pass is dropped.
    if (file->GetInterfaceTypeEx(status) == kInterfaceType8320) {
        file->ClearBinders();
        file->Load(InterfaceFileKeys::keys8320(), status);
    }
    if (Failed(status))
        return nullptr;
    return file;
}

// Sets up a new file in memory with default values; the disk is not touched before Save. With
// is8320 set, allRows must be true too, or no binder exists and SetU32 fails with
// kErrAttributeNotSupported.
std::unique_ptr<InterfaceFile> InterfaceFile::Create(const char* name, bool allRows, int32_t& status, bool is8320)
{
    std::unique_ptr<InterfaceFile> file = Construct(name, status);
    if (file == nullptr)
        return nullptr;
    // The binders must exist before the next three calls, which look them up by name. Those calls
    // change just the binders; the texts added to m_ini here keep the defaults until Save.
    file->BuildBinders(is8320 ? InterfaceFileKeys::keys8320() : InterfaceFileKeys::keysNon8320(), allRows, status);
    file->SetU32("Type", 1, status);
    file->SetU32("Version", is8320 ? kVersion8320 : kLatestVersion, status);
    file->SetString("InterfaceName", name, status);
    if (Failed(status))
        return nullptr;
    return file;
}

void InterfaceFile::BuildBinders(std::span<const InterfaceFileKey> table, bool allRows, int32_t& status)
{
    if (Failed(status))
        return;
    ClearBinders();
    for (const InterfaceFileKey& row : table) {
        if ((!allRows && !row.always) || !row.inUse)
            continue;
        std::unique_ptr<AttributeBinderBase> binder(row.prototype->Clone());
        if (binder == nullptr)
            return SetError(status, kKslStatusOutOfMemory);
        char text[kValueBuffer] = {};
        binder->GetAsString(text, kValueSize);
        m_binders.emplace(&row, std::move(binder));
        m_ini.AddKey(row.section, row.key, text, status);
    }
}

void InterfaceFile::Load(std::span<const InterfaceFileKey> table, int32_t& status)
{
    if (Failed(status))
        return;
    // m_ini.Load appends to what is in memory, so without this a second pass would still find the
    // keys of the first.
    ClearBinders();
    m_ini.Load(status);
    const bool is8320 = table.data() == InterfaceFileKeys::keys8320().data();
    if (!is8320)
        PromoteToLatestVersion(status);
    if (Failed(status))
        return;
    // The probe has a status of its own, since a missing key is an answer here and not an error.
    // It has to follow the conversion, which moves SlaveAcqMode of an old file into this section.
    int32_t own = 0;
    std::string text;
    m_ini.GetValue(AcqUnit0Section, "SlaveAcqMode", text, own);
    const bool allRows = is8320 || !Failed(own);
    // Numbers are read and written by the binders' own conversions, which do not depend on the locale.
    for (const InterfaceFileKey& row : table) {
        if ((!allRows && !row.always) || !row.inUse)
            continue;
        std::unique_ptr<AttributeBinderBase> binder(row.prototype->Clone());
        if (binder == nullptr)
            return SetError(status, kErrOutOfMemory);
        // Taken before the move, which empties binder; the object itself stays where it is, so the
        // reference remains valid.
        AttributeBinderBase& bound = *binder;
        m_binders.emplace(&row, std::move(binder));
        int32_t found = 0;
        std::string value;
        m_ini.GetValue(row.section, row.key, value, found);
        if (!Failed(found)) {
            bound.SetFromString(value.c_str(), status);
        } else {
            // A key the file lacks gets its default, written at the next Save.
            char defaultText[kValueBuffer] = {};
            bound.GetAsString(defaultText, kValueSize);
            m_ini.AddKey(row.section, row.key, defaultText, status);
        }
    }
}

// Rewrites the text in memory, not the file on disk, up to version 15. The lock-mode step must
// come first: it looks for SlaveAcqMode and PCLKSelect in the interface section, from which the
// flat-layout step removes them.
void InterfaceFile::PromoteToLatestVersion(int32_t& status)
{
    std::string text;
    m_ini.GetValue(HeaderSection, "Version", text, status);
    if (Failed(status))
        return;
    // A negative number would turn into a large unsigned one here and be refused as too new.
    const auto version = static_cast<uint32_t>(ReadDecimal32(text.c_str()));
    if (version > kLatestVersion)
        return SetError(status, kErrInterfaceFileTooNew);

    if (version <= kLastOldLockModeVersion) {
        int32_t own = 0;
        std::string mode;
        m_ini.GetValue(InterfaceSection, "SlaveAcqMode", mode, own);
        if (!Failed(own)) {
            const uint32_t old = ParseU32(mode);
            // An old lock mode beyond the five known has no new one: the file cannot be read.
            if (old >= std::size(newLockModeArray))
                return SetError(status, kErrFileFormat);
            // Old mode 2, for example, selects 0xFFFFFFFD and is stored as 4294967293.
            m_ini.SetValue(InterfaceSection, "SlaveAcqMode", Decimal(newLockModeArray[old]).c_str(), status);
        }
        own = 0;
        std::string clock;
        m_ini.GetValue(InterfaceSection, "PCLKSelect", clock, own);
        // A clock of 0 becomes 2, other values stay, and a missing key is not added.
        if (!Failed(own) && ParseU32(clock) == 0)
            m_ini.SetValue(InterfaceSection, "PCLKSelect", kFixedPixelClock, status);
        std::string typeBits;
        // Unlike the two keys above, this one is required: without it the load fails.
        m_ini.GetValue(InterfaceSection, "InterfaceTypeEx", typeBits, status);
        if (Failed(status))
            return;
        // Overrides what the steps above chose. Type bits 0x8 and 0x800 each match, 0x10 does not;
        // SetValue adds the two keys where the file has none.
        if ((ParseU32(typeBits) & kFixedClockBoards) != 0) {
            m_ini.SetValue(InterfaceSection, "PCLKSelect", kFixedPixelClock, status);
            m_ini.SetValue(InterfaceSection, "SlaveAcqMode", Decimal(newLockModeArray[0]).c_str(), status);
        }
    }
    if (version <= kLastFlatLayoutVersion) {
        for (const char* key : keysToDelete)
            m_ini.RemoveKey(InterfaceSection, key);
        // Camera1 with the value cam.vcf, for example, leaves the interface section and appears as
        // Channel1 in the section of unit 0, replacing a value that key already had. A key the old
        // file lacks is skipped, and Load later supplies its default.
        for (const auto& [from, to] : keysToMove) {
            int32_t own = 0;
            std::string value;
            m_ini.GetValue(InterfaceSection, from, value, own);
            if (Failed(own))
                continue;
            m_ini.RemoveKey(InterfaceSection, from);
            m_ini.SetValue(AcqUnit0Section, to, value.c_str(), status);
        }
    }
    m_ini.SetValue(HeaderSection, "Version", Decimal(kLatestVersion).c_str(), status);
}

// Formats the binders into the text first and writes once at the end, so a refused value leaves
// the file on disk as it was, though the text in memory may already hold some of the new values.
void InterfaceFile::Save(int32_t& status)
{
    if (Failed(status))
        return;
    // With the 3 added below, a text of 252 characters comes to 255 and passes, while one of 253
    // comes to 256 and is refused.
    for (const auto& [row, binder] : m_binders) {
        // A text that would not fit the value buffer would be cut without a word: refuse it before the file is
        // touched.
        if (auto* text = dynamic_cast<AttributeBinderType<KPString>*>(binder.get()))
            if (text->GetValue().length() + 3 > kValueSize)
                return SetError(status, kErrFileFormat);
        char value[kValueBuffer] = {};
        binder->GetAsString(value, kValueSize);
        m_ini.SetValue(row->section, row->key, value, status);
    }
    // m_ini.Save writes whatever the status holds, so an earlier failure has to be caught here.
    if (!Failed(status))
        m_ini.Save(status);
}

// Drops both forms together, so that no binder describes a text that has gone. Pointers that
// FindBinder returned before are invalid afterwards.
void InterfaceFile::ClearBinders()
{
    m_binders.clear();
    m_ini.Clear();
}

// Picks rows by unit: for unit 1, those of port 1 and those of the whole interface. A failing
// binder does not end the loop; the next one gets the status as it then stands.
void InterfaceFile::Update(AttributeBinderUnit& unit, uint32_t unitNumber, AttributeBinderBase::UpdateTarget target,
                           int32_t& status)
{
    for (const auto& [row, binder] : m_binders)
        if (row->port == kWholeInterface || row->port == static_cast<int32_t>(unitNumber))
            binder->Update(&unit, target, status);
}

// Changes the binders alone; Save is needed to bring the unit's values to disk.
void InterfaceFile::ReadFromUnit(AttributeBinderUnit& unit, uint32_t unitNumber, int32_t& status)
{
    Update(unit, unitNumber, AttributeBinderBase::UpdateBinder, status);
}

void InterfaceFile::WriteToUnit(AttributeBinderUnit& unit, uint32_t unitNumber, int32_t& status)
{
    Update(unit, unitNumber, AttributeBinderBase::UpdateAttribute, status);
}

// Finds the first bound row of that name. Without a port the name alone decides, so a key bound
// for both units, such as DefaultChannel, should be asked for with one. The binder stays owned by
// m_binders.
AttributeBinderBase* InterfaceFile::FindBinder(const char* name, std::optional<int32_t> port) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto& [row, binder] : m_binders) {
        if (!SameKey(row->key, name))
            continue;
        // A row with port -1 belongs to no single unit and answers for whichever port is asked.
        if (port && row->port != -1 && row->port != *port)
            continue;
        return binder.get();
    }
    return nullptr;
}

// The out pointer has no type, so it must lead to an object of the binder's own type: a uint32_t
// for a number row, a KPString for a text row. When no binder is found it is not written.
void InterfaceFile::GetValue(const char* name, int32_t port, void* out, int32_t& status) const
{
    AttributeBinderBase* binder = FindBinder(name, port);
    if (binder == nullptr)
        return SetError(status, kErrAttributeNotSupported);
    binder->GetAsVoidPtr(out);
}

void InterfaceFile::GetChannelCameraFile(int32_t port, KPString& out, int32_t& status) const
{
    // The 8320 table has Camera0 but no Channel0, so such a file gets the error below. Casting a
    // null pointer gives null, so one test covers both a missing binder and one of another type.
    AttributeBinderBase* binder = FindBinder("Channel0", port);
    // The out value is a text; a binder of another type would write past it.
    if (dynamic_cast<AttributeBinderType<KPString>*>(binder) == nullptr)
        return SetError(status, kErrAttributeNotSupported);
    binder->GetAsVoidPtr(&out);
}

// Goes through the text form, so it does not depend on the binder's type; a text that is no number
// is treated as in ParseU32.
uint32_t InterfaceFile::GetU32(const char* name, int32_t& status) const
{
    AttributeBinderBase* binder = FindBinder(name);
    if (binder == nullptr) {
        SetError(status, kErrAttributeNotSupported);
        return 0;
    }
    char text[kValueBuffer] = {};
    binder->GetAsString(text, kValueSize);
    return ParseU32(text);
}

void InterfaceFile::SetU32(const char* name, uint32_t value, int32_t& status)
{
    AttributeBinderBase* binder = FindBinder(name);
    if (binder == nullptr)
        return SetError(status, kErrAttributeNotSupported);
    binder->SetFromString(Decimal(value).c_str(), status);
}

void InterfaceFile::SetString(const char* name, const char* text, int32_t& status)
{
    AttributeBinderBase* binder = FindBinder(name);
    if (binder == nullptr)
        return SetError(status, kErrAttributeNotSupported);
    binder->SetFromString(text, status);
}
