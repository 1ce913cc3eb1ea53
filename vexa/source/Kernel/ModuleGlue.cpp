// The module's own start-up and teardown: the one static object of the driver, whose constructor sends the load events
// when the loader runs the module's static constructors and whose destructor sends the detach and unload events.
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/VexaStatusRules.h"
#include "vexa/vexa.h"

#include "platform/ksl/Package.h"

namespace {

/// The name and version handed to the package framework.
const char* const gPkgModuleName = "";
const char* const gPkgModuleVersion = "";
constexpr const char* kEntryPointName = "kpMain";

int32_t EntryPoint(tKPMainEvent event)
{
    return kpMain(static_cast<int32_t>(event));
}

void Log(tKPMainEvent event)
{
    pkgModulePackageEventLog(event, gPkgModuleName, gPkgModuleVersion, kEntryPointName, &EntryPoint);
}

class tClientDllMain
{
public:
    tClientDllMain()
    {
        Log(kKPMainLoad);
        int32_t status = kpMain(kModuleEventLoad);
        if (vexa::Failed(status)) {
            // A failed load is reported, and no unload follows it.
            libSetKPPackageClientLoadStatus(status);
            return;
        }
        Log(kKPMainLoadFinished);
        status = kpMain(kModuleEventAttached);
        if (vexa::Failed(status)) {
            kpMain(kModuleEventUnload);
            libSetKPPackageClientLoadStatus(status);
            return;
        }
        m_finishProcessAttached = true;
    }

    ~tClientDllMain()
    {
        if (!m_finishProcessAttached)
            return;
        kpMain(kModuleEventDetach);
        Log(kKPMainClientGoing);
        kpMain(kModuleEventUnload);
        Log(kKPMainUnload);
    }

    tClientDllMain(const tClientDllMain&) = delete;
    tClientDllMain& operator=(const tClientDllMain&) = delete;

private:
    bool m_finishProcessAttached = false;
};

// The only static object with a constructor that does work; everything the driver starts, it starts from here.
tClientDllMain sClientDllMain;

} // namespace
