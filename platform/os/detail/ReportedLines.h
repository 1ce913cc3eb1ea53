// For programs that read one settings file over and over, each time as new, such as a fuzz target: the reports of
// settings files said so far (os::ReportOnce) are forgotten, so that the next reading says its own again.
#pragma once

namespace os::detail {

void ForgetReportedLines();

} // namespace os::detail
