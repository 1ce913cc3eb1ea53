// The tag engine's message queues: a poster copies each message into its queue, from any thread, and the queues are
// served on the thread that calls `serve` or `serveAll`, the engine's own.
#pragma once

#include "hosts/tags/MessageInterfaces.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace qv::tagger::host {

class MessageQueues final : public message::IQueueFactory
{
public:
    MessageQueues() = default;
    MessageQueues(const MessageQueues&) = delete;
    MessageQueues& operator=(const MessageQueues&) = delete;
    ~MessageQueues() override;

    uint32_t serveAll() override;
    uint32_t pendingCount(uint32_t queue) const override;
    message::IPoster* getPoster(uint32_t queue) override;
    uint32_t serve(uint32_t queue) override;
    uint32_t queueCount() const override;
    uint32_t createQueue(uint32_t context, message::IReceiver* receiver) override;
    void destroyQueue(uint32_t queue) override;

    /// Posters not yet released.
    uint32_t posterCount() const;
    /// Serves on the calling thread as messages come, waiting while none is queued, until `stop` is requested.
    void serveUntil(std::stop_token stop);

private:
    class Poster;
    struct Queue
    {
        message::IReceiver* receiver = nullptr;
        std::deque<std::unique_ptr<message::IMessage>> messages;
    };

    void post(uint32_t queue, const message::IMessage& message);
    void releasePoster();
    /// Takes the next message of `queue`, or null when it has none or is gone.
    std::unique_ptr<message::IMessage> take(uint32_t queue, message::IReceiver*& receiver);
    /// Under the lock.
    bool anyQueued() const;

    // Posting may come from any thread; delivery runs outside the lock, so a receiver may post again.
    mutable std::mutex m_lock;
    /// Told at every post, for `serveUntil`.
    std::condition_variable_any m_posted;
    std::map<uint32_t, Queue> m_queues;
    uint32_t m_nextQueue = 1;
    uint32_t m_posters = 0;
};

} // namespace qv::tagger::host
