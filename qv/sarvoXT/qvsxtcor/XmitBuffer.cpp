/*
 * Holds one counted reference to a completion inside a message block, so that each reference taken
 * is either released here or handed to whoever empties the slot.
 */
#include "qv/sarvoXT/qvsxtcor/XmitBuffer.h"

#include <utility>

namespace qv::sarvoXT::XTCore {

XmitBuffer::XmitBuffer(uint32_t size)
    : ACE_Message_Block(size, ACE_Message_Block::MB_DATA, nullptr, nullptr, nullptr, nullptr, 0, ACE_Time_Value::zero,
                        ACE_Time_Value::max_time)
{}

XmitBuffer::~XmitBuffer()
{
    if (SendCompletion* completion = takeCompletion())
        completion->release();
}

void XmitBuffer::completion(SendCompletion* completion)
{
    // The new reference is taken before the old one goes, so setting the same completion again
    // cannot destroy it.
    if (completion)
        completion->addRef();
    if (SendCompletion* old = std::exchange(completion_, completion))
        old->release();
}

SendCompletion* XmitBuffer::takeCompletion()
{
    return std::exchange(completion_, nullptr);
}

} // namespace qv::sarvoXT::XTCore
