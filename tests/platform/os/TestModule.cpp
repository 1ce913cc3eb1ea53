// A module with an export and a static object, to show loading, lookup by name and unloading.
#include "platform/os/Log.h"
#include "platform/util/Export.h"

namespace {

struct Announcer
{
    Announcer() { logMsg("os_test_module: constructed\n"); }
    ~Announcer() { logMsg("os_test_module: destroyed\n"); }
};

const Announcer g_announcer;
int g_calls = 0;

} // namespace

extern "C" QV_EXPORT int os_test_add(int left, int right)
{
    ++g_calls;
    return left + right;
}

extern "C" QV_EXPORT int os_test_calls()
{
    return g_calls;
}

extern "C" {
QV_EXPORT int os_test_data = 7;
}

int os_test_not_exported(int value)
{
    return value;
}
