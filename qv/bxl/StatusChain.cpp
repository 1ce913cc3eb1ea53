#include "qv/bxl/StatusChain.h"

namespace qv::bxl {

StatusChain::Entry& StatusChain::Entry::operator=(const Entry& other)
{
    if (&other == this)
        return *this;
    code = other.code;
    if (!other.message)
        message.reset();
    else if (message)
        *message = *other.message;
    else
        message = std::make_unique<WideString>(*other.message);
    return *this;
}

uint32_t StatusChain::Entry::serializedSize() const
{
    return 4 + (message ? message->serializedSize() : 4);
}

void StatusChain::Entry::serialize(char*& cursor, char* end) const
{
    bxl::serialize(code, cursor, end);
    if (message)
        message->serialize(cursor, end);
    else
        bxl::serialize(uint32_t(0), cursor, end);
}

void StatusChain::Entry::deserialize(const char*& cursor, const char* end)
{
    bxl::deserialize(code, cursor, end);
    const char* length = cursor;
    uint32_t bytes = 0;
    bxl::deserialize(bytes, length, end);
    if (bytes == 0) {
        message.reset();
        cursor = length;
        return;
    }
    auto text = std::make_unique<WideString>();
    text->deserialize(cursor, end);
    message = std::move(text);
}

StatusChain& StatusChain::operator=(const StatusChain& other)
{
    if (&other == this)
        return *this;
    m_own = other.m_own;
    m_chain = other.m_chain ? std::make_unique<Vector<Entry>>(*other.m_chain) : nullptr;
    return *this;
}

void StatusChain::reset()
{
    m_chain.reset();
    m_own.code = 0;
    m_own.message.reset();
}

void StatusChain::setStatus(int32_t code, const WideString& text)
{
    m_own.code = code;
    allocMessage() = text;
}

void StatusChain::setCode(int32_t code)
{
    clearChain();
    m_own.code = code;
    clearMessage();
}

WideString& StatusChain::allocMessage()
{
    if (!m_own.message)
        m_own.message = std::make_unique<WideString>();
    return *m_own.message;
}

void StatusChain::pushStatus()
{
    if (!m_chain)
        m_chain = std::make_unique<Vector<Entry>>();
    m_chain->push_back(m_own);
}

void StatusChain::merge(const StatusChain& other)
{
    const int32_t mine = code();
    const int32_t theirs = other.code();
    const bool replace = (mine != theirs && mine == error::kGenericFailure) || error::Failed(theirs) ||
                         (!error::Failed(mine) && theirs != 0);
    if (replace)
        *this = other;
}

uint32_t StatusChain::serializedSize() const
{
    return m_own.serializedSize() + (m_chain ? m_chain->serializedSize() : 4);
}

void StatusChain::serialize(char*& cursor, char* end) const
{
    m_own.serialize(cursor, end);
    if (m_chain)
        m_chain->serialize(cursor, end);
    else
        bxl::serialize(uint32_t(0), cursor, end);
}

void StatusChain::deserialize(const char*& cursor, const char* end)
{
    m_own.deserialize(cursor, end);
    const char* at = cursor;
    uint32_t count = 0;
    bxl::deserialize(count, at, end);
    if (count == 0) {
        m_chain.reset();
        cursor = at;
        return;
    }
    if (!m_chain)
        m_chain = std::make_unique<Vector<Entry>>();
    m_chain->deserialize(cursor, end);
}

} // namespace qv::bxl
