#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "tests/support/Environment.h"
#include "tests/support/ModulesFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = "/c/qv-rt/system/os_test_module.out";

template <typename Function>
Function Find(const char* name, SYM_TYPE* type = nullptr)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, type) != OK)
        return nullptr;
    return reinterpret_cast<Function>(value);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

int Seven()
{
    return 7;
}

} // namespace

TEST(Loader, LoadsByControllerPathFindsByNameAndUnloadsAtTheLastFree)
{
    // As the modules do it: the loader functions are found by name.
    const auto load = Find<VxLoadLibraryFromPathFunction>("VxLoadLibraryFromPath");
    const auto free = Find<VxFreeLibraryFunction>("VxFreeLibrary");
    ASSERT_TRUE(load && free);

    // The log holds what the module wrote in earlier tests too.
    const auto logged = [](const char* line) { return Count(test::ReadRootFile("system.log"), line); };
    const size_t constructed = logged("os_test_module: constructed\n");
    const size_t destroyed = logged("os_test_module: destroyed\n");

    EXPECT_EQ(Find<int (*)(int, int)>("os_test_add"), nullptr);
    const MODULE_HANDLE handle = load(kModule, 0);
    ASSERT_NE(handle, 0u) << os::LoadError();
    EXPECT_EQ(logged("os_test_module: constructed\n"), constructed + 1);

    SYM_TYPE type = 0;
    const auto add = Find<int (*)(int, int)>("os_test_add", &type);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(type, SYM_GLOBAL | SYM_TEXT);
    const auto data = Find<int*>("os_test_data", &type);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*data, 7);
    EXPECT_EQ(type, SYM_GLOBAL | SYM_DATA);
    EXPECT_EQ(Find<void*>("os_test_not_exported"), nullptr);
    EXPECT_EQ(Find<void*>("_Z20os_test_not_exportedi"), nullptr);

    // A second load counts and keeps the module's state.
    EXPECT_EQ(load("\\c\\qv-rt\\system\\os_test_module.out", 0), handle);
    EXPECT_EQ(free(handle, 0), OK);
    ASSERT_NE(Find<int (*)()>("os_test_calls"), nullptr);
    EXPECT_EQ(Find<int (*)()>("os_test_calls")(), 1);
    EXPECT_EQ(logged("os_test_module: destroyed\n"), destroyed);

    EXPECT_EQ(free(handle, 0), OK);
    EXPECT_EQ(Find<void*>("os_test_add"), nullptr);
    EXPECT_EQ(logged("os_test_module: destroyed\n"), destroyed + 1);
    EXPECT_EQ(free(handle, 0), ERROR);

    // Loaded again, it starts afresh.
    const MODULE_HANDLE again = VxLoadLibraryFromPath(kModule, 0);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, handle);
    EXPECT_EQ(Find<int (*)()>("os_test_calls")(), 0);
    EXPECT_EQ(VxFreeLibrary(again, 0), OK);
}

TEST(Loader, ReadsModulesFromTheModulesFolderOnly)
{
    const fs::path built = test::BuildPath("modules/os_test_module.out");
    fs::create_directories(test::RootPath("disk/c/qv-rt/system"));
    fs::copy_file(built, test::RootPath("disk/c/qv-rt/system/on_disk.out"));
    fs::copy_file(built, test::RootPath("disk/c/on_disk.out"));

    for (const char* path : {"/c/qv-rt/system/on_disk.out", "/c/on_disk.out", "/c/qv-rt/system/../on_disk.out",
                             "/c/qv-rt/system/", "/c/qv-rt/system/..", "os_test_module.out", ""}) {
        EXPECT_EQ(VxLoadLibraryFromPath(path, 0), 0u) << path;
        EXPECT_FALSE(os::LoadError().empty());
    }
    EXPECT_EQ(VxLoadLibraryFromPath(nullptr, 0), 0u);
    EXPECT_EQ(VxFreeLibrary(0, 0), ERROR);

    fs::create_directories(test::RootPath("modules"));
    fs::copy_file(built, test::RootPath("modules/elsewhere.out"));
    const test::ModulesFolder modules(test::RootPath("modules"));
    EXPECT_EQ(os::ModuleFolder(), test::RootPath("modules"));
    const MODULE_HANDLE handle = VxLoadLibraryFromPath("/C/QV-RT/System/elsewhere.out", 0);
    EXPECT_NE(handle, 0u) << os::LoadError();
    EXPECT_EQ(VxLoadLibraryFromPath(kModule, 0), 0u);
    EXPECT_NE(os::LoadError().find("os_test_module.out"), std::string::npos);
    EXPECT_EQ(VxFreeLibrary(handle, 0), OK);
}

TEST(SymbolTable, FindsRegisteredNamesBeforeModulesUntilTheyGo)
{
    const MODULE_HANDLE handle = VxLoadLibraryFromPath(kModule, 0);
    ASSERT_NE(handle, 0u);
    {
        const os::SymbolRegistration seven("os_test_calls", os::SymbolAddress(&Seven));
        EXPECT_EQ(Find<int (*)()>("os_test_calls")(), 7);
        const os::SymbolRegistration host("host_function", os::SymbolAddress(&Seven));
        EXPECT_EQ(Find<int (*)()>("host_function"), &Seven);
    }
    EXPECT_EQ(Find<void*>("host_function"), nullptr);
    EXPECT_EQ(Find<int (*)()>("os_test_calls")(), 0);
    EXPECT_EQ(VxFreeLibrary(handle, 0), OK);

    char* value = nullptr;
    EXPECT_EQ(symFindByName(nullptr, "VxFreeLibrary", &value, nullptr), ERROR);
    EXPECT_EQ(symFindByName(sysSymTbl, nullptr, &value, nullptr), ERROR);
}
