// Follows what other processes commit to the store file while the store is started, and tells this process's
// observers of it on a thread of the store's own, one batch per change of the file.
#pragma once

#include "hosts/store/Database.h"
#include "platform/os/Semaphore.h"

#include <memory>
#include <thread>

namespace store {

class OutsideCommits
{
public:
    explicit OutsideCommits(std::shared_ptr<Database> database);
    /// Returns once the thread has ended: no delivery of its own is under way then.
    ~OutsideCommits();
    OutsideCommits(const OutsideCommits&) = delete;
    OutsideCommits& operator=(const OutsideCommits&) = delete;

    /// Takes in the file as it is now and tells the observers what changed; what the thread does at each look.
    static void TakeIn(Database& database);

private:
    void Follow();

    std::shared_ptr<Database> m_database;
    SEM_ID m_stop;
    std::thread m_thread;
};

} // namespace store
