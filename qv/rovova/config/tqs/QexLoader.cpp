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

// The loader's state is module-wide and constant-initialised, so it is ready before any static constructor of the
// module can call in. One recursive lock guards all of it: a start holds it while it loads, and the store's start and
// stop run under it.
constinit std::recursive_mutex g_QexInitCS;

bool g_PathInitialized = false;
/// A load was attempted and succeeded; cleared again when the last load count goes.
bool g_Initialized = false;
/// The library was started by `QexInitialize`.
bool g_NewInitialized = false;
int32_t g_RefCount = 0;
uint32_t g_NewRefCount = 0;

MODULE_HANDLE g_QexConfigurationModule = 0;
MODULE_HANDLE g_QexUtilsModule = 0;

TqsGetConfigurationFunction g_GetQexConfigurationProc = nullptr;
TqsGetConfigurationExFunction g_GetQexConfigurationExProc = nullptr;
TqsInitializeFunction g_InitializeQexConfigurationProc = nullptr;
TqsFinalizeFunction g_CleanupQexConfigurationProc = nullptr;
TqsU32ToStringFunction g_QexU32ToStringProc = nullptr;
TqsGuidFromStringFunction g_QexGuidFromStringProc = nullptr;
TqsGuidToStringFunction g_QexGuidToStringProc = nullptr;
TqsFreeFunction g_QexFreeProc = nullptr;

// Only the two current paths are ever filled; the others are known to the getters alone.
char g_QexCurrentCommand[kPathSize];
char g_QexCurrentPathAnsi[kPathSize];
char g_QexCurrentVersion[kVersionSize];
char g_QexInstallCommand[kPathSize];
char g_QexInstallPath[kPathSize];
char g_QexInstallVersion[kVersionSize];
char g_TqsCurrentPathAnsi[kPathSize];
char g_TqsCurrentVersion[kVersionSize];
char g_TqsInstallPath[kPathSize];
char g_TqsInstallVersion[kVersionSize];

using Lock = std::lock_guard<std::recursive_mutex>;

template <typename Function>
Function FindSymbol(const char* name)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<Function>(value);
}

template <size_t Size>
void CopyText(char (&buffer)[Size], const char* text)
{
    std::snprintf(buffer, Size, "%s", text);
}

void QexInitPaths()
{
    const Lock guard(g_QexInitCS);
    if (g_PathInitialized)
        return;
    g_PathInitialized = true;
    CopyText(g_QexCurrentPathAnsi, kStoreModuleFolder);
    CopyText(g_TqsCurrentPathAnsi, kStoreModuleFolder);
}

std::string ModulePath(const char* folder, const char* name)
{
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

void FreeModules()
{
    auto freeLibrary = FindSymbol<VxFreeLibraryFunction>("VxFreeLibrary");
    if (freeLibrary && g_QexConfigurationModule)
        freeLibrary(g_QexConfigurationModule, 0);
    if (freeLibrary && g_QexUtilsModule)
        freeLibrary(g_QexUtilsModule, 0);
    g_QexConfigurationModule = 0;
    g_QexUtilsModule = 0;
}

/// Loads both modules and binds the entry points; a pair that is loaded only in part is unloaded again.
bool LoadAndBind()
{
    QexInitPaths();
    if (g_TqsCurrentPathAnsi[0] == '\0') {
        std::printf("Failed to get qex install path.\n");
        return false;
    }
    const std::string storePath = ModulePath(g_TqsCurrentPathAnsi, kStoreModule);
    const std::string utilsPath = ModulePath(g_TqsCurrentPathAnsi, kStoreUtilsModule);

    if (auto load = FindSymbol<VxLoadLibraryFromPathFunction>("VxLoadLibraryFromPath")) {
        g_QexConfigurationModule = load(storePath.c_str(), 0);
        g_QexUtilsModule = load(utilsPath.c_str(), 0);
    }
    if (!g_QexConfigurationModule || !g_QexUtilsModule) {
        FreeModules();
        return false;
    }
    g_GetQexConfigurationProc = FindSymbol<TqsGetConfigurationFunction>("tqsGetConfiguration");
    g_GetQexConfigurationExProc = FindSymbol<TqsGetConfigurationExFunction>("tqsGetConfigurationEx");
    g_InitializeQexConfigurationProc = FindSymbol<TqsInitializeFunction>("tqsInitialize");
    g_CleanupQexConfigurationProc = FindSymbol<TqsFinalizeFunction>("tqsFinalize");
    g_QexU32ToStringProc = FindSymbol<TqsU32ToStringFunction>("tqsU32ToString");
    g_QexGuidFromStringProc = FindSymbol<TqsGuidFromStringFunction>("tqsGuidFromString");
    g_QexGuidToStringProc = FindSymbol<TqsGuidToStringFunction>("tqsGuidToString");
    g_QexFreeProc = FindSymbol<TqsFreeFunction>("tqsFree");
    g_RefCount = 1;
    return true;
}

/// A failed load leaves nothing counted, so that a later attempt loads afresh.
void QexLoadModules()
{
    const Lock guard(g_QexInitCS);
    if (g_NewInitialized)
        return;
    if (g_Initialized) {
        ++g_RefCount;
        return;
    }
    g_Initialized = LoadAndBind();
}

void QexUnloadModules()
{
    const Lock guard(g_QexInitCS);
    if (!g_Initialized || --g_RefCount != 0)
        return;
    g_Initialized = false;
    FreeModules();
    g_GetQexConfigurationProc = nullptr;
    g_GetQexConfigurationExProc = nullptr;
    g_InitializeQexConfigurationProc = nullptr;
    g_CleanupQexConfigurationProc = nullptr;
    g_QexU32ToStringProc = nullptr;
    g_QexGuidFromStringProc = nullptr;
    g_QexGuidToStringProc = nullptr;
    g_QexFreeProc = nullptr;
    for (char* text :
         {g_QexCurrentCommand, g_QexCurrentPathAnsi, g_QexCurrentVersion, g_QexInstallCommand, g_QexInstallPath,
          g_QexInstallVersion, g_TqsCurrentPathAnsi, g_TqsCurrentVersion, g_TqsInstallPath, g_TqsInstallVersion})
        text[0] = '\0';
    g_PathInitialized = false;
}

/// Runs `tqsInitialize`; a library that cannot be started fails.
int32_t StartStore()
{
    if (!g_InitializeQexConfigurationProc)
        return result::kFail;
    return g_InitializeQexConfigurationProc(0);
}

/// The entry point in `slot` once the modules are loaded; it is called outside the lock.
template <typename Function>
Function LoadedEntry(const Function& slot)
{
    QexLoadModules();
    const Lock guard(g_QexInitCS);
    return slot;
}

const char* NullIfEmpty(const char* buffer)
{
    QexInitPaths();
    const Lock guard(g_QexInitCS);
    return buffer[0] == '\0' ? nullptr : buffer;
}

} // namespace

