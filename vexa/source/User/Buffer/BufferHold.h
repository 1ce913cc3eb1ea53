// A hold of driver memory that the board or a worker may reach: the buffer stays while one is left. The rule that
// the holds keep is written in BufferManager.h, which hands them out.
#pragma once

#include <cstdint>
#include <utility>

class BufferManager;

/// One hold of a buffer that the buffer manager made, taken with BufferManager::Hold. Empty for memory that the
/// manager did not make. Dropped when it goes, or before with Drop; moved, never copied.
class BufferHold
{
public:
    BufferHold() = default;
    BufferHold(BufferHold&& other) noexcept : m_buffer(std::exchange(other.m_buffer, 0)) {}
    BufferHold& operator=(BufferHold&& other) noexcept;
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;
    ~BufferHold() { Drop(); }

    /// The start of the held buffer, 0 for an empty hold.
    uintptr_t Buffer() const { return m_buffer; }
    bool Empty() const { return m_buffer == 0; }
    /// Lets go; the buffer is freed when that was its last hold.
    void Drop();
    /// Lets go and takes the owner's hold with it (a list element with its release flag set): the buffer is freed
    /// unless something else still holds it.
    void DropWithOwnersHold();

private:
    friend class BufferManager;
    explicit BufferHold(uintptr_t buffer) : m_buffer(buffer) {}
    void LetGo(void (BufferManager::*drop)(uintptr_t));
    uintptr_t m_buffer = 0;
};
