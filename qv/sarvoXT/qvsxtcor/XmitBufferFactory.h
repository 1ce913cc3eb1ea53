// The pool of transmit blocks shared by every connection of the core, trimmed back by a timer on the reactor.
#pragma once

#include "qv/sarvoXT/qvsxtcor/XmitBuffer.h"

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <vector>

namespace qv::sarvoXT::XTCore {

class XmitBufferFactory : public ACE_Event_Handler
{
public:
    /// At most this many blocks are freed by one pruning.
    static constexpr uint32_t k_PruneStep = 20;
    /// While surplus is left, prunings follow each other this quickly.
    static constexpr suseconds_t k_SurplusDelayUsec = 500000;

    explicit XmitBufferFactory(ACE_Reactor* reactor);
    ~XmitBufferFactory() override;
    XmitBufferFactory(const XmitBufferFactory&) = delete;
    XmitBufferFactory& operator=(const XmitBufferFactory&) = delete;

    /// The block returned last, or a new one; null when no memory is left. Never waits.
    virtual XmitBuffer* getBuffer();
    /// Signals the block's completion with whether it was written completely, then pools it.
    virtual void returnBuffer(XmitBuffer* block);

    /// Pruning.
    int handle_timeout(const ACE_Time_Value& now, const void* argument) override;

    size_t pooled();
    uint32_t bufferSize() const { return bufferSize_; }

private:
    void schedulePruning(const ACE_Time_Value& first, const ACE_Time_Value& interval);

    uint32_t bufferSize_;
    uint32_t buffersToCache_;
    std::vector<XmitBuffer*> freeList_;
    ACE_Thread_Mutex lock_;
    ACE_Reactor* reactor_;
    uint32_t pruningPeriodSecs_;
};

} // namespace qv::sarvoXT::XTCore
