// Attributes for the tests: they keep a value, and may refuse writes or validation with an error of choice.
#pragma once

#include "vexa/source/User/Attributes/TypedAttribute.h"

namespace test {

/// The least attribute: it keeps its value, and its Set may refuse with an error of choice.
template <typename T>
class StoredAttribute final : public TypedAttribute<T>
{
public:
    explicit StoredAttribute(T value = T{}, int32_t refusal = 0) : m_value(value), m_refusal(refusal) {}

    Attribute* Duplicate(void*, int32_t& status) const override
    {
        return Attribute::NewCopy<StoredAttribute>(status, *this);
    }
    void Set(const T& value, int32_t& status) override
    {
        ++sets;
        if (m_refusal != 0)
            return vexa::SetError(status, m_refusal);
        m_value = value;
    }
    T Get(int32_t& status) const override
    {
        if (unreadable != 0) {
            vexa::SetError(status, unreadable);
            return T{};
        }
        return m_value;
    }
    void Validate(int32_t& status) override
    {
        ++validations;
        if (invalid != 0)
            vexa::SetError(status, invalid);
    }

    int sets = 0;
    int validations = 0;
    /// What Validate reports; 0 for a valid value.
    int32_t invalid = 0;
    /// What Get reports, with a zero value; 0 for a readable attribute.
    int32_t unreadable = 0;

private:
    T m_value;
    int32_t m_refusal;
};

} // namespace test
