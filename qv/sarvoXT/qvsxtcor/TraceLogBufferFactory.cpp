/*
 * Hands out ACE message blocks from a last-in, first-out free list under one mutex and takes them
 * back, so that a trace line seldom costs an allocation. The constructor fills the list from the
 * options and starts a thread that wakes every half second and cuts surplus blocks in small steps.
 * A block that is out belongs to its taker; the pool keeps no record of it, and the destructor
 * frees just what is on the list.
 */
#include "qv/sarvoXT/qvsxtcor/TraceLogBufferFactory.h"

#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/TaskName.h"

#include <ace/Guard_T.h>
#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <algorithm>
#include <new>

namespace qv::sarvoXT::XTCore {

TraceLogBufferFactory::TraceLogBufferFactory()
{
    Options::instance();
    // Read before the blocks are made below, since makeBlock sizes them by it.
    bufferSize_ = uint32_t(Options::integer(Option::TraceLogBufferFactory_BufferSize));
    cacheCount_ = uint32_t(Options::integer(Option::TraceLogBufferFactory_BuffersToCache));
    pruningPeriodSecs_ = uint32_t(Options::integer(Option::TraceLogBufferFactory_PruningTimerSecs));
    freeList_.reserve(uint32_t(Options::integer(Option::TraceLogBufferFactory_InitialReserveCount)));
    for (uint32_t i = 0; i < cacheCount_; ++i)
        if (ACE_Message_Block* block = makeBlock())
            freeList_.push_back(block);

    // Without its thread the pool still serves; it is only not trimmed.
    pruningThread_ = new (std::nothrow) TraceLogBufferFactoryPruningThread(*this);
    if (pruningThread_ && pruningThread_->activate(THR_NEW_LWP | THR_JOINABLE, 1) != 0) {
        delete pruningThread_;
        pruningThread_ = nullptr;
    }
}

TraceLogBufferFactory::~TraceLogBufferFactory()
{
    // The thread works on this object's list, lock and event, so it is joined before any of them
    // goes.
    if (pruningThread_) {
        stopEvent_.set();
        pruningThread_->wait();
        delete pruningThread_;
        pruningThread_ = nullptr;
    }
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    for (ACE_Message_Block* block : freeList_)
        block->release();
    freeList_.clear();
}

ACE_Message_Block* TraceLogBufferFactory::makeBlock() const
{
    return new (std::nothrow)
        ACE_Message_Block(sizeof(TraceLineStamp) + bufferSize_, ACE_Message_Block::MB_DATA, nullptr, nullptr, nullptr,
                          nullptr, 0, ACE_Time_Value::zero, ACE_Time_Value::max_time);
}

ACE_Message_Block* TraceLogBufferFactory::getBuffer()
{
    ACE_Message_Block* block = nullptr;
    {
        ACE_Guard<ACE_Thread_Mutex> guard(lock_);
        if (!freeList_.empty()) {
            block = freeList_.back();
            freeList_.pop_back();
        } else {
            block = makeBlock();
        }
    }
    if (block)
        block->next(nullptr);
    return block;
}

void TraceLogBufferFactory::returnBuffer(ACE_Message_Block* block)
{
    if (!block)
        return;
    // Rewinds the read and write pointers only; getBuffer clears the link that a queue may have
    // left.
    block->reset();
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    freeList_.push_back(block);
}

void TraceLogBufferFactory::prune(bool& more)
{
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    more = false;
    if (freeList_.size() > cacheCount_) {
        // With a cache count of 10 and 45 blocks pooled, this call frees 20 and leaves 25 with
        // `more` true; the next frees 15 and leaves 10.
        const size_t cut = std::min<size_t>(freeList_.size() - cacheCount_, k_PruneStep);
        for (size_t i = 0; i < cut; ++i) {
            freeList_.back()->release();
            freeList_.pop_back();
        }
    }
    more = freeList_.size() > cacheCount_;
}

size_t TraceLogBufferFactory::pooled()
{
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    return freeList_.size();
}

TraceLogBufferFactory* TraceLogBufferFactory::instance()
{
    return ACE_Singleton<TraceLogBufferFactory, ACE_Null_Mutex>::instance();
}

int TraceLogBufferFactoryPruningThread::svc()
{
    nameCurrentTask(k_TracePruningThreadName);
    // Two waits of half a second make one second of the pruning period.
    const uint32_t ticksPerPruning = 2 * factory_.pruningPeriodSecs_;
    uint32_t ticks = 0;
    bool more = false;
    for (;;) {
        if (factory_.stopEvent_.wait(TraceLogBufferFactory::k_PruningWaitMs))
            return 0;
        // A period of 30 seconds gives 60 ticks. While surplus is left, the test stops at `more`,
        // so pruning runs after every wait and those waits do not count as ticks.
        if (!more && ++ticks % ticksPerPruning != 0)
            continue;
        factory_.prune(more);
    }
}

} // namespace qv::sarvoXT::XTCore
