#include "controller/StateFolder.h"

#include "platform/util/FileLock.h"
#include "platform/util/StateRoot.h"

#include <string>

namespace controller {
namespace {

/// Beside the stand-ins' files and outside disk/, so that no remote command reaches it. It is never removed: the lock
/// that a running controller holds on it is what counts, not whether it is there.
constexpr const char* kLockName = "controller.lock";

} // namespace

std::unique_ptr<util::StateFolderLock> TakeStateFolder(std::ostream& out)
{
    if (const std::string fault = util::StateRootFault(); !fault.empty()) {
        out << "controller: " << fault << std::endl;
        return nullptr;
    }
    const std::string folder = "the state folder " + util::StateRoot().string();
    auto lock = std::make_unique<util::StateFolderLock>(util::StateRoot() / kLockName);
    const char* advice = ": stop that one first, or give this one a state folder of its own with --root";
    if (lock->HeldByAnother()) {
        out << "controller: " << folder << " is in use by " << util::HolderNamed(lock->HolderPid()) << advice
            << std::endl;
        return nullptr;
    }
    if (lock->Held())
        return lock;
    // Where the file system keeps no locks the controller serves all the same: refusing would leave such a folder
    // without any controller, for the sake of a guard against starting a second one by mistake.
    if (lock->LocksUnsupported()) {
        out << "controller: warning: " << folder << " cannot be locked (" << kLockName << ": "
            << lock->Error().message() << "), so a second controller started on it would not be refused" << std::endl;
        return lock;
    }
    // Any other failure could meet a second controller as well, which would then serve on this one's files.
    if (lock->FolderReadOnly())
        out << "controller: " << folder << " is read-only (" << lock->Error().message()
            << "), so it cannot hold the controller's state" << std::endl;
    else
        out << "controller: " << folder << " cannot be locked (" << (util::StateRoot() / kLockName).string()
            << (lock->IsLink() ? " is a symbolic link, which the controller does not follow"
                               : ": " + lock->Error().message())
            << "), so this controller does not start: move that away, or give it a state folder of its own with --root"
            << std::endl;
    return nullptr;
}

} // namespace controller
