// A module that starts itself from its static constructors and reports to the package framework that it failed.
#include "platform/ksl/Package.h"

namespace {

constexpr tStatus kStartFailed = static_cast<tStatus>(0xBFF60023);

struct FailingStart
{
    FailingStart() { libSetKPPackageClientLoadStatus(kStartFailed); }
};

const FailingStart g_start;

} // namespace
