#include "hosts/store/OutsideCommits.h"

#include "hosts/store/StoreConfiguration.h"
#include "platform/os/Clock.h"

#include <stdexcept>

namespace store {

namespace {

/// How often the file is looked at, in milliseconds: another process's commit reaches the observers this late.
constexpr int kLookIntervalMs = 100;
constexpr int kMillisecondsPerSecond = 1000;

int LookIntervalTicks()
{
    const int ticks = kLookIntervalMs * sysClkRateGet() / kMillisecondsPerSecond;
    return ticks > 0 ? ticks : 1;
}

} // namespace

OutsideCommits::OutsideCommits(std::shared_ptr<Database> database)
    : m_database(std::move(database)), m_stop(semBCreate(SEM_Q_FIFO, SEM_EMPTY))
{
    if (m_stop == nullptr)
        throw std::runtime_error("tqs: no semaphore to stop the commit follower");
    try {
        m_thread = std::thread([this] { Follow(); });
    } catch (...) {
        semDelete(m_stop);
        throw;
    }
}

OutsideCommits::~OutsideCommits()
{
    semGive(m_stop);
    m_thread.join();
    semDelete(m_stop);
}

void OutsideCommits::TakeIn(Database& database)
{
    Changes changes;
    // Under the delivery lock, so that this batch takes its place among the commits of this process.
    std::lock_guard delivery(database.deliveryMutex());
    {
        std::lock_guard guard(database.mutex());
        database.Refresh(changes);
    }
    if (!changes.empty())
        DeliverChanges(database, kOtherProcess, changes);
}

void OutsideCommits::Follow()
{
    const int interval = LookIntervalTicks();
    while (semTake(m_stop, interval) != OK) {
        try {
            TakeIn(*m_database);
        } catch (const std::exception&) {
            // A look that fails, for want of memory, is made again at the next one.
        }
    }
}

} // namespace store
