#include "vexa/source/User/CameraFile/InterfaceFileManager.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/shared/SetAsideFile.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/CameraFile/AcqUnitBinding.h"
#include "vexa/source/User/CameraFile/InterfaceFile.h"
#include "vexa/source/User/Interface/BoardModels.h"

#include "platform/os/Files.h"
#include "vexa/vexa.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

using vexa::Failed;
using vexa::SetError;

namespace {

// Interface ids closed by the usable test free their buffers too.
constexpr uint32_t kFreeBuffers = 1;
constexpr uint32_t kPathBuffer = 256;
/// The interface-type bits of the 8320, whose files keep the flat layout.
constexpr uint32_t kTypeMask8320 = 1;

std::string FileName(uint32_t index)
{
    return "img" + std::to_string(index) + ".vif";
}

/// A board attribute's value; 0 when the board has none of that type.
uint32_t BoardValue(VEXABoard& board, uint32_t id)
{
    TypedAttribute<uint32_t>* attribute = board.GetAttributeMap().LookupTyped<uint32_t>(id);
    if (attribute == nullptr)
        return 0;
    int32_t own = 0;
    return attribute->Get(own);
}

/// An entry belongs to the list when the first ".vif" in its name ends it: "a.vif", not "a.vif.bak".
bool IsInterfaceFileName(const char* name)
{
    const std::string pattern = std::string(".") + Globals::InterfaceFileExt;
    const char* found = std::strstr(name, pattern.c_str());
    return found != nullptr && found[pattern.size()] == '\0';
}

/// Opens the board of the serial number with one unit, and gives the unit back when it goes.
class OpenedUnit
{
public:
    OpenedUnit(ScopedBoardReference reference) : m_reference(std::move(reference)) {}
    ~OpenedUnit()
    {
        if (m_reference) {
            int32_t own = 0;
            m_reference.board()->CloseAcqUnit(m_reference.unit(), true, own);
        }
    }
    OpenedUnit(const OpenedUnit&) = delete;
    OpenedUnit& operator=(const OpenedUnit&) = delete;

    explicit operator bool() const { return m_reference && m_reference.GetAcqUnit() != nullptr; }
    VEXABoard& board() const { return *m_reference.board(); }
    VEXAAcqUnit& unit() const { return *m_reference.GetAcqUnit(); }

private:
    ScopedBoardReference m_reference;
};

/// Every unit of the board that `open(k)` gives, initialized and read into the file.
template <typename Open>
void ReadUnitsInto(InterfaceFile& file, uint32_t count, Open&& open, int32_t& status)
{
    for (uint32_t k = 0; k < count; ++k) {
        const OpenedUnit opened(open(k));
        if (!opened)
            return;
        VEXAAcqUnit& unit = opened.unit();
        unit.ChangeExecutionState(ExecutionState::Initialized, status);
        AcqUnitBinding binding(unit);
        file.ReadFromUnit(binding, unit.GetNumber(), status);
    }
}

} // namespace

namespace {

constinit ModuleWide<InterfaceFileManager> manager{"interface-file manager"};

} // namespace

InterfaceFileManager& InterfaceFileManager::Instance()
{
    return manager.Get();
}

void InterfaceFileManager::Build()
{
    manager.Build();
}

void InterfaceFileManager::Destroy()
{
    manager.Destroy();
}

void InstallInterfaceFiles()
{
    VEXABoard::interfaceFileSerialNumber = [](const char* name, int32_t& status) {
        return InterfaceFileManager::Instance().GetSerialNumber(name, status);
    };
}

void InterfaceFileManager::DeployInterfaceFiles()
{
    const std::lock_guard lock(m_lock);
    // The pass reaches here again through its own usable test.
    if (m_deploying)
        return;
    // Before the first pass reads the folder, and before any caller can set a file aside in this run.
    if (!std::exchange(m_settled, true))
        SettleInterruptedSaves();
    int32_t query = 0;
    const uint32_t deployed = Kernel::AreInterfaceFilesDeployed(query);
    if ((deployed != 0 || Failed(query)) && !AllBoardsAreFixedModels())
        return;

    struct Deploying
    {
        bool& flag;
        explicit Deploying(bool& f) : flag(f) { flag = true; }
        ~Deploying() { flag = false; }
    } deploying(m_deploying);
    int32_t status = 0;
    Kernel::SetInterfaceFilesDeployed(true, status);
    status = 0;

    uint32_t count = 0;
    if (imgGetNumBoards(&count) != 0)
        count = 0;
    std::vector<BoardEntry> entries(count);
    std::vector<bool> free(count, true);
    CreateDataPath();
    FillBoardEntries(entries, status);
    MatchBySerialNumber(entries, free);
    MatchByInterfaceType(entries, free);
    AssignFreeNames(entries, free);
    UpdateFiles(entries, status);
    RecordActiveFiles(entries, status);
    StampSerialNumbers(entries, status);
}

