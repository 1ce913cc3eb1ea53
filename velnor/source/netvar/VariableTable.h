// The ids under which the real-time client names variables in its callbacks: a table, so that no address leaves
// the module as a 32-bit number.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

class Variable;

class VariableTable
{
public:
    static VariableTable& Instance();

    /// A new id, never 0 and never one in use.
    int32_t Add(Variable* variable);
    void Remove(int32_t id);
    /// Null for an id that is not (or no longer) in use.
    Variable* Find(int32_t id) const;

private:
    mutable std::mutex m_mutex;
    std::map<int32_t, Variable*> m_variables;
    int32_t m_next = 1;
};
