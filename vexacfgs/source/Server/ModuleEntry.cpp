// The module's entry and its own start-up and teardown: the module-wide state, the platform version check, the plug-in
// list, and the sessions that must be closed while the driver is still there.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"
#include "vexacfgs/source/Server/ConfigServerPlugin.h"
#include "vexacfgs/source/Server/ModuleVersion.h"

#include "vexa/shared/KPFormat.h"

#include "platform/ksl/Package.h"
#include "platform/ksl/Version.h"
#include "platform/util/Export.h"

KP_VERSION_BLOCK("Corvane", "Copyright Corvane", "VEXACFGS", "vexacfgs.out", "QV-VEXA Configuration Server", "2.5.0f1",
                 "VEXACFGS", "vexacfgs/VxWorks/PowerPC/gcc/release");

extern "C" QV_EXPORT int32_t kpMain(int32_t event);

namespace nVEXACFGS000 {

/// The plug-ins the module makes at load, in this order.
constexpr ConfigPluginFactory pluginCreationFunctions[] = {&ConfigServerPlugin::Create};

/// The plug-in list's part of the load and unload.
int32_t kpMain(tKPMainEvent event)
{
    int32_t status = 0;
    switch (event) {
    case kKPMainLoad:
        ConfigPluginList::CreateSingleton(pluginCreationFunctions, std::size(pluginCreationFunctions), status);
        break;
    case kKPMainUnload: ConfigPluginList::DestroySingleton(); break;
    default: break;
    }
    return status;
}

} // namespace nVEXACFGS000

namespace {

/// The platform library range the module needs: 1.11.0f0 to 2.1.0a1.
constexpr tKSLVersion kOldestPlatform = 0x01B0C000;
constexpr tKSLVersion kNewestPlatform = 0x02104001;

void CheckPlatformVersion(int32_t& status)
{
    if (status < 0)
        return;
    const tStatus compared = kslCompareVersion(kNewestPlatform, kOldestPlatform);
    if (compared >= 0)
        return;
    char oldest[kKPVersionStringSize];
    char newest[kKPVersionStringSize];
    char installedOldest[kKPVersionStringSize];
    char installedCurrent[kKPVersionStringSize];
    kpVersionToString(kOldestPlatform, oldest);
    kpVersionToString(kNewestPlatform, newest);
    kpVersionToString(kslGetOldestCompatibleVersion(), installedOldest);
    kpVersionToString(kslGetCurrentVersion(), installedCurrent);
    kpDebugPrintf(
        "[vexacfgs] version check against dependency 'QV-KSL' failed with status = %d. This component desires "
        "the range %s - %s however the installed QV-KSL supports the range %s - %s\n",
        static_cast<int>(compared), oldest, newest, installedOldest, installedCurrent);
}

/// The module-wide state: the session table, the error-text handlers and the device lists, then the driver binding that
/// the load event builds (StartSessions). Built before the first event and destroyed after the last, in this order and
/// its reverse, so that an unload with sessions still open finds it all in place and no static destructor of the
/// module ever reaches it.
void BuildModuleState()
{
    ConfigSession::BuildTables();
    DeviceListMap::BuildMaps();
    // The driver session's texts come after the server's own.
    ConfigSession::RegisterErrorHandler(&LocalVEXAConfigSession::GetErrorText);
}

void DestroyModuleState()
{
    // After a load that failed part-way no unload follows; after an unload the binding is gone already.
    StopDriverLibrary();
    DeviceListMap::DestroyMaps();
    ConfigSession::DestroyTables();
}

/// What the sessions need before the first request: the driver binding and the device lists' enumeration.
void StartSessions()
{
    StartDriverLibrary();
    DeviceListMap::SetEnumerator([](SESSION_TYPE engine, const char* address, DeviceList& list) {
        return ConfigSession::Enumerate(engine, address, list);
    });
}

int32_t Load()
{
    int32_t check = 0;
    CheckPlatformVersion(check);
    // A load event while the module serves changes nothing.
    if (!ConfigPluginList::Exists())
        StartSessions();
    return nVEXACFGS000::kpMain(kKPMainLoad);
}

int32_t Unload()
{
    nVEXACFGS000::kpMain(kKPMainUnload);
    // The sessions' driver interfaces must close while the driver is loaded.
    ConfigSession::CloseAll();
    DeviceListMap::SetEnumerator({});
    StopDriverLibrary();
    return 0;
}

int32_t EntryPoint(tKPMainEvent event)
{
    return kpMain(static_cast<int32_t>(event));
}

void Log(tKPMainEvent event)
{
    pkgModulePackageEventLog(event, "", "", "kpMain", &EntryPoint);
}

/// Sends the package framework's events when the loader runs the module's static constructors and destructors.
class ModuleGlue
{
public:
    ModuleGlue()
    {
        BuildModuleState();
        Log(kKPMainLoad);
        int32_t status = kpMain(kKPMainLoad);
        if (status < 0) {
            libSetKPPackageClientLoadStatus(status);
            return;
        }
        Log(kKPMainLoadFinished);
        status = kpMain(kKPMainLoadFinished);
        if (status < 0) {
            kpMain(kKPMainUnload);
            libSetKPPackageClientLoadStatus(status);
            return;
        }
        m_loaded = true;
    }

    ~ModuleGlue()
    {
        if (m_loaded) {
            kpMain(kKPMainClientGoing);
            Log(kKPMainClientGoing);
            kpMain(kKPMainUnload);
            Log(kKPMainUnload);
        }
        DestroyModuleState();
    }

    ModuleGlue(const ModuleGlue&) = delete;
    ModuleGlue& operator=(const ModuleGlue&) = delete;

private:
    bool m_loaded = false;
};

// The only static object with a constructor that does work; everything the server starts, it starts from here.
ModuleGlue sModuleGlue;

} // namespace

int32_t kpMain(int32_t event)
{
    try {
        switch (event) {
        case kKPMainLoad: return Load();
        case kKPMainUnload: return Unload();
        default: return nVEXACFGS000::kpMain(static_cast<tKPMainEvent>(event));
        }
    } catch (...) {
        return kKslStatusOutOfMemory;
    }
}
