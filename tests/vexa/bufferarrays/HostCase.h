// A case of one of the driver's loaded hosts, run as a process of its own in a root of its own, so that a write into
// freed memory fails one case rather than the test program.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace test {

struct HostCase
{
    /// The host's name for the case, which is the test's too.
    const char* name;
    const char* what;
    /// The simulated boards on the bus; the second is "img1".
    int boards = 1;
};

inline void PrintTo(const HostCase& c, std::ostream* out)
{
    *out << c.what;
}

/// The fixture of a host whose cases are given by their names alone, each a test named after its case.
class NamedHostCase : public testing::TestWithParam<const char*>
{};

inline std::string CaseName(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

/// Runs the case of the host (a program of bin/) on that many boards: it passes and ends with code 0.
inline void ExpectTheHostPasses(const std::string& host, const std::string& name, int boards)
{
    const TemporaryRoot root;
    WriteRootFile("platform.ini", "[board]\ncount = " + std::to_string(boards) + "\n");
    ChildProcess child({BuildPath("bin/" + host), BuildPath("modules/vexa.out"), name});
    const std::optional<int> code = child.WaitAtMost(kPatience);
    ASSERT_TRUE(code.has_value()) << child.Output();
    EXPECT_EQ(*code, 0) << child.Output();
    EXPECT_NE(child.Output().find("passed"), std::string::npos) << child.Output();
}

} // namespace test
