#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

std::string_view SuperKSLString::View() const
{
    const std::string_view all(m_text);
    return all.substr(0, all.find('\0'));
}

char* SuperKSLString::Reserve(size_t bytes)
{
    if (m_text.size() < bytes)
        m_text.resize(bytes, '\0');
    return m_text.data();
}

void SuperKSLString::Remeasure()
{
    m_text.resize(View().size());
}

ConfigStatus SuperKSLString::Save(ByteStream_struct& stream) const
{
    const auto text = View();
    const ConfigStatus status = ByteStreamWrite<uint32_t>(stream, static_cast<uint32_t>(text.size()));
    if (status != kCfgOk)
        return status;
    return ByteStreamWriteBytes(stream, text.data(), text.size());
}

ConfigStatus SuperKSLString::Load(ByteStream_struct& stream)
{
    std::string_view bytes;
    const ConfigStatus status = ByteStreamReadCounted(stream, bytes);
    if (status == kCfgOk)
        *this = SuperKSLString(bytes);
    return status;
}
