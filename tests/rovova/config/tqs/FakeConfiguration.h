// A store configuration whose answers a test sets, standing in for the store where a test needs it to fail.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <deque>

namespace test {

class FakeConfiguration final : public ItqsConfiguration3, public ItqsSynchronizedConfiguration
{
public:
    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override
    {
        *object = nullptr;
        if (id != IID_ItqsSynchronizedConfiguration || refuseSynchronization)
            return qv::tagger::config::tqs::result::kNoInterface;
        *object = static_cast<ItqsSynchronizedConfiguration*>(this);
        AddRef();
        return 0;
    }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }

    /// Answers in turn; refused once they run out.
    int32_t CanClientTransact(int32_t* allowed) override
    {
        ++asks;
        *allowed = 0;
        if (answers.empty())
            return 0;
        const int32_t answer = answers.front();
        answers.pop_front();
        if (answer < 0)
            return answer;
        *allowed = answer;
        return 0;
    }
    int32_t ClientTransactionComplete() override
    {
        ++completions;
        return completeResult;
    }

    uint32_t references = 1;
    bool refuseSynchronization = false;
    std::deque<int32_t> answers;
    int asks = 0;
    int completions = 0;
    int32_t completeResult = 0;
};

} // namespace test
