/*
 * Checks how failed assertions and unexpected exceptions become text and error codes.
 * FormatReleaseAssertion builds the assertion line and DescribeUnexpectedException the report on
 * an exception. ReportUnexpectedException and ExceptionErrorCode are checked for the number they
 * return, which depends on the kind of exception.
 */
#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/bxl/Exception.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

using namespace qv::bxl;
using namespace qv::bxl::osdep;

TEST(ReleaseAssert, TheLine)
{
    // An empty report gives way to the expression, while the report "no items" below replaces it.
    EXPECT_STREQ(FormatReleaseAssertion("x > 0", "", "a/b", 12).c_str(),
                 "a/b(12): Release Assertion failed: x > 0\a\n");
    EXPECT_STREQ(FormatReleaseAssertion("x > 0", "no items", "a/b", 12).c_str(),
                 "a/b(12): Release Assertion failed: no items\a\n");
    EXPECT_STREQ(FormatReleaseAssertion(nullptr, nullptr, nullptr, -1).c_str(),
                 "\?\?\?(-1): Release Assertion failed: \?\?\?\a\n");
    // A report as long as its buffer still ends its line.
    const std::string report(1023, 'r');
    const NarrowString longLine = FormatReleaseAssertion(nullptr, report.c_str(), "a/b", 12);
    EXPECT_EQ(std::string(longLine.c_str()), "a/b(12): Release Assertion failed: " + report + "\a\n");
    EXPECT_FALSE(ReleaseAssertionsShown());
}

TEST(ReleaseAssert, ReportsOfUnexpectedExceptions)
{
    const exception::InvalidArgument own("qv/bxl/osdep/path", 390);
    EXPECT_STREQ(DescribeUnexpectedException(&own).c_str(),
                 "\n        Unexpected qv::bxl::exception caught \n        Thrown From File: qv/bxl/osdep/path\n"
                 "        Thrown From Line: 390\n\n        Description: Invalid argument(s)\n");
    const exception::OutOfRange nowhere;
    EXPECT_STREQ(DescribeUnexpectedException(&nowhere).c_str(),
                 "\n        Unexpected qv::bxl::exception caught \n        Thrown From File: ???\n"
                 "        Thrown From Line: 0\n\n        Description: Out of range\n");
    const std::runtime_error other("disk gone");
    EXPECT_STREQ(DescribeUnexpectedException(&other).c_str(),
                 "\n        Unexpected std::exception caught \n        Description: disk gone\n");

    // A whole received URL in the text is cut to the buffer.
    const std::runtime_error huge(std::string(5000, 'u'));
    const NarrowString report = DescribeUnexpectedException(&huge);
    // 1023 characters and a terminator fill 1024 bytes. The cut takes the closing newline too,
    // unlike the assertion line above, which keeps its ending.
    EXPECT_EQ(report.size(), 1023u);
    EXPECT_EQ(report[1022], 'u');

    // The library's own exception returns its own code; the std::runtime_error below gets the
    // general failure code.
    EXPECT_EQ(ReportUnexpectedException(&own, "f.cpp", 7), int32_t(0x8ABC700F));
    EXPECT_EQ(ReportUnexpectedException(&huge, "f.cpp", 7), int32_t(0x80004005));
}

TEST(ReleaseAssert, ErrorCodesOfExceptions)
{
    const exception::DeserializationError own;
    const osdep::PosixError noLoader(NarrowString("no loader"), 0);
    const osdep::PosixError missing(NarrowString("missing"), 2);
    const std::bad_alloc memory;
    const std::runtime_error other("x");
    EXPECT_EQ(ExceptionErrorCode(&own), int32_t(0x8ABC7014));
    EXPECT_EQ(noLoader.getErrorCode(), 0);
    EXPECT_EQ(ExceptionErrorCode(&noLoader), int32_t(0x80004005)); // never success
    // The code given to a PosixError is translated, so 2 comes out as 7. The 2 expected for
    // bad_alloc below is a result and unrelated to that input.
    EXPECT_EQ(ExceptionErrorCode(&missing), 7);
    EXPECT_EQ(ExceptionErrorCode(&memory), 2);
    EXPECT_EQ(ExceptionErrorCode(&other), int32_t(0x80004005));
    // A null pointer is accepted and gives the general failure code.
    EXPECT_EQ(ExceptionErrorCode(nullptr), int32_t(0x80004005));
    const exception::Exception base;
    EXPECT_EQ(ExceptionErrorCode(&base), -1);
}
