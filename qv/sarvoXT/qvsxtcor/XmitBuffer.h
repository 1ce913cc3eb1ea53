// A pooled transmit block: a message block of the pool's size whose read and write positions bound the unsent bytes,
// with a slot for the completion that a blocking sender waits for.
#pragma once

#include <ace/Message_Block.h>

#include <cstdint>

namespace qv::sarvoXT::XTCore {

/// What a blocking sender waits for; counted, its count atomic. The pool signals it when the block comes back.
class SendCompletion
{
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    /// `written` tells whether every byte of the block reached the socket.
    virtual void signal(bool written) = 0;

protected:
    ~SendCompletion() = default;
};

class XmitBuffer : public ACE_Message_Block
{
public:
    explicit XmitBuffer(uint32_t size);
    /// Drops the completion's reference without signalling it.
    ~XmitBuffer() override;

    /// Takes a reference to `completion` and drops that of an earlier one.
    void completion(SendCompletion* completion);
    SendCompletion* completion() const { return completion_; }
    /// Hands over the slot's reference and empties it.
    SendCompletion* takeCompletion();

private:
    SendCompletion* completion_ = nullptr;
};

} // namespace qv::sarvoXT::XTCore
