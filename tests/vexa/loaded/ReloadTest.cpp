// The driver unloaded and loaded again in one process, as a host that restarts it does: the image services it loaded
// go with it and come back with the next load. A program of its own, as no other test may unload the driver.
#include "tests/vexa/loaded/LoadedDriver.h"

#include "tests/support/Environment.h"

#include "platform/os/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using loaded::Bind;
using loaded::kModulePath;

/// An export of the image services, found in the system table while the services are loaded.
bool ServicesLoaded()
{
    char* value = nullptr;
    return symFindByName(sysSymTbl, "Gen_SaveBuffer", &value, nullptr) == OK;
}

/// Snaps a frame and saves it through the services as `file`.
void SnapAndSave(const char* file)
{
    const auto interfaceOpen = Bind<decltype(::imgInterfaceOpen)>("imgInterfaceOpen");
    const auto sessionOpen = Bind<decltype(::imgSessionOpen)>("imgSessionOpen");
    const auto snap = Bind<decltype(::imgSnap)>("imgSnap");
    const auto save = Bind<decltype(::imgSessionSaveBufferEx)>("imgSessionSaveBufferEx");
    const auto close = Bind<decltype(::imgClose)>("imgClose");
    ASSERT_TRUE(interfaceOpen && sessionOpen && snap && save && close);
    uint32_t interfaceId = 0, sessionId = 0;
    ASSERT_EQ(interfaceOpen("boardIndex:0", &interfaceId), 0);
    ASSERT_EQ(sessionOpen(interfaceId, &sessionId), 0);
    void* image = nullptr;
    EXPECT_EQ(snap(sessionId, &image), 0);
    EXPECT_EQ(save(sessionId, image, file), 0);
    EXPECT_EQ(close(sessionId, 0), 0);
    EXPECT_EQ(close(interfaceId, 1), 0);
}

TEST(Reload, TheImageServicesGoWithTheDriverAndComeBackWithTheNextLoad)
{
    ASSERT_EQ(os::mkdir("/c"), OK);
    for (const char* file : {"/c/first.png", "/c/second.png"}) {
        SCOPED_TRACE(file);
        const MODULE_HANDLE driver = VxLoadLibraryFromPath(kModulePath, 0);
        ASSERT_NE(driver, 0u) << os::LoadError();
        EXPECT_FALSE(ServicesLoaded());
        SnapAndSave(file);
        EXPECT_TRUE(ServicesLoaded());
        EXPECT_TRUE(std::filesystem::is_regular_file(test::RootPath(std::string("disk") + file)));
        ASSERT_EQ(VxFreeLibrary(driver, 0), OK);
        EXPECT_FALSE(ServicesLoaded());
    }
}

} // namespace
