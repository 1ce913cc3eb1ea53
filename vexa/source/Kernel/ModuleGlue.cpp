// The module's own start-up and teardown: the one static object of the driver, whose constructor sends the load events
// when the loader runs the module's static constructors and whose destructor sends the detach and unload events.
// Everything that the events use is built here before the first one and taken down here after the last, in an order
// that is written out below rather than left to the order of static construction and destruction.
#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/KernelMemory.h"
#include "vexa/source/Kernel/KernelSideDispatch.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/InstallBoardParts.h"
#include "vexa/source/User/Board/SerialConnection.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/CameraFile/InterfaceBuilder.h"
#include "vexa/source/User/CameraFile/InterfaceFile.h"
#include "vexa/source/User/CameraFile/InterfaceFileManager.h"
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"
#include "vexa/source/User/Interface/DetachedCopies.h"
#include "vexa/source/User/Interface/ImageServices.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include "platform/ksl/Package.h"
#include "platform/os/Log.h"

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

/// The registries that the detach walks and the unload empties: the boards by public id, the serial connections,
/// the pulses, the detached camera-value copies and the host's requests; the places of what the start and the load
/// make and the unload destroys: the dispatcher, the buffer manager, the buffer-list container and the thread pool; and
/// what the exports use beside them: the interface-file manager, the file formats' key tables and the interface
/// builder's tables. Built before the first event, destroyed after the last, so that an exit or an unload with boards,
/// sessions, rings, pulses, copies or interface files still in use finds them all in place, and a call that comes later
/// is caught (ModuleWide.h).
void BuildModuleState()
{
    VEXABoard::BuildRegistry();
    theDispatcher.Build();
    BufferManager::BuildModuleWide();
    BufferListContainer::BuildModuleWide();
    ThreadPool::BuildModuleWide();
    SerialConnection::BuildRegistry();
    PulseList::Build();
    BuildDetachedCopies();
    AcqUnitAttributeOwner::BuildNoBoardMap();
    InterfaceFileKeys::Build();
    OldStyleCameraFile::BuildKeys();
    InterfaceBuilder::BuildTables();
    InterfaceFileManager::Build();
    WirebenchHelper::Build();
}

void DestroyModuleState()
{
    // After a load that failed part-way no unload follows, and what that load made is freed here instead, in the
    // unload's order; after an unload these find nothing left.
    WirebenchHelper::Destroy();
    BufferListContainer::Shutdown();
    BufferManager::Shutdown();
    Kernel::Delete(theDispatcher.Exchange(nullptr));
    InterfaceFileManager::Destroy();
    InterfaceBuilder::DestroyTables();
    OldStyleCameraFile::DestroyKeys();
    InterfaceFileKeys::Destroy();
    AcqUnitAttributeOwner::DestroyNoBoardMap();
    DestroyDetachedCopies();
    PulseList::Destroy();
    SerialConnection::DestroyRegistry();
    ThreadPool::DestroyModuleWide();
    BufferListContainer::DestroyModuleWide();
    BufferManager::DestroyModuleWide();
    theDispatcher.Destroy();
    VEXABoard::DestroyRegistry();
}

void InstallUserSideSteps()
{
    userSideSteps.startBufferManager = &BufferManager::Initialize;
    userSideSteps.startBufferListContainer = &BufferListContainer::Initialize;
    userSideSteps.stopBufferListContainer = &BufferListContainer::Shutdown;
    userSideSteps.stopBufferManager = &BufferManager::Shutdown;
    userSideSteps.closeAllBoards = &VEXABoard::CloseAll;
}

/// The first step or part that the module failed to install, or null. A missing one would skip a load, detach or
/// unload step, so the module does not load without it. The device layer installs its factory and its device class
/// as the module's statics are built; one missing here would leave the driver without devices in silence.
const char* MissingEntry()
{
    if (const char* step = MissingUserSideStep())
        return step;
    if (!VEXADeviceTable::HasFactory())
        return "device table factory";
    if (!DeviceTable::HasClasses())
        return "device class";
    return MissingBoardPart();
}

class tClientDllMain
{
public:
    tClientDllMain()
    {
        BuildModuleState();
        InstallUserSideSteps();
        InstallBoardParts();
        InstallInterfaceFiles();
        if (const char* missing = MissingEntry()) {
            logMsg("vexa: the module has no %s and does not load\n", missing);
            libSetKPPackageClientLoadStatus(kErrNotSupported);
            return;
        }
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
            // The pool and the exports were the services' only callers. Whoever unloads the driver, the loader or
            // the host itself, the services go with it; at process exit the platform leaves them to the exit.
            KillServicesDLL();
            kpMain(kModuleEventUnload);
            Log(kKPMainUnload);
        }
        // No board is left to build an attribute map from the default tables.
        ReleaseBoardParts();
        DestroyModuleState();
    }

    tClientDllMain(const tClientDllMain&) = delete;
    tClientDllMain& operator=(const tClientDllMain&) = delete;

private:
    bool m_finishProcessAttached = false;
};

// The only static object with a constructor that does work; everything the driver starts, it starts from here.
tClientDllMain sClientDllMain;

} // namespace
