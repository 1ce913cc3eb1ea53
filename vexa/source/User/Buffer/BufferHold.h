// The one pin of memory that the board's transfers or a driver worker may write, whatever the memory is: a buffer
// that the buffer manager made (its owner's pin too), a host image that serves as a list buffer, or the caller's own
// memory under a queued write. Pins are taken and dropped only through BufferManager, which keeps the rule
// (BufferManager.h).
#pragma once

#include "vexa/source/User/Buffer/WriteGate.h"

#include <cstdint>
#include <memory>
#include <utility>

class BufferManager;

/// One pin, moved, never copied, dropped when it goes or before with Drop. It counts on the manager's record of the
/// memory when the manager has one (a buffer it made, a host image it was given), and keeps that memory from being
/// freed or reshaped while it lasts. A revocable pin, of a queued write, also carries a gate: the call that takes the
/// memory back revokes it, and the write goes only through Enter. An empty pin pins nothing and always passes.
class BufferHold
{
public:
    using Pass = WriteGate::Pass;

    BufferHold() = default;
    BufferHold(BufferHold&& other) noexcept
        : m_buffer(std::exchange(other.m_buffer, 0)), m_gate(std::move(other.m_gate))
    {}
    BufferHold& operator=(BufferHold&& other) noexcept;
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;
    ~BufferHold() { Drop(); }

    /// The start of the manager's record that the pin counts on, 0 when it counts on none.
    uintptr_t Buffer() const { return m_buffer; }
    bool Empty() const { return m_buffer == 0 && !m_gate; }
    /// Held for the length of one write into the pinned memory: false, and nothing may be written, once the pin was
    /// revoked. A pin that cannot be revoked always passes.
    Pass Enter() const;
    bool IsRevoked() const { return m_gate && m_gate->IsClosed(); }
    /// Lets go; the manager's record goes when that was its last pin.
    void Drop();
    /// Lets go and takes the owner's pin with it, whoever holds it (a list element with its release flag set): a
    /// buffer is freed unless something else still pins it.
    void DropWithOwnersHold();

private:
    friend class BufferManager;
    explicit BufferHold(uintptr_t buffer) : m_buffer(buffer) {}
    template <typename Dropping>
    void LetGo(Dropping drop);
    uintptr_t m_buffer = 0;
    std::shared_ptr<WriteGate> m_gate;
};