int32_t QexInitialize()
{
    const Lock guard(g_QexInitCS);
    if (g_NewInitialized) {
        g_NewRefCount = std::min(g_NewRefCount + 1, kStartCeiling);
        if (g_Initialized)
            return result::kOk;
        // The earlier start found no store: try again.
        g_Initialized = LoadAndBind();
        return g_Initialized ? StartStore() : result::kFail;
    }
    QexLoadModules();
    const int32_t status = g_Initialized ? StartStore() : result::kFail;
    g_NewInitialized = true;
    g_NewRefCount = 1;
    return status;
}

int32_t QexFinalize()
{
    const Lock guard(g_QexInitCS);
    if (!g_NewInitialized)
        return result::kFail;
    int32_t status = result::kOk;
    if (g_NewRefCount >= kStartCeiling)
        return status; // a count that once reached the ceiling never falls again
    if (--g_NewRefCount == 0) {
        if (g_CleanupQexConfigurationProc)
            status = g_CleanupQexConfigurationProc();
        g_NewInitialized = false;
        QexUnloadModules();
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
    auto entry = LoadedEntry(g_GetQexConfigurationExProc);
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
    auto entry = LoadedEntry(g_GetQexConfigurationProc);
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
    if (auto entry = LoadedEntry(g_QexFreeProc))
        entry(buffer);
}

char16_t* QexU32ToString(uint32_t value)
{
    auto entry = LoadedEntry(g_QexU32ToStringProc);
    return entry ? entry(value) : nullptr;
}

bxl::Guid QexGuidFromString(const char16_t* text)
{
    auto entry = LoadedEntry(g_QexGuidFromStringProc);
    return entry ? entry(text) : GUID_NULL;
}

char16_t* QexGuidToString(const bxl::Guid* id)
{
    auto entry = LoadedEntry(g_QexGuidToStringProc);
    return entry && id ? entry(*id) : nullptr;
}

bool QexModulesLoaded()
{
    QexLoadModules();
    const Lock guard(g_QexInitCS);
    return g_QexConfigurationModule && g_QexUtilsModule;
}

const char* QexGetCurrentCommand()
{
    return NullIfEmpty(g_QexCurrentCommand);
}
const char* QexGetCurrentPath()
{
    return NullIfEmpty(g_QexCurrentPathAnsi);
}
const char* QexGetCurrentVersion()
{
    QexInitPaths();
    return g_QexCurrentVersion;
}
const char* QexGetInstallCommand()
{
    return NullIfEmpty(g_QexInstallCommand);
}
const char* QexGetInstallPath()
{
    return NullIfEmpty(g_QexInstallPath);
}
const char* QexGetInstallVersion()
{
    return NullIfEmpty(g_QexInstallVersion);
}
const char* QexGetTqsCurrentPath()
{
    return NullIfEmpty(g_TqsCurrentPathAnsi);
}
const char* QexGetTqsCurrentVersion()
{
    return NullIfEmpty(g_TqsCurrentVersion);
}
const char* QexGetTqsInstallPath()
{
    return NullIfEmpty(g_TqsInstallPath);
}
const char* QexGetTqsInstallVersion()
{
    return NullIfEmpty(g_TqsInstallVersion);
}

} // namespace qv::tagger::config::tqs
