/*
 * Keeps a point's recent values in a singly linked list that several cursors read at their own
 * pace. The list ends in an empty tail node: append fills it and links a new one behind it, so a
 * cursor waiting at the tail finds the new value without being touched. Each node counts the
 * cursors standing on it, and the head is freed once no cursor needs it. Trimming to the limits
 * can remove a node under a cursor; that node becomes an orphan, and the cursor is moved to the
 * head at its next use.
 */
#include "qv/sarvoXT/dhvServer/points/ValueBuffer.h"

namespace qv::sarvoXT::dhvServer {

struct ValueBuffer::Node
{
    uint32_t mask = 0;
    VarData value;
    uint64_t eventFlags = 0;
    bxl::AbsTime timestamp = bxl::AbsTime::min;
    /// The size the node adds to the buffer's byte total.
    uint32_t size = 0;
    // Number of cursors standing on this node, not of those that have yet to reach it.
    uint32_t refs = 0;
    Node* next = nullptr;
};

namespace {
constexpr uint64_t kBufferStateFlags = IAQ64_CE_WRITEBUFFER_FULL | IAQ64_CE_WRITEBUFFER_OVERFLOW;
}

bool ValueBuffer::Wanted(const ItemDetails& details)
{
    return details.maxBufferCount > 1 && details.maxBufferBytes != 0;
}

// m_tail is initialised from m_head, which relies on m_head being declared first. An empty list is
// one node that is both head and tail.
ValueBuffer::ValueBuffer(uint32_t maxCount, uint32_t maxBytes)
    : m_head(new Node), m_tail(m_head), m_maxCount(maxCount), m_maxBytes(maxBytes)
{}

ValueBuffer::~ValueBuffer()
{
    for (Node* node = m_head; node;)
        delete std::exchange(node, node->next);
    // Orphans have been unlinked, so the walk from the head does not reach them.
    for (Node* orphan : m_orphans)
        delete orphan;
}

bool ValueBuffer::isOrphan(const Node* node) const
{
    // Within the list only the tail has a null next, and removeHead sets it to null on the nodes
    // it unlinks, so no lookup in m_orphans is needed.
    return node != m_tail && node->next == nullptr;
}

ValueBuffer::Cursor ValueBuffer::placeAtEnd()
{
    ++m_tail->refs;
    return m_tail;
}

void ValueBuffer::release(Cursor& cursor)
{
    if (!cursor)
        return;
    repair(cursor);
    // Walking node by node, instead of jumping to the tail, lets dropRef free each head that only
    // this cursor was holding.
    while (cursor != m_tail)
        advance(cursor);
    --m_tail->refs;
    cursor = nullptr;
}

void ValueBuffer::dropRef(Node* node)
{
    --node->refs;
    if (isOrphan(node)) {
        if (node->refs == 0) {
            m_orphans.erase(node);
            delete node;
        }
        return;
    }
    // An unread head must stay while orphan cursors exist, because they continue at the head. A
    // node in the middle stays as well, since cursors behind it have yet to read it. So whenever
    // values are stored, a cursor stands on the head or on an orphan.
    if (node == m_head && node != m_tail && node->refs == 0 && m_orphanRefs == 0)
        removeHead();
}

void ValueBuffer::advance(Cursor& cursor)
{
    // A trimmed value has no next: the oldest kept one comes after it.
    if (isOrphan(cursor))
        return repair(cursor);
    Node* left = cursor;
    // The next node is read before dropRef, which may free the one being left.
    cursor = left->next;
    ++cursor->refs;
    dropRef(left);
}

void ValueBuffer::repair(Cursor& cursor)
{
    if (!isOrphan(cursor))
        return;
    Node* orphan = cursor;
    cursor = m_head;
    ++m_head->refs;
    --m_orphanRefs;
    dropRef(orphan);
}

// Takes the head out of the list: freed when no cursor stands on it, else kept as an orphan.
void ValueBuffer::removeHead()
{
    Node* node = m_head;
    m_head = node->next;
    --m_count;
    m_bytes -= node->size;
    // append writes the buffer state through m_newest later, so the pointer must not outlive the
    // node's place in the list.
    if (node == m_newest)
        m_newest = nullptr;
    if (node->refs == 0) {
        delete node;
        return;
    }
    // The orphan now serves only as a place for its cursors, so its contents are dropped at once.
    m_orphanRefs += node->refs;
    node->next = nullptr;
    node->mask = 0;
    node->value = VarData();
    node->eventFlags = 0;
    node->timestamp = bxl::AbsTime::min;
    m_orphans.insert(node);
}

void ValueBuffer::trim()
{
    while (m_count > m_maxCount || m_bytes > m_maxBytes)
        removeHead();
}

ValueBuffer::Outcome ValueBuffer::append(DataRecord& current)
{
    Outcome outcome = Outcome::Room;
    // Without a cursor on the head or on an orphan, nobody would read the value, so it is not
    // stored.
    const bool read = m_head->refs != 0 || m_orphanRefs != 0;
    if (read && m_maxCount != 0 && m_maxBytes != 0) {
        Node* filled = m_tail;
        filled->mask = current.mask;
        filled->value = current.value;
        filled->eventFlags = current.eventFlags;
        filled->timestamp = current.timestamp;
        filled->size = current.value.framedSize(true);
        ++m_count;
        const uint64_t total = uint64_t(m_bytes) + filled->size;
        m_bytes = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
        m_tail = filled->next = new Node;
        m_newest = filled;

        // With a count limit of 3, the third value gives Full; the fourth gives Overflow and drops
        // the oldest. With a byte limit of 100 and values of 40, the second gives Full, as 80 + 40
        // exceeds 100, and the third Overflow.
        if (m_count > m_maxCount || m_bytes > m_maxBytes)
            outcome = Outcome::Overflow;
        else if (m_count == m_maxCount || uint64_t(m_bytes) + filled->size > m_maxBytes)
            outcome = Outcome::Full;
        trim();
    }

    current.mask |= data_bit::kEventFlags;
    current.eventFlags &= ~kBufferStateFlags;
    if (outcome == Outcome::Full)
        current.eventFlags |= IAQ64_CE_WRITEBUFFER_FULL;
    else if (outcome == Outcome::Overflow)
        current.eventFlags |= IAQ64_CE_WRITEBUFFER_OVERFLOW;
    // The node was filled before the outcome was known, so the state is added now. If trimming
    // removed the new value itself, m_newest is null and only the current data carries it.
    if (m_count != 0 && m_newest) {
        m_newest->mask = current.mask;
        m_newest->eventFlags = current.eventFlags;
    }
    return outcome;
}

bool ValueBuffer::take(Cursor& cursor, const DataRecord& current, DataRecord& out)
{
    repair(cursor);
    // A value larger than the byte limit empties the list at once: the cursor is then already at the end.
    if (cursor == m_tail) {
        out = current;
        return false;
    }
    // A node keeps no status, so only the last read, which takes the current one, may present it.
    out.mask = cursor->mask & ~data_bit::kStatus;
    // Everything is copied out before advance, which may free the node.
    out.value = cursor->value;
    out.eventFlags = cursor->eventFlags;
    out.timestamp = cursor->timestamp;
    advance(cursor);
    if (cursor != m_tail)
        return true;
    if (current.mask & data_bit::kStatus) {
        out.mask |= data_bit::kStatus;
        out.status = current.status;
    }
    return false;
}

void ValueBuffer::setLimits(uint32_t maxCount, uint32_t maxBytes)
{
    // Cursors on values trimmed here go on at the oldest kept one. The Full and Overflow flags are
    // not updated until the next append.
    m_maxCount = maxCount;
    m_maxBytes = maxBytes;
    trim();
}

} // namespace qv::sarvoXT::dhvServer
