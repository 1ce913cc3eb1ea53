/*
 * Keeps bounded queues of byte messages, with senders waiting for room and receivers waiting for a
 * message. Each call finds its queue by handle in one shared table and works on it inside a
 * KernelEntry; Await does the waiting for both sides. A queue has a single condition variable,
 * signalled by send, receive and delete, and a woken waiter tests its own condition again.
 */
#include "platform/os/MessageQueue.h"

#include "platform/os/detail/ObjectTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

using namespace os::detail;

namespace {

struct Queue
{
    // Counts messages, while `maxLength` counts the bytes of one message.
    size_t capacity;
    size_t maxLength;
    std::deque<std::string> messages;
    bool deleted = false;
    std::condition_variable changed;
};

using Queues = ObjectTable<Queue, MSG_Q_ID>;

// Never destroyed, like the kernel itself.
Queues& TheQueues()
{
    static Queues* queues = new Queues;
    return *queues;
}

/// Waits until `ready` or the queue is deleted; false, with errno set, when the wait failed.
template <typename Ready>
bool Await(KernelEntry& entry, Queue& queue, int timeout, Ready ready)
{
    // Tested before the time-out, so a NO_WAIT call succeeds whenever it has nothing to wait for.
    if (ready())
        return true;
    if (timeout == NO_WAIT) {
        errno = EAGAIN;
        return false;
    }
    entry.Block(queue.changed, DeadlineAfter(timeout), [&] { return queue.deleted || ready(); });
    // Deletion is tested before `ready`, so a waiter fails with EIDRM even if the deleted queue
    // still holds messages.
    if (queue.deleted) {
        errno = EIDRM;
        return false;
    }
    if (!ready()) {
        errno = ETIMEDOUT;
        return false;
    }
    return true;
}

} // namespace

MSG_Q_ID msgQCreate(int maxMessages, int maxMessageLength, int options)
{
    // A length of 0 is allowed and makes a queue whose messages carry no bytes, usable as plain
    // signals.
    if (maxMessages <= 0 || maxMessageLength < 0 || (options & ~MSG_Q_PRIORITY) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    auto queue = std::make_shared<Queue>();
    queue->capacity = static_cast<size_t>(maxMessages);
    queue->maxLength = static_cast<size_t>(maxMessageLength);
    const KernelEntry entry;
    return TheQueues().Add(std::move(queue));
}

STATUS msgQDelete(MSG_Q_ID handle)
{
    return TheQueues().With(handle, [&](KernelEntry&, Queue& queue) {
        TheQueues().Remove(handle);
        // Calls that are already waiting still hold the queue; the flag and the wake-up make them
        // end with EIDRM.
        queue.deleted = true;
        queue.changed.notify_all();
        return OK;
    });
}

STATUS msgQSend(MSG_Q_ID handle, const char* buffer, unsigned length, int timeout, int priority)
{
    return TheQueues().With(handle, [&](KernelEntry& entry, Queue& queue) {
        // A null buffer is accepted with length 0, which sends an empty message.
        if (length > queue.maxLength || (!buffer && length > 0)) {
            errno = length > queue.maxLength ? EMSGSIZE : EINVAL;
            return ERROR;
        }
        if (!Await(entry, queue, timeout, [&] { return queue.messages.size() < queue.capacity; }))
            return ERROR;
        std::string message(buffer ? buffer : "", length);
        // Urgent messages overtake each other too: urgent A followed by urgent B is received as B,
        // then A.
        if (priority == MSG_PRI_URGENT)
            queue.messages.push_front(std::move(message));
        else
            queue.messages.push_back(std::move(message));
        // Senders and receivers wait on the same variable, so waking just one could pick a task
        // that still cannot go on.
        queue.changed.notify_all();
        return OK;
    });
}

int msgQReceive(MSG_Q_ID handle, char* buffer, unsigned capacity, int timeout)
{
    return TheQueues().With(handle, [&](KernelEntry& entry, Queue& queue) {
        if (!buffer && capacity > 0) {
            errno = EINVAL;
            return ERROR;
        }
        if (!Await(entry, queue, timeout, [&] { return !queue.messages.empty(); }))
            return ERROR;
        // The message leaves the queue whole, so what does not fit is lost: 10 bytes read with a
        // capacity of 4 return 4 and drop 6.
        const std::string message = std::move(queue.messages.front());
        queue.messages.pop_front();
        queue.changed.notify_all();
        const size_t copied = std::min<size_t>(message.size(), capacity);
        if (copied > 0)
            std::memcpy(buffer, message.data(), copied);
        return static_cast<int>(copied);
    });
}

int msgQNumMsgs(MSG_Q_ID handle)
{
    return TheQueues().With(handle, [](KernelEntry&, Queue& queue) { return static_cast<int>(queue.messages.size()); });
}
