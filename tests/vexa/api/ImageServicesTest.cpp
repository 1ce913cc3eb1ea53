#include "vexa/source/User/Interface/ImageServices.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(ImageServices, FunctionsAreFoundByTheirExportedNames)
{
    EXPECT_NE(GetImageServicesFunction("Gen_SaveBuffer"), nullptr);
    EXPECT_NE(GetImageServicesFunction("LockImage"), nullptr);
    EXPECT_EQ(GetImageServicesFunction("Gen_NoSuchFunction"), nullptr);
}

TEST(ImageServices, AMissingModuleIsNotLookedForAgain)
{
    // Each case runs in its own process, so this is the first load.
    const std::string empty = test::RootPath("no-modules");
    std::filesystem::create_directories(empty);
    setenv("QV_MODULES", empty.c_str(), 1);
    EXPECT_EQ(GetImageServicesFunction("Gen_SaveBuffer"), nullptr);
    // The module appears, but the failed load is remembered.
    unsetenv("QV_MODULES");
    EXPECT_EQ(GetImageServicesFunction("Gen_SaveBuffer"), nullptr);
    KillServicesDLL();
}

} // namespace
