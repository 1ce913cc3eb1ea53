// The messages that carry a batch of store changes through the host's queue to the host's thread.
#pragma once

#include "hosts/tags/MessageInterfaces.h"

#include <memory>

namespace qv::tagger::message {

/// Kinds of the store-change messages.
enum class StoreMessageKind : uint32_t
{
    ObjectRemoved = 1,
    ObjectAdded = 2,
    ObjectModified = 3,
    EndObservation = 4,
    BeginObservation = 5,
};

template <typename T, bool Critical>
class Message final : public IMessage2
{
public:
    Message(uint32_t kind, T payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Message(StoreMessageKind kind, T payload) : Message(static_cast<uint32_t>(kind), std::move(payload)) {}

    /// A failed payload copy frees the new message and propagates.
    IMessage* copy() const override { return std::make_unique<Message>(*this).release(); }
    uint32_t what() const override { return m_kind; }
    bool isCritical() const override { return Critical; }

    const T& payload() const { return m_payload; }

private:
    uint32_t m_kind;
    T m_payload;
};

} // namespace qv::tagger::message
