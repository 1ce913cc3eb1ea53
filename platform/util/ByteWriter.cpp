/*
 * Appends at the end, so positions kept for Overwrite stay valid.
 */
#include "platform/util/ByteWriter.h"

namespace util {

void ByteWriter::WriteBytes(std::span<const uint8_t> bytes)
{
    // `bytes` must not view m_bytes itself.
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::WriteZeros(size_t count)
{
    m_bytes.resize(m_bytes.size() + count);
}

} // namespace util
