#include "platform/ksl/Library.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

TEST(Library, LoadsALocalModuleByAddressAndFindsItsOwnExports)
{
    tStatus status = 0;
    iLibrary* library = libLoad({.address = "kslltp://localhost/ksl_test_library"}, &status);
    ASSERT_NE(library, nullptr) << status;
    auto* answer = reinterpret_cast<int (*)()>(library->getSymbol("ksl_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library->getSymbol("_memNew"), nullptr) << "the platform's exports are not the module's";
    EXPECT_EQ(library->getSymbol("missing"), nullptr);

    iLibrary* again = libLoad({.address = "kslltp:///ksl_test_library.out"}, &status);
    ASSERT_NE(again, nullptr);
    libUnload(library, &status);
    EXPECT_EQ(reinterpret_cast<int (*)()>(again->getSymbol("ksl_test_answer"))(), 42) << "loads are counted";
    libUnload(again, &status);
    EXPECT_EQ(status, 0);
}

TEST(Library, RefusesAddressesThatNameNoModuleOfThisMachine)
{
    for (const char* address :
         {"kslltp://otherhost/ksl_test_library", "kslltp://localhost/../ksl_test_library",
          "kslltp://localhost/sub/ksl_test_library", "file:///ksl_test_library", "kslltp://localhost/"}) {
        tStatus status = 0;
        EXPECT_EQ(libLoad({.address = address}, &status), nullptr) << address;
        EXPECT_EQ(status, kKslStatusBadParameter) << address;
    }
    tStatus status = 0;
    EXPECT_EQ(libLoad({.address = "kslltp://localhost/qv_absent_module"}, &status), nullptr);
    EXPECT_EQ(status, kKslStatusFileError) << "absent";
    EXPECT_NE(test::ReadRootFile("system.log").find("/qv_absent_module.out cannot be loaded: "), std::string::npos)
        << "reported in the system log";
}
