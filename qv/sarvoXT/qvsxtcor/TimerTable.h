// Slot ids for timers, 1-based and reused: the reactor is told an id, never a pointer, so that an expiry that races
// with a timer's end finds nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace qv::sarvoXT::XTCore {

template <typename T>
class TimerTable
{
public:
    explicit TimerTable(uint32_t capacity = 0) { reset(capacity); }

    /// Grows to 2n + 1 slots when none is free.
    uint32_t insert(T* value)
    {
        if (freeHead_ == 0)
            grow();
        const uint32_t id = freeHead_;
        values_[id - 1] = value;
        freeHead_ = ids_[id - 1];
        ids_[id - 1] = id;
        return id;
    }
    /// Null for an id that is not in use.
    T* find(uint32_t id) const { return valid(id) ? values_[id - 1] : nullptr; }
    void remove(uint32_t id)
    {
        if (!valid(id))
            return;
        ids_[id - 1] = freeHead_;
        values_[id - 1] = nullptr;
        freeHead_ = id;
    }
    uint32_t capacity() const { return capacity_; }
    void reset(uint32_t capacity)
    {
        capacity_ = capacity;
        values_ = capacity ? std::make_unique<T*[]>(capacity) : nullptr;
        ids_ = capacity ? std::make_unique<uint32_t[]>(capacity) : nullptr;
        for (uint32_t i = 0; i + 1 < capacity; ++i)
            ids_[i] = i + 2;
        if (capacity)
            ids_[capacity - 1] = 0;
        freeHead_ = capacity ? 1 : 0;
    }

private:
    bool valid(uint32_t id) const { return id != 0 && id - 1 < capacity_ && ids_[id - 1] == id; }
    void grow()
    {
        TimerTable larger(2 * capacity_ + 1);
        for (uint32_t i = 0; i < capacity_; ++i) {
            larger.values_[i] = values_[i];
            larger.ids_[i] = ids_[i];
        }
        larger.freeHead_ = capacity_ + 1;
        *this = std::move(larger);
    }

    uint32_t capacity_ = 0;
    uint32_t freeHead_ = 0;
    std::unique_ptr<T*[]> values_;
    std::unique_ptr<uint32_t[]> ids_;
};

} // namespace qv::sarvoXT::XTCore
