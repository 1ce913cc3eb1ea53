/*
 * Pins how 32-bit status codes are combined and translated, with negative values as errors,
 * positive ones as warnings and zero as success. MergeStatus and SetError change a held status in
 * place, while MergeKernelStatus and NormalizeStatus return their result. The larger rule sets are
 * tables walked row by row.
 */
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int32_t kSomeWarning = 0x3FF60010;
constexpr int32_t kOtherWarning = 0x3FF60020;

TEST(StatusRules, CodesAreNegativeOnEveryTarget)
{
    EXPECT_EQ(static_cast<uint32_t>(kErrOutOfMemory), 0xBFF60003u);
    EXPECT_LT(kErrOutOfMemory, 0);
    EXPECT_LT(kErrLastExtended, 0);
    EXPECT_EQ(static_cast<uint32_t>(kErrDmaBusy), 0xBFF60167u);
    EXPECT_EQ(kAttrAcquireToSystemMemory, 0x3FF6011B);
}

TEST(StatusRules, FirstErrorSurvivesAndWarningSurvivesSuccess)
{
    struct Case
    {
        int32_t held;
        int32_t step;
        int32_t merged;
    };
    // A held error is never replaced, and a held warning gives way to an error but not to success
    // or another warning.
    const Case cases[] = {
        {0, 0, 0},
        {0, kSomeWarning, kSomeWarning},
        {0, kErrTimeout, kErrTimeout},
        {kSomeWarning, 0, kSomeWarning},
        {kSomeWarning, kOtherWarning, kSomeWarning},
        {kSomeWarning, kErrTimeout, kErrTimeout},
        {kErrOutOfMemory, kErrTimeout, kErrOutOfMemory},
        {kErrOutOfMemory, 0, kErrOutOfMemory},
    };
    for (const Case& c : cases) {
        int32_t status = c.held;
        vexa::MergeStatus(status, c.step);
        EXPECT_EQ(status, c.merged) << c.held << " + " << c.step;
    }

    int32_t status = kSomeWarning;
    vexa::SetError(status, kErrTimeout);
    vexa::SetError(status, kErrOutOfMemory);
    EXPECT_EQ(status, kErrTimeout);
}

TEST(StatusRules, KernelCallGivesBackTheWarningHeldBefore)
{
    EXPECT_EQ(vexa::MergeKernelStatus(kSomeWarning, 0), kSomeWarning);
    // Here the newer warning wins, whereas MergeStatus keeps the one already held.
    EXPECT_EQ(vexa::MergeKernelStatus(kSomeWarning, kOtherWarning), kOtherWarning);
    EXPECT_EQ(vexa::MergeKernelStatus(kSomeWarning, kErrDeviceGone), kErrDeviceGone);
    EXPECT_EQ(vexa::MergeKernelStatus(0, 0), 0);
}

TEST(StatusRules, ExportsHandOutDriverCodesOnly)
{
    struct Case
    {
        int32_t status;
        int32_t normalized;
    };
    // Driver codes pass unchanged and known platform codes are translated. A negative code with no
    // match becomes kErrUnknown, as 0xBFF60168 does, one above kErrDmaBusy.
    const Case cases[] = {
        {0, 0},
        {kSomeWarning, kSomeWarning},
        {-50352, kErrOutOfMemory},
        {-50550, kErrTimeout},
        {-50353, kErrPlatformResource},
        {-50004, kErrInvalidArgument},
        {-50007, kErrPlatformRange},
        {-12345, kErrUnknown},
        {static_cast<int32_t>(0xBFF60168u), kErrUnknown},
        {kErrDmaBusy, kErrDmaBusy},
        {kErrFirstExtended, kErrFirstExtended},
        {kErrLastExtended, kErrLastExtended},
        {static_cast<int32_t>(0xBFF60800u), kErrUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vexa::NormalizeStatus(c.status), c.normalized) << c.status;
}

} // namespace
