#include "hosts/store/StoreConfiguration.h"

#include <mutex>

namespace store {

namespace {

using namespace qv::tagger::config::tqs;

/// The store's one transaction lock. The holder is compared, never used.
struct TransactionLock
{
    std::mutex mutex;
    const Configuration* holder = nullptr;
};

TransactionLock& Lock()
{
    static TransactionLock lock;
    return lock;
}

} // namespace

Configuration::Configuration(std::u16string machine, std::u16string group)
    : m_machine(std::move(machine)), m_group(std::move(group))
{}

Configuration::~Configuration()
{
    // A client that goes away ends its transaction.
    TransactionLock& lock = Lock();
    std::lock_guard guard(lock.mutex);
    if (lock.holder == this)
        lock.holder = nullptr;
}

int32_t Configuration::QueryInterface(const qv::bxl::Guid& id, void** object)
{
    if (!object)
        return result::kPointer;
    *object = nullptr;
    if (id == IID_IUnknown || id == IID_ItqsConfiguration3)
        *object = static_cast<ItqsConfiguration3*>(this);
    else if (id == IID_ItqsSynchronizedConfiguration)
        *object = static_cast<ItqsSynchronizedConfiguration*>(this);
    else
        return result::kNoInterface;
    AddRef();
    return result::kOk;
}

uint32_t Configuration::AddRef()
{
    return ++m_count;
}

uint32_t Configuration::Release()
{
    const uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

int32_t Configuration::CanClientTransact(int32_t* allowed)
{
    if (!allowed)
        return result::kPointer;
    TransactionLock& lock = Lock();
    std::lock_guard guard(lock.mutex);
    if (!lock.holder)
        lock.holder = this;
    *allowed = lock.holder == this ? 1 : 0;
    return result::kOk;
}

int32_t Configuration::ClientTransactionComplete()
{
    TransactionLock& lock = Lock();
    std::lock_guard guard(lock.mutex);
    if (lock.holder == this)
        lock.holder = nullptr;
    return result::kOk;
}

} // namespace store