bool InterfaceFileManager::AllBoardsAreFixedModels()
{
    uint32_t count = 0;
    if (imgGetNumBoards(&count) != 0 || count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t serial = 0;
        uint32_t pciId = 0;
        if (imgGetSerialNumber(i, &serial) != 0 || imgGetBoardPCIID(serial, &pciId) != 0 ||
            !BoardModels::IsFixedModel(pciId))
            return false;
    }
    return true;
}

void InterfaceFileManager::FillBoardEntries(std::vector<BoardEntry>& entries, int32_t& status)
{
    for (uint32_t i = 0; i < entries.size(); ++i) {
        BoardEntry& entry = entries[i];
        uint32_t pciId = 0;
        if (status == 0)
            status = imgGetSerialNumber(i, &entry.serial);
        if (status == 0)
            status = imgGetBoardPCIID(entry.serial, &pciId);
        if (BoardModels::Is8320(pciId)) {
            entry.typeMask = kTypeMask8320;
            entry.allRows = true;
        } else if (BoardModels::IsFlatModel(pciId)) {
            entry.typeMask = 0;
            entry.allRows = true;
        } else {
            int32_t own = 0;
            const OpenedUnit opened(VEXABoard::OpenBySerialNumber(entry.serial, 0, own));
            if (opened) {
                entry.typeMask = BoardValue(opened.board(), kAttrInterfaceTypeBits);
                entry.allRows = BoardValue(opened.board(), kAttrOldStyleCameraFiles) != 0;
            }
        }
        entry.fileIndex = 0;
        entry.state = BoardEntry::NoFile;
        char active[kPathBuffer] = {};
        if (!Failed(qvvexauGetActiveInterfaceFile(entry.serial, active)))
            entry.activeName = active;
    }
}

void InterfaceFileManager::MatchFiles(std::vector<BoardEntry>& entries, std::vector<bool>& free,
                                      BoardEntry::State matched,
                                      const std::function<bool(const InterfaceFile&, const BoardEntry&)>& fits)
{
    for (BoardEntry& entry : entries) {
        for (uint32_t k = 0; k < free.size() && entry.state == BoardEntry::NoFile; ++k) {
            if (!free[k])
                continue;
            int32_t own = 0;
            const auto file = InterfaceFile::Open(FileName(k).c_str(), own);
            if (file != nullptr && fits(*file, entry)) {
                entry.fileIndex = k;
                entry.state = matched;
                free[k] = false;
            }
        }
    }
}

void InterfaceFileManager::MatchBySerialNumber(std::vector<BoardEntry>& entries, std::vector<bool>& free)
{
    MatchFiles(entries, free, BoardEntry::BySerialNumber, [](const InterfaceFile& file, const BoardEntry& entry) {
        int32_t own = 0;
        return file.GetSerialNumber(own) == entry.serial;
    });
}

void InterfaceFileManager::MatchByInterfaceType(std::vector<BoardEntry>& entries, std::vector<bool>& free)
{
    MatchFiles(entries, free, BoardEntry::ByInterfaceType, [](const InterfaceFile& file, const BoardEntry& entry) {
        int32_t own = 0;
        return (file.GetInterfaceTypeEx(own) & entry.typeMask) != 0;
    });
}

void InterfaceFileManager::AssignFreeNames(std::vector<BoardEntry>& entries, std::vector<bool>& free)
{
    for (BoardEntry& entry : entries) {
        if (entry.state != BoardEntry::NoFile)
            continue;
        for (uint32_t k = 0; k < free.size(); ++k) {
            if (free[k]) {
                entry.fileIndex = k;
                entry.state = BoardEntry::ToCreate;
                free[k] = false;
                break;
            }
        }
    }
}

