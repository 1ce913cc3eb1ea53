// Where the platform keeps its state: $QV_ROOT, or $XDG_STATE_HOME/qv-controller, or ~/.local/state/qv-controller.
#pragma once

#include <filesystem>

namespace util {

/// The state folder, made on first use. Read from the environment once per process.
const std::filesystem::path& StateRoot();

/// StateRoot()/disk: the controller's "/".
const std::filesystem::path& DiskRoot();

} // namespace util
