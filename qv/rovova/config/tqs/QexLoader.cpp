#include "qv/rovova/config/tqs/QexLoader.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace qv::tagger::config::tqs {

namespace {

constexpr uint32_t kStartCeiling = 1000000;
constexpr size_t kPathSize = 1024;
constexpr size_t kVersionSize = 15;

struct TextBuffers
{
    char currentCommand[kPathSize];
    char currentPath[kPathSize];
    char currentVersion[kVersionSize];
    char installCommand[kPathSize];
    char installPath[kPathSize];
    char installVersion[kVersionSize];
    char tqsCurrentPath[kPathSize];
    char tqsCurrentVersion[kVersionSize];
    char tqsInstallPath[kPathSize];
    char tqsInstallVersion[kVersionSize];
};

struct EntryPoints
{
    TqsGetConfigurationFunction getConfiguration = nullptr;
    TqsGetConfigurationExFunction getConfigurationEx = nullptr;
    TqsInitializeFunction initialize = nullptr;
    TqsFinalizeFunction finalize = nullptr;
    TqsU32ToStringFunction u32ToString = nullptr;
    TqsGuidFromStringFunction guidFromString = nullptr;
    TqsGuidToStringFunction guidToString = nullptr;
    TqsFreeFunction free = nullptr;
};

struct LoaderState
{
    std::recursive_mutex lock;
    bool pathInitialized = false;
    /// A load was attempted and succeeded; cleared again when the last load count goes.
    bool initialized = false;
    int32_t refCount = 0;
    bool started = false;
    uint32_t startCount = 0;
    MODULE_HANDLE storeModule = 0;
    MODULE_HANDLE utilsModule = 0;
    EntryPoints entries;
    TextBuffers texts{};
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

template <typename Function>
Function FindSymbol(const char* name)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<Function>(value);
}

void CopyText(char* buffer, size_t size, const char* text)
{
    std::snprintf(buffer, size, "%s", text);
}

void InitPaths(LoaderState& s)
{
    std::lock_guard guard(s.lock);
    if (s.pathInitialized)
        return;
    s.pathInitialized = true;
    CopyText(s.texts.currentPath, kPathSize, kStoreModuleFolder);
    CopyText(s.texts.tqsCurrentPath, kPathSize, kStoreModuleFolder);
}

std::string ModulePath(const char* folder, const char* name)
{
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

void FreeModules(LoaderState& s)
{
    auto freeLibrary = FindSymbol<VxFreeLibraryFunction>("VxFreeLibrary");
    if (freeLibrary && s.storeModule)
        freeLibrary(s.storeModule, 0);
    if (freeLibrary && s.utilsModule)
        freeLibrary(s.utilsModule, 0);
    s.storeModule = 0;
    s.utilsModule = 0;
}

/// Loads both modules and binds the entry points; a pair that is loaded only in part is unloaded again.
bool LoadAndBind(LoaderState& s)
{
    InitPaths(s);
    if (s.texts.tqsCurrentPath[0] == '\0') {
        std::printf("Failed to get qex install path.\n");
        return false;
    }
    const std::string storePath = ModulePath(s.texts.tqsCurrentPath, kStoreModule);
    const std::string utilsPath = ModulePath(s.texts.tqsCurrentPath, kStoreUtilsModule);

    if (auto load = FindSymbol<VxLoadLibraryFromPathFunction>("VxLoadLibraryFromPath")) {
        s.storeModule = load(storePath.c_str(), 0);
        s.utilsModule = load(utilsPath.c_str(), 0);
    }
    if (!s.storeModule || !s.utilsModule) {
        FreeModules(s);
        return false;
    }
    s.entries.getConfiguration = FindSymbol<TqsGetConfigurationFunction>("tqsGetConfiguration");
    s.entries.getConfigurationEx = FindSymbol<TqsGetConfigurationExFunction>("tqsGetConfigurationEx");
    s.entries.initialize = FindSymbol<TqsInitializeFunction>("tqsInitialize");
    s.entries.finalize = FindSymbol<TqsFinalizeFunction>("tqsFinalize");
    s.entries.u32ToString = FindSymbol<TqsU32ToStringFunction>("tqsU32ToString");
    s.entries.guidFromString = FindSymbol<TqsGuidFromStringFunction>("tqsGuidFromString");
    s.entries.guidToString = FindSymbol<TqsGuidToStringFunction>("tqsGuidToString");
    s.entries.free = FindSymbol<TqsFreeFunction>("tqsFree");
    s.refCount = 1;
    return true;
}

/// A failed load leaves nothing counted, so that a later attempt loads afresh.
void LoadModules(LoaderState& s)
{
    std::lock_guard guard(s.lock);
    if (s.started)
        return;
    if (s.initialized) {
        ++s.refCount;
        return;
    }
    s.initialized = LoadAndBind(s);
}

void UnloadModules(LoaderState& s)
{
    std::lock_guard guard(s.lock);
    if (!s.initialized || --s.refCount != 0)
        return;
    s.initialized = false;
    FreeModules(s);
    s.entries = EntryPoints{};
    s.texts = TextBuffers{};
    s.pathInitialized = false;
}

/// Runs `tqsInitialize`; a library that cannot be started fails.
int32_t StartStore(LoaderState& s)
{
    if (!s.entries.initialize)
        return result::kFail;
    return s.entries.initialize(0);
}

template <typename Function>
Function LoadedEntry(Function EntryPoints::*entry)
{
    LoaderState& s = State();
    LoadModules(s);
    std::lock_guard guard(s.lock);
    return s.entries.*entry;
}

const char* NullIfEmpty(const char* buffer)
{
    InitPaths(State());
    return buffer[0] == '\0' ? nullptr : buffer;
}

} // namespace

int32_t QexInitialize()
{
    LoaderState& s = State();
    std::lock_guard guard(s.lock);
    if (s.started) {
        s.startCount = std::min(s.startCount + 1, kStartCeiling);
        if (s.initialized)
            return result::kOk;
        // The earlier start found no store: try again.
        s.initialized = LoadAndBind(s);
        return s.initialized ? StartStore(s) : result::kFail;
    }
    LoadModules(s);
    const int32_t status = s.initialized ? StartStore(s) : result::kFail;
    s.started = true;
    s.startCount = 1;
    return status;
}

int32_t QexFinalize()
{
    LoaderState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.started)
        return result::kFail;
    int32_t status = result::kOk;
    if (s.startCount >= kStartCeiling)
        return status; // a count that once reached the ceiling never falls again
    if (--s.startCount == 0) {
        if (s.entries.finalize)
            status = s.entries.finalize();
        s.started = false;
        UnloadModules(s);
    }
    return status;
}

