// For programs that read the registry's file over and over, each time as new, such as a fuzz target: the registry
// forgets what it read, and reads its file again at its next call.
#pragma once

namespace ksl::detail {

void ForgetRegistry();

} // namespace ksl::detail
