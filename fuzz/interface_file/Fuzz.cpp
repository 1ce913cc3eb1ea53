// An interface file as the driver opens it: read with the table of its board kind, upgraded from older versions,
// its settings looked up by name and port, and saved. What saved must open again and save to the same bytes.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/CameraFile/InterfaceFile.h"

#include "vexa/vexa.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr const char* kName = "fuzz.vif";
constexpr const char* kDiskPath = "disk/c/qv-vexa/data/fuzz.vif";
constexpr int32_t kPortsToAsk = 4;

std::string ReadSaved()
{
    std::ifstream in(fuzz::Root::Path() / kDiskPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput(kDiskPath, data, size);
    // The folder of interface files is the driver's setting.
    // The driver's threads end with its unload, before the process's own objects go.
    static const bool loaded = [] {
        const bool ok = kpMain(kModuleEventLoad) == 0;
        if (ok)
            std::atexit([] { kpMain(kModuleEventUnload); });
        return ok;
    }();
    fuzz::Check(loaded, "the driver loads");
    int32_t status = 0;
    std::unique_ptr<InterfaceFile> file = InterfaceFile::Open(kName, status);
    if (file == nullptr)
        return 0;
    for (int32_t port = -1; port < kPortsToAsk; ++port) {
        int32_t own = 0;
        KPString camera;
        file->GetChannelCameraFile(port, camera, own);
        file->FindBinder("SlaveAcqMode", port);
    }
    file->GetSerialNumber(status);
    status = 0;
    file->SetSerialNumber(1, status);
    file->Save(status);
    if (status < 0)
        return 0;
    file.reset();
    const std::string first = ReadSaved();
    file = InterfaceFile::Open(kName, status);
    fuzz::Check(file != nullptr, "a saved interface file opens again");
    file->Save(status);
    fuzz::Check(status >= 0, "a saved interface file saves again");
    fuzz::Check(ReadSaved() == first, "a saved interface file saves to the same bytes");
    return 0;
}
