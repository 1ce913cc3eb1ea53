// A client's configuration of the store: what `tqsGetConfigurationEx` hands out. The clients of one store share its
// transaction lock, which one client at a time holds from a granted `CanClientTransact` to its completion.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <atomic>
#include <string>

namespace store {

class Configuration final : public ItqsConfiguration3, public ItqsSynchronizedConfiguration
{
public:
    Configuration(std::u16string machine, std::u16string group);

    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    int32_t CanClientTransact(int32_t* allowed) override;
    int32_t ClientTransactionComplete() override;

    const std::u16string& group() const { return m_group; }

private:
    ~Configuration();

    std::atomic<uint32_t> m_count{1};
    std::u16string m_machine;
    std::u16string m_group;
};

} // namespace store
