#include "vexa/source/User/Interface/ImageServices.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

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
    // The module is loaded on the first use only, and stays for the life of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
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
