// The module's own start-up and teardown: the one static object of the driver, whose constructor sends the load events
// when the loader runs the module's static constructors and whose destructor sends the detach and unload events.
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Board/InstallBoardParts.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/CameraFile/InterfaceFileManager.h"
#include "vexa/source/User/Interface/ImageServices.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "vexa/VexaStatusRules.h"
#include "vexa/vexa.h"

#include "platform/ksl/Package.h"
#include "platform/os/Loader.h"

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
        userSideSteps.startBufferManager = &BufferManager::Initialize;
        userSideSteps.startBufferListContainer = &BufferListContainer::Initialize;
        userSideSteps.stopBufferListContainer = &BufferListContainer::Shutdown;
        userSideSteps.stopBufferManager = &BufferManager::Shutdown;
        userSideSteps.closeAllBoards = &VEXABoard::CloseAll;
        InstallBoardParts();
        InstallInterfaceFiles();
        ThreadPool::Start();

        Log(kKPMainLoad);
        int32_t status = kpMain(kModuleEventLoad);
        if (vexa::Failed(status)) {
            // A failed load is reported, and no unload follows it.
            ThreadPool::Stop();
            libSetKPPackageClientLoadStatus(status);
            return;
        }
        Log(kKPMainLoadFinished);
        status = kpMain(kModuleEventAttached);
        if (vexa::Failed(status)) {
            ThreadPool::Stop();
            kpMain(kModuleEventUnload);
            libSetKPPackageClientLoadStatus(status);
            return;
        }
        m_finishProcessAttached = true;
    }

    ~tClientDllMain()
    {
        if (m_finishProcessAttached) {
            kpMain(kModuleEventDetach);
            Log(kKPMainClientGoing);
            // The detach has closed every board, which ends the waits of their stop requests; the workers end
            // before the unload frees what they use.
            ThreadPool::Stop();
            // The host's pending requests ran on the pool; their registry goes once no worker is left.
            WirebenchHelper::Destroy();
            // The pool and the exports were the services' only callers. At process exit the driver is not
            // unloaded: its code stays, and the loader that would free the services may be gone already.
            if (os::UnloadingModule())
                KillServicesDLL();
            kpMain(kModuleEventUnload);
            Log(kKPMainUnload);
        }
        // No board is left to build an attribute map from the default tables.
        ReleaseBoardParts();
    }

    tClientDllMain(const tClientDllMain&) = delete;
    tClientDllMain& operator=(const tClientDllMain&) = delete;

private:
    bool m_finishProcessAttached = false;
};

// The only static object with a constructor that does work; everything the driver starts, it starts from here.
tClientDllMain sClientDllMain;

} // namespace