void InterfaceFileManager::UpdateFiles(std::vector<BoardEntry>& entries, int32_t& status)
{
    for (BoardEntry& entry : entries) {
        const std::string name = FileName(entry.fileIndex);
        if (entry.state == BoardEntry::ByInterfaceType) {
            if (const auto file = InterfaceFile::Open(name.c_str(), status)) {
                file->SetSerialNumber(entry.serial, status);
                file->Save(status);
            }
        }
        if (entry.state != BoardEntry::ToCreate && !IsInterfaceFileUsable(entry.serial, name))
            entry.state = BoardEntry::ToCreate;
        if (entry.state != BoardEntry::ToCreate)
            continue;
        const auto file = InterfaceFile::Create(name.c_str(), entry.allRows, status, entry.typeMask == kTypeMask8320);
        if (file == nullptr)
            continue;
        file->SetSerialNumber(entry.serial, status);
        if (entry.typeMask != 0 && entry.typeMask != kTypeMask8320) {
            uint32_t count = 0;
            {
                int32_t own = 0;
                const OpenedUnit first(VEXABoard::OpenBySerialNumber(entry.serial, 0, own));
                if (first)
                    count = BoardValue(first.board(), kAttrNumAcqUnits);
            }
            const uint32_t serial = entry.serial;
            ReadUnitsInto(
                *file, count,
                [serial](uint32_t k) {
                    int32_t opening = 0;
                    return VEXABoard::OpenBySerialNumber(serial, k, opening);
                },
                status);
        }
        file->Save(status);
    }
}

bool InterfaceFileManager::IsInterfaceFileUsable(uint32_t serial, const std::string& name)
{
    int32_t own = 0;
    const auto file = InterfaceFile::Open(name.c_str(), own);
    if (file == nullptr || file->GetSerialNumber(own) != serial)
        return false;
    // The file must also work as an interface.
    uint32_t interfaceId = 0;
    if (imgInterfaceOpen(name.c_str(), &interfaceId) != 0)
        return false;
    imgClose(interfaceId, kFreeBuffers);
    return true;
}

void InterfaceFileManager::RecordActiveFiles(std::vector<BoardEntry>& entries, int32_t& status)
{
    if (Failed(status))
        return;
    int32_t own = 0;
    Kernel::DeleteRegistryKey(Globals::InterfacesRegKey, own);
    for (BoardEntry& entry : entries) {
        std::string name = FileName(entry.fileIndex);
        if (!entry.activeName.empty() && IsInterfaceFileUsable(entry.serial, entry.activeName))
            name = entry.activeName;
        if (status == 0)
            status = qvvexauSetActiveInterfaceFile(entry.serial, name.c_str());
    }
}

void InterfaceFileManager::StampSerialNumbers(std::vector<BoardEntry>& entries, int32_t& status)
{
    if (Failed(status))
        return;
    for (const BoardEntry& entry : entries)
        if (entry.serial == 0)
            return;
    for (const std::string& name : ScanDirectory()) {
        // Each file on its own: one that does not open is skipped, and the others are still stamped.
        int32_t own = 0;
        const auto file = InterfaceFile::Open(name.c_str(), own);
        if (file == nullptr || file->GetSerialNumber(own) != 0)
            continue;
        const uint32_t typeBits = file->GetInterfaceTypeEx(own);
        for (const BoardEntry& entry : entries) {
            if ((entry.typeMask & typeBits) != 0) {
                file->SetSerialNumber(entry.serial, own);
                file->Save(own);
                break;
            }
        }
    }
}

std::vector<std::string> InterfaceFileManager::ScanDirectory()
{
    std::vector<std::string> names;
    char directory[kPathBuffer] = {};
    if (Failed(qvvexauGetInterfaceFilePathA(directory)))
        return names;
    os::Dir* folder = os::opendir(directory);
    if (folder == nullptr)
        return names;
    while (os::DirEntry* entry = os::readdir(folder))
        if (IsInterfaceFileName(entry->d_name))
            names.emplace_back(entry->d_name);
    os::closedir(folder);
    return names;
}

