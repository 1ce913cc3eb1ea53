// An acquisition-unit attribute: a typed attribute of one unit whose every Get and Set first passes the gate that
// compares the unit's execution state with the attribute's two access words, and whose manager does the rest.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/TypedAttribute.h"

// A manager provides
//     T Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
//     void WriteNow(AcqUnitAttributeOwner* unit, const T& value, int32_t& status);   // the hardware follows at once
//     void WriteLater(AcqUnitAttributeOwner* unit, const T& value, int32_t& status); // the next validation checks
//     void Check(AcqUnitAttributeOwner* unit, int32_t& status);
// and, where a copy takes its start value from the unit, `void Bind(AcqUnitAttributeOwner* unit)`.
// `unit` is never null: a prototype of the default table, which has no unit, refuses every access.
template <typename T, typename Manager>
class AcqUnitAttribute final : public TypedAttribute<T>
{
public:
    /// A prototype in the attribute pool, for the default table.
    static AcqUnitAttribute* Create(const Manager& manager, uint32_t getStates, uint32_t setStates)
    {
        return new (Attribute::kDefaultPool) AcqUnitAttribute(manager, getStates, setStates);
    }

    Attribute* Duplicate(void* owner, int32_t& status) const override
    {
        AcqUnitAttribute* copy = Attribute::NewCopy<AcqUnitAttribute>(status, *this);
        if (copy != nullptr) {
            copy->m_unit = static_cast<AcqUnitAttributeOwner*>(owner);
            if constexpr (requires(Manager & manager) { manager.Bind(copy->m_unit); })
                copy->m_manager.Bind(copy->m_unit);
        }
        return copy;
    }

    T Get(int32_t& status) const override
    {
        if (m_unit == nullptr) {
            status = kErrAttributeNotSupported;
            return ZeroValue<T>();
        }
        if (!MayGet(status))
            return ZeroValue<T>();
        return m_manager.Read(m_unit, status);
    }

    void Set(const T& value, int32_t& status) override
    {
        if (m_unit == nullptr) {
            status = kErrAttributeNotSupported;
            return;
        }
        uint32_t state = m_unit->GetExecutionState();
        if (state == ExecutionState::Running || state == ExecutionState::Paused) {
            if (Has(m_setStates, state))
                return m_manager.WriteNow(m_unit, value, status);
            status =
                Has(m_setStates, ExecutionState::Initialized) ? kErrAcquisitionInProgress : kErrAttributeNotWritable;
            return;
        }
        if (state == ExecutionState::Stopped) {
            if (Has(m_setStates, ExecutionState::Running)) {
                int32_t own = 0;
                m_manager.WriteNow(m_unit, value, own);
                if (!vexa::Failed(own))
                    return;
            }
            m_unit->ChangeExecutionState(ExecutionState::Initialized, status);
        } else if (IsConfigured(state)) {
            if (IsConfigured(m_setStates))
                return m_manager.WriteNow(m_unit, value, status);
            status =
                Has(m_setStates, ExecutionState::Initialized) ? kErrAcquisitionInProgress : kErrAttributeNotWritable;
            return;
        }
        state = m_unit->GetExecutionState();
        if (!Has(m_setStates, state)) {
            status = kErrAttributeNotWritable;
            return;
        }
        m_manager.WriteLater(m_unit, value, status);
        // The next acquisition has to validate the new value.
        if (state > ExecutionState::Initialized)
            m_unit->ChangeExecutionState(ExecutionState::Initialized, status);
    }

    void Validate(int32_t& status) override
    {
        if (m_unit != nullptr)
            m_manager.Check(m_unit, status);
    }

    const Manager& GetManager() const { return m_manager; }
    AcqUnitAttributeOwner* GetAcqUnit() { return m_unit; }
    const AcqUnitAttributeOwner* GetAcqUnit() const { return m_unit; }

private:
    AcqUnitAttribute(const Manager& manager, uint32_t getStates, uint32_t setStates)
        : m_manager(manager), m_getStates(getStates), m_setStates(setStates)
    {}

    friend class Attribute;
    AcqUnitAttribute(const AcqUnitAttribute&) = default;

    static bool Has(uint32_t word, uint32_t state) { return (word & state) != 0; }
    static bool IsConfigured(uint32_t word)
    {
        return Has(word, ExecutionState::BoardConfigured | ExecutionState::AcquisitionConfigured);
    }

    /// The gate for reading; a refusal overwrites the status. A stopped unit that may not answer stopped is first
    /// stepped back to initialized.
    bool MayGet(int32_t& status) const
    {
        const uint32_t state = m_unit->GetExecutionState();
        bool allowed = false;
        if (state == ExecutionState::Running || state == ExecutionState::Paused) {
            if (Has(m_getStates, state))
                return true;
            status =
                Has(m_getStates, ExecutionState::Initialized) ? kErrAcquisitionInProgress : kErrAttributeNotReadable;
            return false;
        }
        if (state == ExecutionState::Stopped) {
            if (Has(m_getStates, ExecutionState::Running))
                return true;
            m_unit->ChangeExecutionState(ExecutionState::Initialized, status);
            allowed = Has(m_getStates, ExecutionState::Initialized);
        } else if (state == ExecutionState::Unpreinitialized || state == ExecutionState::Preinitialized ||
                   state == ExecutionState::Initialized || state == ExecutionState::Validated) {
            allowed = Has(m_getStates, state);
        } else {
            allowed = Has(m_getStates, ExecutionState::Initialized);
        }
        if (!allowed)
            status = kErrAttributeNotReadable;
        return allowed;
    }

    Manager m_manager;
    AcqUnitAttributeOwner* m_unit = nullptr;
    uint32_t m_getStates;
    uint32_t m_setStates;
};
