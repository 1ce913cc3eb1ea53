/*
 * Keeps one process-wide factory pointer in an atomic; creation copies it once, so the null check
 * and the call use the same pointer even if another is installed meanwhile.
 */
#include <atomic>

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/CameraModel.h"

namespace {

std::atomic<CameraModelFactory> installedFactory{nullptr};

} // namespace

void InstallCameraModelFactory(CameraModelFactory factory)
{
    installedFactory = factory;
}

std::unique_ptr<CameraModel> CreateCameraModel(int32_t& status)
{
    const CameraModelFactory factory = installedFactory;
    if (factory == nullptr) {
        vexa::SetError(status, kErrNotSupported);
        return nullptr;
    }
    return factory(status);
}
