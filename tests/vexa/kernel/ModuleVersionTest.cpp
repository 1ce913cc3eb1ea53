/*
 * Checks the driver's version strings, which form an array of "key=value" texts ended by a null
 * pointer. The expected version is built from kDriverVersion, so the test follows a version change
 * without an edit.
 */
#include "vexa/source/Kernel/Devices/VEXADeviceBase.h"

#include "vexa/shared/KPVersion.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(DriverVersionBlock, HoldsTheNineKeysInOrderWithTheDriversVersion)
{
    const char* const* strings = kpGetVersionStrings();
    // Compares the pointers: the function must hand out the exported array itself, not a copy.
    ASSERT_EQ(strings, nQVVersion_versionStringArray);
    char version[32] = {};
    kpVersionToString(VEXADeviceBase::kDriverVersion, version);
    const std::string v = version;
    const char* const expected[] = {
        "nQVVersion_CompanyName=Corvane",
        "nQVVersion_LegalCopyright=Copyright Corvane",
        "nQVVersion_ProductName=VEXA",
        "nQVVersion_OriginalFilename=vexa.out",
        "nQVVersion_FileDescription=QV-VEXA Image Acquisition Driver",
    };
    // Covers entries 0 to 4, which do not contain the version.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_STREQ(strings[i], expected[i]) << i;
    EXPECT_EQ(strings[5], "nQVVersion_ProductVersion=" + v);
    EXPECT_EQ(strings[6], "nQVVersion_FileVersion=" + v);
    EXPECT_EQ(strings[7], "nQVVersion_InternalName=VEXA " + v);
    // The build time differs between builds, so only its form is checked; regex_match must match
    // the whole string.
    EXPECT_TRUE(std::regex_match(strings[8], std::regex("nQVVersion_Comments=20[0-9]{2}/[01][0-9]/[0-3][0-9] "
                                                        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9], "
                                                        "vexa/VxWorks/PowerPC/gcc/release")))
        << strings[8];
    // The null after the ninth string is what lets a reader find the end without a count.
    EXPECT_EQ(strings[9], nullptr);
}
