#include "hosts/tags/MessageQueues.h"

namespace qv::tagger::host {

class MessageQueues::Poster final : public message::IPoster
{
public:
    Poster(MessageQueues& owner, uint32_t queue) : m_owner(owner), m_queue(queue) {}

    void post(const message::IMessage* message) override
    {
        if (message != nullptr)
            m_owner.post(m_queue, *message);
    }

    void release() override
    {
        m_owner.releasePoster();
        delete this;
    }

private:
    MessageQueues& m_owner;
    uint32_t m_queue;
};

MessageQueues::~MessageQueues() = default;

uint32_t MessageQueues::createQueue(uint32_t, message::IReceiver* receiver)
{
    std::lock_guard guard(m_lock);
    const uint32_t handle = m_nextQueue++;
    m_queues[handle].receiver = receiver;
    return handle;
}

void MessageQueues::destroyQueue(uint32_t queue)
{
    std::unique_lock guard(m_lock);
    auto found = m_queues.find(queue);
    if (found == m_queues.end())
        return;
    // The messages are freed outside the lock: their destructors are the plug-in's code.
    auto messages = std::move(found->second.messages);
    m_queues.erase(found);
    guard.unlock();
}

message::IPoster* MessageQueues::getPoster(uint32_t queue)
{
    auto poster = std::make_unique<Poster>(*this, queue);
    std::lock_guard guard(m_lock);
    ++m_posters;
    return poster.release();
}

void MessageQueues::releasePoster()
{
    std::lock_guard guard(m_lock);
    --m_posters;
}

void MessageQueues::post(uint32_t queue, const message::IMessage& message)
{
    std::unique_ptr<message::IMessage> copy(message.copy());
    {
        std::lock_guard guard(m_lock);
        auto found = m_queues.find(queue);
        if (found == m_queues.end() || !copy)
            return;
        found->second.messages.push_back(std::move(copy));
    }
    m_posted.notify_all();
}

bool MessageQueues::anyQueued() const
{
    for (const auto& [handle, queue] : m_queues) {
        if (!queue.messages.empty())
            return true;
    }
    return false;
}

void MessageQueues::serveUntil(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        serveAll();
        std::unique_lock guard(m_lock);
        m_posted.wait(guard, stop, [this] { return anyQueued(); });
    }
}

std::unique_ptr<message::IMessage> MessageQueues::take(uint32_t queue, message::IReceiver*& receiver)
{
    std::lock_guard guard(m_lock);
    auto found = m_queues.find(queue);
    if (found == m_queues.end() || found->second.messages.empty())
        return nullptr;
    auto next = std::move(found->second.messages.front());
    found->second.messages.pop_front();
    receiver = found->second.receiver;
    return next;
}

uint32_t MessageQueues::serve(uint32_t queue)
{
    uint32_t delivered = 0;
    message::IReceiver* receiver = nullptr;
    while (auto next = take(queue, receiver)) {
        if (receiver != nullptr)
            receiver->receive(next.get());
        ++delivered;
    }
    return delivered;
}

uint32_t MessageQueues::serveAll()
{
    uint32_t delivered = 0;
    for (;;) {
        uint32_t round = 0;
        std::vector<uint32_t> handles;
        {
            std::lock_guard guard(m_lock);
            for (const auto& [handle, queue] : m_queues)
                handles.push_back(handle);
        }
        for (uint32_t handle : handles)
            round += serve(handle);
        if (round == 0)
            return delivered;
        delivered += round;
    }
}

uint32_t MessageQueues::pendingCount(uint32_t queue) const
{
    std::lock_guard guard(m_lock);
    auto found = m_queues.find(queue);
    return found == m_queues.end() ? 0 : static_cast<uint32_t>(found->second.messages.size());
}

uint32_t MessageQueues::queueCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<uint32_t>(m_queues.size());
}

uint32_t MessageQueues::posterCount() const
{
    std::lock_guard guard(m_lock);
    return m_posters;
}

} // namespace qv::tagger::host