ItqsConfiguration3* QexGetConfigurationEx(const QexParameterBlock* block, int32_t* status)
{
    if (!block) {
        if (status)
            *status = result::kPointer;
        return nullptr;
    }
    auto entry = LoadedEntry(&EntryPoints::getConfigurationEx);
    if (!entry) {
        if (status)
            *status = result::kFail;
        return nullptr;
    }
    ItqsConfiguration3* configuration = nullptr;
    const int32_t answer = entry(block, &configuration);
    if (status)
        *status = answer >= 0 && !configuration ? result::kFail : answer;
    return configuration;
}

ItqsConfiguration3* QexGetConfiguration(uint32_t a, uint32_t b, int32_t* status)
{
    auto entry = LoadedEntry(&EntryPoints::getConfiguration);
    if (!entry) {
        if (status)
            *status = result::kFail;
        return nullptr;
    }
    ItqsConfiguration3* configuration = nullptr;
    const int32_t answer = entry(b, a, &configuration);
    if (status)
        *status = answer >= 0 && !configuration ? result::kFail : answer;
    return configuration;
}

ItqsConfiguration3* QexGetConfiguration(uint32_t a, uint32_t b)
{
    return QexGetConfiguration(a, b, nullptr);
}

void QexFree(void* buffer)
{
    if (auto entry = LoadedEntry(&EntryPoints::free))
        entry(buffer);
}

char16_t* QexU32ToString(uint32_t value)
{
    auto entry = LoadedEntry(&EntryPoints::u32ToString);
    return entry ? entry(value) : nullptr;
}

bxl::Guid QexGuidFromString(const char16_t* text)
{
    auto entry = LoadedEntry(&EntryPoints::guidFromString);
    return entry ? entry(text) : kZeroGuid;
}

char16_t* QexGuidToString(const bxl::Guid* id)
{
    auto entry = LoadedEntry(&EntryPoints::guidToString);
    return entry && id ? entry(*id) : nullptr;
}

bool QexModulesLoaded()
{
    LoaderState& s = State();
    LoadModules(s);
    std::lock_guard guard(s.lock);
    return s.storeModule && s.utilsModule;
}

const char* QexGetCurrentCommand()
{
    return NullIfEmpty(State().texts.currentCommand);
}
const char* QexGetCurrentPath()
{
    return NullIfEmpty(State().texts.currentPath);
}
const char* QexGetCurrentVersion()
{
    InitPaths(State());
    return State().texts.currentVersion;
}
const char* QexGetInstallCommand()
{
    return NullIfEmpty(State().texts.installCommand);
}
const char* QexGetInstallPath()
{
    return NullIfEmpty(State().texts.installPath);
}
const char* QexGetInstallVersion()
{
    return NullIfEmpty(State().texts.installVersion);
}
const char* QexGetTqsCurrentPath()
{
    return NullIfEmpty(State().texts.tqsCurrentPath);
}
const char* QexGetTqsCurrentVersion()
{
    return NullIfEmpty(State().texts.tqsCurrentVersion);
}
const char* QexGetTqsInstallPath()
{
    return NullIfEmpty(State().texts.tqsInstallPath);
}
const char* QexGetTqsInstallVersion()
{
    return NullIfEmpty(State().texts.tqsInstallVersion);
}

} // namespace qv::tagger::config::tqs
