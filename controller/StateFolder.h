// The controller's claim on its state folder: one controller at a time, and only on a folder.
#pragma once

#include "platform/util/StateFolderLock.h"

#include <memory>
#include <ostream>

namespace controller {

/// Takes the state folder for this controller alone, before any file of it is touched. Nothing when it may not:
/// the folder is no folder, is read-only, or another controller holds it, or its lock cannot be taken for any cause
/// but a file system that keeps no locks; a line on `out` then says why. The folder stays this controller's while
/// the lock lives.
std::unique_ptr<util::StateFolderLock> TakeStateFolder(std::ostream& out);

} // namespace controller
