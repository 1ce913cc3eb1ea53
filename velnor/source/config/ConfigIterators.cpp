#include "velnor/source/config/ConfigIterators.h"

namespace kz_fwk {

bool FileIO_SectionIterator::Next()
{
    if (IsDone())
        return false;
    ++m_position;
    return true;
}

std::string FileIO_SectionIterator::GetSectionName()
{
    return IsDone() ? std::string() : m_names[m_position];
}

bool FileIO_KeyIterator::Next()
{
    if (IsDone())
        return false;
    ++m_position;
    return true;
}

std::string FileIO_KeyIterator::GetKey()
{
    return IsDone() ? std::string() : m_pairs[m_position].first;
}

std::string FileIO_KeyIterator::GetValue()
{
    return IsDone() ? std::string() : m_pairs[m_position].second;
}

} // namespace kz_fwk
