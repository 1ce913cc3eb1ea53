// A file that gives way to a new one of the same name waits beside it until the new one is whole; whoever opens the
// name next settles what a crash left in between.
#pragma once

#include <string>

namespace vexa {

/// Appended to the name of the file that waits.
inline constexpr const char* kSetAsideSuffix = ".replaced";

/// Settles `path` after a save that may have been cut short: a file still set aside beside it comes back when nothing
/// took its place, and goes once the new file stands, which is written whole or not at all.
void SettleSetAsideFile(const std::string& path);

} // namespace vexa
