#include "vexa/source/User/Interface/ImageServices.h"

#include "vexa/shared/KPAtomic.h"

#include "platform/ksl/Library.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace {

constexpr char kServicesModule[] = "qvpixsvc";

iLibrary* qvpixsvcLib = nullptr;
uint32_t qvpixsvcLoadCount = 0;
int32_t qvpixsvcLoadStatus = 0;
// Two first calls on different threads would both load; the first one does it alone.
std::mutex loadMutex;

void LoadOnce()
{
    std::lock_guard<std::mutex> lock(loadMutex);
    if (qvpixsvcLoadCount != 0)
        return;
    const std::string address = std::string(kKslLibraryScheme) + "localhost/" + kServicesModule;
    tLibLoadParam param;
    param.address = address.c_str();
    tStatus status = 0;
    qvpixsvcLib = libLoad(param, &status);
    qvpixsvcLoadStatus = status;
    kpAtomicAdd(&qvpixsvcLoadCount, 1);
}

} // namespace

void* GetImageServicesFunction(const char* name)
{
    if (std::atomic_ref(qvpixsvcLoadCount).load() == 0)
        LoadOnce();
    if (qvpixsvcLoadStatus < 0 || qvpixsvcLib == nullptr)
        return nullptr;
    return qvpixsvcLib->getSymbol(name);
}

void KillServicesDLL()
{
    // The count goes to -1 (all ones) once the module is gone, or at once when it was never loaded.
    constexpr uint32_t kGone = 0xFFFFFFFF;
    if (kpAtomicAdd(&qvpixsvcLoadCount, -1) == kGone)
        return;
    while (qvpixsvcLib != nullptr) {
        libUnload(qvpixsvcLib);
        if (kpAtomicAdd(&qvpixsvcLoadCount, -1) == kGone)
            qvpixsvcLib = nullptr;
    }
}
