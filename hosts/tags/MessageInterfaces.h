// The tag engine's message queues as its plug-ins see them: messages, the receiver a queue delivers to, the poster
// that fills a queue and the factory that makes queues.
#pragma once

#include "qv/bxl/RefCounted.h"

#include <cstdint>

namespace qv::tagger::message {

/// A message lives only as long as the call that posts it; a queue that keeps one keeps a copy.
class IMessage : public bxl::DLLAlloced
{
public:
    /// A new heap copy, freed by deleting it.
    virtual IMessage* copy() const = 0;
    virtual uint32_t what() const = 0;
    virtual ~IMessage() = default;
};

class IMessage2 : public IMessage
{
public:
    virtual bool isCritical() const = 0;
};

class IReceiver
{
public:
    virtual int32_t receive(const IMessage* message) = 0;
    virtual ~IReceiver() = default;
};

class IPoster
{
public:
    virtual void post(const IMessage* message) = 0;
    /// Ends the poster; the caller uses it no more.
    virtual void release() = 0;
    virtual ~IPoster() = default;

protected:
    IPoster() = default;
};

/// Queue handles are never 0. A queue delivers its messages one at a time, in the order they were posted, on the
/// thread that serves it.
class IQueueFactory : public bxl::Interface
{
public:
    /// Delivers every message queued so far, on the calling thread; gives the number delivered.
    virtual uint32_t serveAll() = 0;
    /// The messages waiting on a queue; 0 for an unknown handle.
    virtual uint32_t pendingCount(uint32_t queue) const = 0;
    /// A poster onto `queue`, which the caller releases.
    virtual IPoster* getPoster(uint32_t queue) = 0;
    /// Delivers every message queued so far on one queue, on the calling thread; gives the number delivered.
    virtual uint32_t serve(uint32_t queue) = 0;
    virtual uint32_t queueCount() const = 0;
    /// `context` names the thread that serves the queue; the host hands it to its plug-ins.
    virtual uint32_t createQueue(uint32_t context, IReceiver* receiver) = 0;
    /// Drops the queue and the messages still waiting on it; posters onto it post into nothing.
    virtual void destroyQueue(uint32_t queue) = 0;
};

} // namespace qv::tagger::message