void InterfaceFileManager::SettleInterruptedSaves()
{
    char directory[kPathBuffer] = {};
    if (Failed(qvvexauGetInterfaceFilePathA(directory)))
        return;
    os::Dir* folder = os::opendir(directory);
    if (folder == nullptr)
        return;
    const std::string_view suffix = vexa::kSetAsideSuffix;
    std::vector<std::string> waiting;
    while (os::DirEntry* entry = os::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() > suffix.size() && name.ends_with(suffix))
            waiting.emplace_back(name.substr(0, name.size() - suffix.size()));
    }
    os::closedir(folder);
    for (const std::string& name : waiting)
        vexa::SettleSetAsideFile(std::string(directory) + "/" + name);
}

std::optional<std::string> InterfaceFileManager::QueryNames(uint32_t index, int32_t& status)
{
    if (Failed(status))
        return std::nullopt;
    DeployInterfaceFiles();
    const std::lock_guard lock(m_lock);
    if (index == 0) {
        m_names.clear();
        for (const std::string& name : ScanDirectory()) {
            int32_t own = 0;
            if (InterfaceFile::Open(name.c_str(), own) != nullptr)
                m_names.push_back(name);
        }
    }
    if (index < m_names.size())
        return m_names[index];
    SetError(status, kErrIndexOutOfRange);
    return std::nullopt;
}

void InterfaceFileManager::StoreInterfaceConfig(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    DeployInterfaceFiles();
    int32_t own = 0;
    std::unique_ptr<InterfaceFile> file = InterfaceFile::Open(name, own);
    if (file == nullptr) {
        VEXABoard* board = unit.GetBoard();
        const bool allRows = board != nullptr && BoardValue(*board, kAttrOldStyleCameraFiles) != 0;
        file = InterfaceFile::Create(name, allRows, status, false);
        if (Failed(status) || file == nullptr)
            return;
        // A new file starts from every unit of the board kind; the given unit's values come last.
        const uint32_t boardType = board == nullptr ? 0 : BoardValue(*board, kAttrBoardType);
        const uint32_t count = board == nullptr ? 0 : BoardValue(*board, kAttrNumAcqUnits);
        ReadUnitsInto(
            *file, count,
            [&](uint32_t k) {
                int32_t opening = 0;
                return VEXABoard::OpenByInterfaceType(boardType, k, opening);
            },
            status);
    }
    if (Failed(status))
        return;
    AcqUnitBinding binding(unit);
    file->ReadFromUnit(binding, unit.GetNumber(), status);
    file->Save(status);
}

void InterfaceFileManager::LoadInterfaceConfig(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    DeployInterfaceFiles();
    if (const auto file = InterfaceFile::Open(name, status)) {
        AcqUnitBinding binding(unit);
        file->WriteToUnit(binding, unit.GetNumber(), status);
    }
}

uint32_t InterfaceFileManager::GetInterfaceTypeEx(const char* name, int32_t& status)
{
    DeployInterfaceFiles();
    const auto file = InterfaceFile::Open(name, status);
    return file == nullptr ? 0 : file->GetInterfaceTypeEx(status);
}

void InterfaceFileManager::SetSerialNumber(const char* name, uint32_t serialNumber, int32_t& status)
{
    DeployInterfaceFiles();
    if (const auto file = InterfaceFile::Open(name, status)) {
        file->SetSerialNumber(serialNumber, status);
        file->Save(status);
    }
}

void InterfaceFileManager::GetCameraFile(const char* name, uint32_t port, KPString& cameraFile, int32_t& status)
{
    DeployInterfaceFiles();
    if (const auto file = InterfaceFile::Open(name, status))
        file->GetChannelCameraFile(static_cast<int32_t>(port), cameraFile, status);
}

uint32_t InterfaceFileManager::GetSerialNumber(const char* name, int32_t& status)
{
    DeployInterfaceFiles();
    const auto file = InterfaceFile::Open(name, status);
    return file == nullptr ? 0 : file->GetSerialNumber(status);
}

void InterfaceFileManager::CreateDataPathHelper(const std::string& path)
{
    const size_t separator = path.rfind('/');
    if (separator == std::string::npos)
        return;
    CreateDataPathHelper(path.substr(0, separator));
    os::mkdir(path.c_str());
}

void InterfaceFileManager::CreateDataPath()
{
    char directory[kPathBuffer] = {};
    if (!Failed(qvvexauGetInterfaceFilePathA(directory)))
        CreateDataPathHelper(directory);
}
