/*
 * Gives variables int32 ids in one shared map, with each access under the mutex; the table keeps
 * bare pointers and deletes no variable.
 */
#include "velnor/source/netvar/VariableTable.h"

#include <limits>

VariableTable& VariableTable::Instance()
{
    static VariableTable table;
    return table;
}

int32_t VariableTable::Add(Variable* variable)
{
    std::lock_guard lock(m_mutex);
    // Skips ids still in use: with m_next at 5 and ids 5 and 6 taken, 7 is given.
    while (m_next <= 0 || m_variables.contains(m_next))
        m_next = m_next == std::numeric_limits<int32_t>::max() || m_next <= 0 ? 1 : m_next + 1;
    const int32_t id = m_next++;
    m_variables.emplace(id, variable);
    return id;
}

void VariableTable::Remove(int32_t id)
{
    std::lock_guard lock(m_mutex);
    m_variables.erase(id);
}

Variable* VariableTable::Find(int32_t id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_variables.find(id);
    return it == m_variables.end() ? nullptr : it->second;
}
