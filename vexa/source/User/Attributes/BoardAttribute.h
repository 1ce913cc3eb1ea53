// A board attribute: a typed attribute whose value comes from its manager and the board it belongs to. Two fixed
// flags, not the board's state, decide whether it may be read and written.
#pragma once

#include "vexa/source/User/Attributes/BoardAttributeOwner.h"
#include "vexa/source/User/Attributes/TypedAttribute.h"

// A manager provides
//     T Get(BoardAttributeOwner* board, int32_t& status) const;
//     void Set(BoardAttributeOwner* board, const T& value, int32_t& status);
//     void Bind(BoardAttributeOwner* board);   // what a copy takes from its board, null for none
// `board` is null only for a prototype.
template <typename T, typename Manager>
class BoardAttribute final : public TypedAttribute<T>
{
public:
    /// A prototype in the attribute pool, for the default table.
    static BoardAttribute* Create(const Manager& manager, bool settable, bool gettable)
    {
        return new (Attribute::kDefaultPool) BoardAttribute(manager, settable, gettable);
    }

    Attribute* Duplicate(void* owner, int32_t& status) const override
    {
        BoardAttribute* copy = Attribute::NewCopy<BoardAttribute>(status, *this);
        if (copy != nullptr) {
            copy->m_board = static_cast<BoardAttributeOwner*>(owner);
            copy->m_manager.Bind(copy->m_board);
        }
        return copy;
    }

    void Set(const T& value, int32_t& status) override
    {
        if (m_settable == 0)
            return vexa::SetError(status, kErrAttributeNotWritable);
        m_manager.Set(m_board, value, status);
    }

    T Get(int32_t& status) const override
    {
        if (m_gettable == 0) {
            vexa::SetError(status, kErrAttributeNotReadable);
            return ZeroValue<T>();
        }
        return m_manager.Get(m_board, status);
    }

    BoardAttributeOwner* GetBoard() const { return m_board; }

private:
    BoardAttribute(const Manager& manager, bool settable, bool gettable)
        : m_manager(manager), m_settable(settable ? 1 : 0), m_gettable(gettable ? 1 : 0)
    {}

    friend class Attribute;
    BoardAttribute(const BoardAttribute&) = default;

    Manager m_manager;
    BoardAttributeOwner* m_board = nullptr;
    uint8_t m_settable;
    uint8_t m_gettable;
};
