/*
 * Keeps a last-in, first-out list of equally sized transmit blocks under one lock. A block leaves
 * the list when it is handed out, and on its return its completion is signalled before it is
 * listed again. The list may grow past the cached count in a burst; a reactor timer then frees the
 * surplus in small steps.
 */
#include "qv/sarvoXT/qvsxtcor/XmitBufferFactory.h"

#include "qv/sarvoXT/qvsxtcor/ReactorTimer.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include <ace/Guard_T.h>

#include <algorithm>
#include <new>

namespace qv::sarvoXT::XTCore {

namespace {
XmitBuffer* MakeBlock(uint32_t size)
{
    // Both failures end as null, never as an exception: no memory for the object, or none for its
    // data.
    auto* block = new (std::nothrow) XmitBuffer(size);
    // A block whose data could not be had is no block.
    if (block && !block->base()) {
        delete block;
        return nullptr;
    }
    return block;
}
} // namespace

XmitBufferFactory::XmitBufferFactory(ACE_Reactor* reactor) : reactor_(reactor)
{
    Options::instance();
    bufferSize_ = uint32_t(Options::integer(Option::XmitBufferFactory_BufferSize));
    buffersToCache_ = uint32_t(Options::integer(Option::XmitBufferFactory_BuffersToCache));
    pruningPeriodSecs_ = uint32_t(Options::integer(Option::XmitBufferFactory_PruningTimerSecs));
    freeList_.reserve(uint32_t(Options::integer(Option::XmitBufferFactory_InitialReserveCount)));
    // A block that cannot be had is skipped, so the pool may start with fewer than the configured
    // count.
    for (uint32_t i = 0; i < buffersToCache_; ++i)
        if (XmitBuffer* block = MakeBlock(bufferSize_))
            freeList_.push_back(block);
    const ACE_Time_Value period{time_t(pruningPeriodSecs_)};
    schedulePruning(period, period);
}

XmitBufferFactory::~XmitBufferFactory()
{
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    if (reactor_)
        reactor_->cancel_timer(this, k_DontCallHandleClose);
    // Frees the pooled blocks only; one that is still handed out is not in the list.
    for (XmitBuffer* block : freeList_)
        delete block;
    freeList_.clear();
}

XmitBuffer* XmitBufferFactory::getBuffer()
{
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    XmitBuffer* block = nullptr;
    if (!freeList_.empty()) {
        block = freeList_.back();
        freeList_.pop_back();
    } else {
        block = MakeBlock(bufferSize_);
    }
    if (block)
        block->reset();
    return block;
}

void XmitBufferFactory::returnBuffer(XmitBuffer* block)
{
    if (!block)
        return;
    // Outside the lock: the sender that waits for this block wakes now, told whether its bytes went out.
    if (SendCompletion* completion = block->takeCompletion()) {
        // The unsent length must be read before the reset below, which makes each block look empty
        // and so completely written.
        completion->signal(block->length() == 0);
        completion->release();
    }
    block->reset();
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    freeList_.push_back(block);
}

int XmitBufferFactory::handle_timeout(const ACE_Time_Value&, const void*)
{
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    if (freeList_.size() <= buffersToCache_)
        return 0;
    // With 10 blocks to cache and 55 pooled, the surplus is 45: three prunings free 20, 20 and 5,
    // the later two following after half a second each.
    const size_t cut = std::min<size_t>(freeList_.size() - buffersToCache_, k_PruneStep);
    for (size_t i = 0; i < cut; ++i) {
        delete freeList_.back();
        freeList_.pop_back();
    }
    // The running timer repeats, so it is cancelled before another is scheduled; otherwise both
    // would fire.
    reactor_->cancel_timer(this, k_DontCallHandleClose);
    const ACE_Time_Value period{time_t(pruningPeriodSecs_)};
    if (freeList_.size() > buffersToCache_) {
        const ACE_Time_Value surplus(0, k_SurplusDelayUsec);
        schedulePruning(surplus, period + surplus);
    } else {
        schedulePruning(period, period);
    }
    return 0;
}

size_t XmitBufferFactory::pooled()
{
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    return freeList_.size();
}

void XmitBufferFactory::schedulePruning(const ACE_Time_Value& first, const ACE_Time_Value& interval)
{
    // A pruning that cannot be scheduled leaves the surplus in the pool; nothing else depends on it.
    if (reactor_)
        reactor_->schedule_timer(this, nullptr, first, interval);
}

} // namespace qv::sarvoXT::XTCore
