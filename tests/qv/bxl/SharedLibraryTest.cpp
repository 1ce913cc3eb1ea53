#include "qv/bxl/osdep/SharedLibrary.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "qv/bxl/Exception.h"

#include <gtest/gtest.h>

using namespace qv::bxl;
using qv::bxl::osdep::SharedLibrary;

namespace {

constexpr const char* kModule = "/c/qv-rt/system/qv_bxl_throwing_module";
constexpr const char* kSymbol = "qv_bxl_test_Throw";

bool SymbolPresent()
{
    char* value = nullptr;
    return symFindByName(sysSymTbl, kSymbol, &value, nullptr) == OK;
}

} // namespace

TEST(SharedLibrary, DefaultExtension)
{
    const struct
    {
        const char16_t* path;
        const char16_t* result;
    } cases[] = {
        {u"", u""},
        {u"qvsxtcor", u"qvsxtcor.out"},
        {u"/c/qv-rt/system/qvsxtcor", u"/c/qv-rt/system/qvsxtcor.out"},
        {u"/c/v1.2/core", u"/c/v1.2/core.out"},
        {u"/c/core.so", u"/c/core.so"},
        {u"/c/modules/", u"/c/modules/"},
    };
    for (const auto& [path, result] : cases)
        EXPECT_EQ(SharedLibrary::withDefaultExtension(path).compareExact(result), 0) << WideToAnsi(path).c_str();
}

TEST(SharedLibrary, LoadsFindsAndCountsItsLoads)
{
    ASSERT_FALSE(SymbolPresent());
    {
        SharedLibrary library(NarrowString(kModule), true, false);
        ASSERT_TRUE(library.isLoaded()) << os::LoadError();
        EXPECT_EQ(library.path().compareExact(u"/c/qv-rt/system/qv_bxl_throwing_module.out"), 0);
        EXPECT_NE(library.getFunctionPointer(kSymbol, false), nullptr);
        EXPECT_NE(library.getFunctionPointer(WideString(u"VxFreeLibrary"), false), nullptr) << "any module's symbol";
        EXPECT_EQ(library.getFunctionPointer("qv_bxl_test_Absent", true), nullptr);
        EXPECT_THROW(library.getFunctionPointer("qv_bxl_test_Absent", false), osdep::PosixError);
        {
            const SharedLibrary copy(library);
            EXPECT_TRUE(copy.isLoaded());
        }
        EXPECT_TRUE(SymbolPresent()) << "the copy's load was its own";
    }
    EXPECT_FALSE(SymbolPresent());
}

TEST(SharedLibrary, KeepsItsModuleWhenToldNotToUnload)
{
    SharedLibrary library(AnsiToWide(kModule), false, false);
    ASSERT_TRUE(library.isLoaded());
    library.unload();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(SymbolPresent());
    EXPECT_EQ(VxFreeLibrary(library.handle(), 0), OK);
}

TEST(SharedLibrary, AModuleThatIsNotThereLeavesItUnloaded)
{
    SharedLibrary library(WideString(u"/c/qv-rt/system/absent"), true, false);
    EXPECT_FALSE(library.isLoaded());
    const SharedLibrary empty;
    EXPECT_FALSE(empty.isLoaded());
    EXPECT_TRUE(empty.path().empty());
}
