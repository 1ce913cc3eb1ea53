// Named places in the modules where a test may hold a thread, so that a race it guards against happens on purpose.
#pragma once

namespace os {

/// Runs for every point that a thread passes, with the point's name; it may block that thread.
using TestPointHandler = void (*)(const char* point);

/// Installs the handler (null removes it) and answers the one it replaces. Without one, a point costs one load.
TestPointHandler SetTestPointHandler(TestPointHandler handler);

/// The place named `point`: calls the handler, if a test installed one.
void TestPoint(const char* point);

} // namespace os
