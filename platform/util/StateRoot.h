// Where the platform keeps its state: $QV_ROOT, or $XDG_STATE_HOME/qv-controller, or ~/.local/state/qv-controller.
#pragma once

#include <filesystem>
#include <string>

namespace util {

/// The state folder, made on first use. Read from the environment once per process.
const std::filesystem::path& StateRoot();

/// Why the state folder cannot hold the state, in words that name the path in the way ("the state folder /x is not a
/// folder"); empty when it is a folder.
std::string StateRootFault();

/// Puts the state folder at `path` in place of $QV_ROOT; only before the first use of StateRoot.
void SetStateRoot(const std::filesystem::path& path);

/// StateRoot()/disk: the controller's "/".
const std::filesystem::path& DiskRoot();

} // namespace util
