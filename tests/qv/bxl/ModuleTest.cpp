#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "qv/bxl/Exception.h"

#include <gtest/gtest.h>

TEST(Exceptions, CrossFromAModuleWithItsOwnCopyOfTheLibrary)
{
    const MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/qv_bxl_throwing_module.out", 0);
    ASSERT_NE(module, 0u) << os::LoadError();
    char* address = nullptr;
    ASSERT_EQ(symFindByName(sysSymTbl, "qv_bxl_test_Throw", &address, nullptr), OK);
    const auto raise = reinterpret_cast<void (*)(int)>(address);

    try {
        raise(0);
        ADD_FAILURE();
    } catch (const qv::bxl::exception::DeserializationError& e) {
        EXPECT_EQ(e.getErrorCode(), int32_t(0x8ABC7014));
        EXPECT_STREQ(e.what(), "Failed to deserialize");
        EXPECT_EQ(e.line, 128u);
    }
    try {
        raise(1);
        ADD_FAILURE();
    } catch (const qv::bxl::osdep::OSException& e) {
        EXPECT_EQ(e.getErrorCode(), 7);
        EXPECT_EQ(e.whatcode(), 2);
        EXPECT_STREQ(e.what(), "gone");
    }
    EXPECT_EQ(VxFreeLibrary(module, 0), OK);
}
