// A point's bounded list of past values, shared by its lagging subscriptions, each of which reads with its own cursor.
#pragma once

#include "qv/sarvoXT/dhvServer/protocol/DataRecord.h"
#include "qv/sarvoXT/dhvServer/protocol/ItemDetails.h"

#include <cstdint>
#include <unordered_set>

namespace qv::sarvoXT::dhvServer {

/// Each value is stored once; a node lives while it is in the list or a cursor stands on it. A node trimmed out of
/// the list while cursors stand on it stays as an orphan, and a cursor on an orphan goes on at the oldest kept value.
/// The buffer has no lock: its point's data lock guards it.
class ValueBuffer
{
public:
    struct Node;
    /// One subscription's place: the node it reads next. The tail has nothing to read.
    using Cursor = Node*;

    enum class Outcome
    {
        Room,
        Full,
        Overflow,
    };

    /// Whether the details ask for a buffer: a count limit above 1 and a byte limit other than 0.
    static bool Wanted(const ItemDetails& details);

    ValueBuffer(uint32_t maxCount, uint32_t maxBytes);
    ValueBuffer(const ValueBuffer&) = delete;
    ValueBuffer& operator=(const ValueBuffer&) = delete;
    /// Frees every node, also those that cursors still stand on: callers release their cursors first.
    ~ValueBuffer();

    /// A new cursor on the tail.
    Cursor placeAtEnd();
    /// Takes the cursor to the tail, freeing what only it held, then drops it.
    void release(Cursor& cursor);
    /// Moves a cursor that is not on the tail past its value; one on a trimmed value goes on at the oldest kept one.
    void advance(Cursor& cursor);
    bool atEnd(Cursor cursor) const { return cursor == m_tail; }

    /// Appends the point's current data when a cursor would read it, trims to the limits, and records the buffer's
    /// state in the current data's event flags (and in the newest value).
    Outcome append(DataRecord& current);
    /// Reads the value at the cursor and moves it on; false when the cursor then has nothing more to read, and the
    /// value then carries the current status. A cursor that has nothing to read gets the current data.
    bool take(Cursor& cursor, const DataRecord& current, DataRecord& out);
    /// New limits, to which the list is trimmed at once.
    void setLimits(uint32_t maxCount, uint32_t maxBytes);

    uint32_t count() const { return m_count; }
    uint32_t bytes() const { return m_bytes; }

private:
    bool isOrphan(const Node* node) const;
    /// A cursor on an orphan goes to the head.
    void repair(Cursor& cursor);
    void trim();
    void removeHead();
    void dropRef(Node* node);

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_newest = nullptr;
    uint32_t m_count = 0;
    uint32_t m_bytes = 0;
    uint32_t m_maxCount;
    uint32_t m_maxBytes;
    uint32_t m_orphanRefs = 0;
    std::unordered_set<Node*> m_orphans;
};

} // namespace qv::sarvoXT::dhvServer
