// Consistency checks of the data model: a failed one is reported and the caller goes on, so no request ends the
// process.
#pragma once

/// Reports "Assertion failed: <expression>, file <file>, line <line>" and a line feed on the console.
void ReportAssertion(const char* expression, const char* file, int line);

/// Reports when `condition` does not hold, and gives the condition. The expression, file and line are the ones the
/// remote tool's support knows each check by.
inline bool CheckConsistency(bool condition, const char* expression, const char* file, int line)
{
    if (!condition)
        ReportAssertion(expression, file, line);
    return condition;
}

/// The file names under which the checks are reported.
inline constexpr const char* kAttributeSource = "./source/ConfigSession/Attribute";
inline constexpr const char* kDeviceSource = "./source/ConfigSession/Device";
