// Where the platform keeps its state: $QV_ROOT, or $XDG_STATE_HOME/qv-controller, or ~/.local/state/qv-controller,
// or $TMPDIR/qv-controller (/tmp/qv-controller without $TMPDIR).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace util {

/// The state folder, made on first use. Read from the environment once per process.
const std::filesystem::path& StateRoot();

/// Why the state folder cannot hold the state, in words that name the path in the way ("the state folder /x is not a
/// folder", "the state folder /x is a link to /y, which does not exist"); empty when it is a folder.
std::string StateRootFault();

/// Puts the state folder at `path` in place of $QV_ROOT; only before the first use of StateRoot.
void SetStateRoot(const std::filesystem::path& path);

/// StateRoot()/disk: the controller's "/", made on first use.
const std::filesystem::path& DiskRoot();

/// Why the disk's folder is none, in the words of WhyNotMade; empty when it is a folder.
std::string DiskRootFault();

/// Why the folder `folder` could not be made, in words that follow its name: what stands in its way, or " cannot be
/// made: " and `error`, the system's error of the making.
std::string WhyNotMade(const std::filesystem::path& folder, std::error_code error);

} // namespace util
