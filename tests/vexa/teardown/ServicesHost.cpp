/* A host that makes the driver load its image services, through a host image configured as a buffer, and closes what
 * it opened. Usage: services-host PATH-OF-VEXA.OUT HOW
 *   HOW: return (from main, the driver and its services still loaded), unload (dlclose first, as a host that
 *        restarts the driver does) or reload (unload, load the driver again, use the services again and return)
 * The exit code is 0 unless a call fails; under the leak checker, also unless something the driver made is left. */
#include "tests/vexa/teardown/HostSupport.h"
#include "vexa/vexa.h"

#include "hosts/image/ImageLibrary.h"
#include "hosts/wirebench/RealTimeHost.h"

#include <dlfcn.h>

#include <cstring>

namespace {

int Run(void* driver, bool unload)
{
    BIND(imgInterfaceOpen_WB);
    BIND(imgSessionOpen);
    BIND(imgCreateBufList_WB);
    BIND(imgConfigureBuffer_WB);
    BIND(imgClose);
    BIND(imgClose_WB);

    uint32_t interfaceId = 0, sessionId = 0, listId = 0;
    CHECK(imgInterfaceOpen_WB("boardIndex:0", &interfaceId));
    CHECK(imgSessionOpen(interfaceId, &sessionId));
    CHECK(imgCreateBufList_WB(sessionId, 1, &listId));
    GRImage_struct* image = nullptr;
    if (grimage::NewImage(&image, 0, 0, 0, 0) != grimage::kOk)
        return Fail("NewImage", nullptr);
    WB_GRImage host = {wirebench::NewStringHandle("buffer 0"), image};
    constexpr uint32_t kNoOverride = 0xFFFFFFFF;
    CHECK(imgConfigureBuffer_WB(sessionId, 0, &host, kNoOverride, 0));
    CHECK(imgClose(sessionId, 0));
    CHECK(imgClose_WB(interfaceId, 1));
    if (unload && dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    DSDisposeHandle(static_cast<UHandle>(host.name));
    grimage::DisposeImage(image);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "services-host PATH HOW");
    const bool reload = std::strcmp(argv[2], "reload") == 0;
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == nullptr)
        return Fail(argv[1], dlerror());
    if (const int failed = Run(driver, reload || std::strcmp(argv[2], "unload") == 0); failed != 0 || !reload)
        return failed;
    driver = dlopen(argv[1], RTLD_NOW);
    if (driver == nullptr)
        return Fail(argv[1], dlerror());
    return Run(driver, false);
}
