#include "qv/bxl/osdep/ReleaseAssert.h"

#include "platform/os/Log.h"
#include "platform/util/Text.h"
#include "qv/bxl/ErrorCodes.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/osdep/INIFileManager.h"

#include <array>
#include <cstdio>
#include <new>
#include <string>

namespace qv::bxl::osdep {

namespace {

// The report's buffer: a longer report is cut to one character less.
constexpr size_t kReportBuffer = 1024;
constexpr int32_t kOutOfMemoryCode = 2;

const char* Shown(const char* text)
{
    return text ? text : "???";
}

} // namespace

bool ReleaseAssertionsShown()
{
    // Read once per module, on first use; an edit of the file takes effect when the module is loaded again.
    static const bool k_showAssertDialog = GetShowAssertDialog();
    return k_showAssertDialog;
}

NarrowString FormatReleaseAssertion(const char* expression, const char* message, const char* file, int line)
{
    const char* text = message && *message ? message : expression;
    // Unbounded, so that even a report of a whole buffer keeps the line's end.
    const std::string formatted =
        util::Printf("%s(%d): Release Assertion failed: %s\a\n", Shown(file), line, Shown(text));
    return NarrowString(formatted.c_str(), NarrowString::size_type(formatted.size()));
}

void OutputReleaseAssertion(const char* expression, const char* message, const char* file, int line)
{
    if (!ReleaseAssertionsShown())
        return;
    // The log formats at once, so the text need not outlive the call.
    logMsg("%s", FormatReleaseAssertion(expression, message, file, line).c_str());
}

NarrowString DescribeUnexpectedException(const std::exception* e)
{
    std::array<char, kReportBuffer> buffer{};
    if (const auto* own = dynamic_cast<const exception::Exception*>(e)) {
        std::snprintf(buffer.data(), buffer.size(),
                      "\n        Unexpected qv::bxl::exception caught \n        Thrown From File: %s\n        Thrown "
                      "From Line: %lu\n\n        Description: %s\n",
                      Shown(own->file), static_cast<unsigned long>(own->line), Shown(own->what()));
    } else {
        std::snprintf(buffer.data(), buffer.size(),
                      "\n        Unexpected std::exception caught \n        Description: %s\n",
                      Shown(e ? e->what() : nullptr));
    }
    return NarrowString(buffer.data());
}

int32_t ReportUnexpectedException(const std::exception* e, const char* file, uint32_t line)
{
    try {
        OutputReleaseAssertion(nullptr, DescribeUnexpectedException(e).c_str(), file, int(line));
    } catch (...) {
        // A report that cannot be composed leaves the code to tell what happened.
    }
    return ExceptionErrorCode(e);
}

int32_t ExceptionErrorCode(const std::exception* e)
{
    if (!e)
        return error::kGenericFailure;
    if (const auto* own = dynamic_cast<const exception::Exception*>(e)) {
        const int32_t code = own->getErrorCode();
        return code == 0 ? error::kGenericFailure : code;
    }
    if (dynamic_cast<const std::bad_alloc*>(e))
        return kOutOfMemoryCode;
    return error::kGenericFailure;
}

} // namespace qv::bxl::osdep
