/*
 * One atomic handler pointer serves the whole process; a point loads it once, so removal meanwhile
 * cannot cause a null call.
 */
#include "platform/os/TestPoint.h"

#include <atomic>

namespace os {

namespace {
std::atomic<TestPointHandler> g_handler{nullptr};
} // namespace

TestPointHandler SetTestPointHandler(TestPointHandler handler)
{
    return g_handler.exchange(handler);
}

void TestPoint(const char* point)
{
    if (const TestPointHandler handler = g_handler.load())
        handler(point);
}

} // namespace os
