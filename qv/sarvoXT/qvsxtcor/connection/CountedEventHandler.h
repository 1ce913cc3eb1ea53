// A reactor handler whose references the reactor and its holders count; the last one deletes it.
#pragma once

#include <ace/Event_Handler.h>

#include <atomic>

namespace qv::sarvoXT::XTCore {

/// Counted here rather than in the library, so that the count orders the last holder's writes before the end. It
/// starts with the creator's reference.
class CountedEventHandler : public ACE_Event_Handler
{
public:
    explicit CountedEventHandler(ACE_Reactor* reactor) : ACE_Event_Handler(reactor)
    {
        reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
    }

    Reference_Count add_reference() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    Reference_Count remove_reference() override
    {
        const Reference_Count left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<Reference_Count> references_{1};
};

} // namespace qv::sarvoXT::XTCore
