// Keeps the interface files in step with the boards that are present, and serves every other use of them. The deploy
// pass gives each board a file "img<k>.vif": it matches existing files to boards by serial number, then by interface
// type, hands out free names, creates missing or unusable files from the boards' units, records each board's active
// file and stamps serial numbers into files that have none. Every other operation runs the deploy step first.
#pragma once

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class InterfaceFile;
class VEXAAcqUnit;
template <typename T>
class ModuleWide;

class InterfaceFileManager
{
public:
    /// The one manager of the module: built before the module's first event, destroyed after its last.
    static InterfaceFileManager& Instance();
    static void Build();
    static void Destroy();

    /// The deploy step: a full pass once per module life, and on every call when every board is a fixed model.
    /// Reports nothing.
    void DeployInterfaceFiles();
    /// Writes the unit's settings into the file, creating it from the board's units when it cannot be opened.
    void StoreInterfaceConfig(VEXAAcqUnit& unit, const char* name, int32_t& status);
    void LoadInterfaceConfig(VEXAAcqUnit& unit, const char* name, int32_t& status);
    /// The name of the index-th interface file; index 0 rescans the folder. 0xBFF60027 past the end.
    std::optional<std::string> QueryNames(uint32_t index, int32_t& status);
    uint32_t GetInterfaceTypeEx(const char* name, int32_t& status);
    void SetSerialNumber(const char* name, uint32_t serialNumber, int32_t& status);
    void GetCameraFile(const char* name, uint32_t port, KPString& cameraFile, int32_t& status);
    uint32_t GetSerialNumber(const char* name, int32_t& status);

    /// Makes every directory of the path, from the root down; an existing one is no error.
    static void CreateDataPathHelper(const std::string& path);
    void CreateDataPath();

private:
    friend class ModuleWide<InterfaceFileManager>;
    InterfaceFileManager() = default;

    struct BoardEntry
    {
        uint32_t serial = 0;
        uint32_t fileIndex = 0;
        enum State : uint32_t
        {
            NoFile = 0,
            BySerialNumber = 1,
            ByInterfaceType = 2,
            ToCreate = 3,
        } state = NoFile;
        uint32_t typeMask = 0;
        bool allRows = false;
        std::string activeName;
    };

    bool AllBoardsAreFixedModels();
    void FillBoardEntries(std::vector<BoardEntry>& entries, int32_t& status);
    /// Gives each entry still without a file the first free file that fits it, each file opened and closed at once.
    void MatchFiles(std::vector<BoardEntry>& entries, std::vector<bool>& free, BoardEntry::State matched,
                    const std::function<bool(const InterfaceFile&, const BoardEntry&)>& fits);
    void MatchBySerialNumber(std::vector<BoardEntry>& entries, std::vector<bool>& free);
    void MatchByInterfaceType(std::vector<BoardEntry>& entries, std::vector<bool>& free);
    void AssignFreeNames(std::vector<BoardEntry>& entries, std::vector<bool>& free);
    void UpdateFiles(std::vector<BoardEntry>& entries, int32_t& status);
    bool IsInterfaceFileUsable(uint32_t serial, const std::string& name);
    void RecordActiveFiles(std::vector<BoardEntry>& entries, int32_t& status);
    void StampSerialNumbers(std::vector<BoardEntry>& entries, int32_t& status);
    std::vector<std::string> ScanDirectory();
    void SettleInterruptedSaves();

    // Serialises deploy passes and the name list. The pass enters itself again on the same thread (the usable test
    // opens the interface, which asks for the file's serial number), so the lock is recursive.
    std::recursive_mutex m_lock;
    bool m_deploying = false;
    bool m_settled = false;
    std::vector<std::string> m_names;
};

/// Lets opening an interface by name find the board through its file's serial number. Called once at module start.
void InstallInterfaceFiles();
