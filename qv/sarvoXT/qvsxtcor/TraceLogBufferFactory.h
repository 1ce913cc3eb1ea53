// The pool of message blocks that trace lines are formatted into, trimmed back to its size by a thread of its own.
#pragma once

#include "qv/bxl/osdep/Event.h"

#include <ace/Event_Handler.h>
#include <ace/Message_Block.h>
#include <ace/Task.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <vector>

namespace qv::sarvoXT::XTCore {

class TraceLogBufferFactory;

/// The moment a trace line was produced, kept in its block ahead of the line: the message blocks of the ACE we build
/// on keep no execution time.
struct TraceLineStamp
{
    int64_t seconds = 0;
    int32_t microseconds = 0;
};

class TraceLogBufferFactoryPruningThread : public ACE_Task_Base
{
public:
    explicit TraceLogBufferFactoryPruningThread(TraceLogBufferFactory& factory) : factory_(factory) {}
    int svc() override;

private:
    TraceLogBufferFactory& factory_;
};

class TraceLogBufferFactory : public ACE_Event_Handler
{
public:
    /// At most this many blocks are freed by one pruning, so that it holds the lock only briefly.
    static constexpr uint32_t k_PruneStep = 20;
    /// The pruning thread looks at its stop event this often, in milliseconds.
    static constexpr uint32_t k_PruningWaitMs = 500;

    TraceLogBufferFactory();
    ~TraceLogBufferFactory() override;

    /// The most recently pooled block, or a new one with room for a stamp and `bufferSize` bytes of line; the
    /// caller owns it.
    virtual ACE_Message_Block* getBuffer();
    /// Pools a block again; null is ignored.
    virtual void returnBuffer(ACE_Message_Block* block);

    /// Frees surplus blocks above the cache count; `more` tells that surplus is left.
    void prune(bool& more);

    /// The module's one pool.
    static TraceLogBufferFactory* instance();

    uint32_t bufferSize() const { return bufferSize_; }
    size_t pooled();

private:
    friend class TraceLogBufferFactoryPruningThread;

    ACE_Message_Block* makeBlock() const;

    uint32_t bufferSize_;
    uint32_t cacheCount_;
    std::vector<ACE_Message_Block*> freeList_;
    ACE_Thread_Mutex lock_;
    uint32_t pruningPeriodSecs_;
    qv::bxl::osdep::Event stopEvent_{false, false};
    TraceLogBufferFactoryPruningThread* pruningThread_ = nullptr;
};

} // namespace qv::sarvoXT::XTCore
