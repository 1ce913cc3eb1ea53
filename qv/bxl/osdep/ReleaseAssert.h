// Release assertions, the report of an exception that nothing expected, and the code that a caught exception stands
// for. Assertions go to the system log only when the module's switch is on, and execution goes on either way.
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>
#include <exception>

namespace qv::bxl::osdep {

/// Whether this module shows release assertions. Off unless the module's INI switch turns it on.
bool ReleaseAssertionsShown();

/// Writes "file(line): Release Assertion failed: " and the message, or the expression when the message is empty,
/// followed by a bell and a line feed, when the switch is on.
void OutputReleaseAssertion(const char* expression, const char* message, const char* file, int line);
/// The line that `OutputReleaseAssertion` writes.
NarrowString FormatReleaseAssertion(const char* expression, const char* message, const char* file, int line);

/// Writes the report of e as a release assertion of the caller's file and line; answers `ExceptionErrorCode` (e).
int32_t ReportUnexpectedException(const std::exception* e, const char* file, uint32_t line);
/// The report, cut to 1023 characters: the library's exceptions with the place they were thrown from.
NarrowString DescribeUnexpectedException(const std::exception* e);

/// The library's exceptions answer their code, or the generic failure for a code of 0 (which would read as success);
/// `std::bad_alloc` answers 2; anything else, a null pointer included, the generic failure 0x80004005.
int32_t ExceptionErrorCode(const std::exception* e);

} // namespace qv::bxl::osdep
