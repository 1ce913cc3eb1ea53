#include "vexa/source/User/CameraAttributes/PGExpression.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/VexaStatus.h"

#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

namespace {

template <typename T>
class PGExpressionValue : public PGExpressionBase
{
public:
    explicit PGExpressionValue(const T& value) : m_value(value) {}

    uint32_t GetValue(AcqUnitAttributeOwner* unit, int32_t& status) const override
    {
        if constexpr (std::is_same_v<T, uint32_t>) {
            return m_value;
        } else {
            CameraAttributeList* attributes = UnitCameraAttributes(unit);
            if (attributes == nullptr) {
                vexa::SetError(status, kErrCameraAttributeNotFound);
                return 0;
            }
            return attributes->GetAttributeNumericRaw(m_value.c_str(), status);
        }
    }
    void GetName(KPString& name, int32_t& status) const override
    {
        if constexpr (std::is_same_v<T, uint32_t>)
            name = "";
        else
            name = m_value;
        if (name.failed())
            vexa::SetError(status, kErrOutOfMemory);
    }
    PGOperand::Enum GetType() const override
    {
        return std::is_same_v<T, uint32_t> ? PGOperand::Constant : PGOperand::AttributeName;
    }
    void Print(FILE* file, bool withOperator) const override
    {
        if (withOperator)
            std::fprintf(file, "%c ", GetOpChar());
        if constexpr (std::is_same_v<T, uint32_t>)
            std::fprintf(file, "%lu", static_cast<unsigned long>(m_value));
        else
            PrintCameraFileText(file, m_value.c_str());
    }

protected:
    T m_value;
};

template <typename Op, PGOperation::Enum Code, char Character, typename T>
class PGExpression final : public PGExpressionValue<T>
{
public:
    using PGExpressionValue<T>::PGExpressionValue;

    PGExpressionBase* Clone(int32_t& status) const override
    {
        if (vexa::Failed(status))
            return nullptr;
        auto* copy = new (std::nothrow) PGExpression(this->m_value);
        if (copy == nullptr || !Holds(*copy)) {
            delete copy;
            vexa::SetError(status, kErrOutOfMemory);
            return nullptr;
        }
        return copy;
    }
    uint32_t Operate(AcqUnitAttributeOwner* unit, uint32_t lhs, int32_t& status) const override
    {
        const uint32_t value = this->GetValue(unit, status);
        if constexpr (Code == PGOperation::Divide) {
            if (value == 0) {
                vexa::SetError(status, kErrDivideByZero);
                return 0;
            }
        }
        return static_cast<uint32_t>(Op{}(lhs, value));
    }
    PGOperation::Enum GetOperation() const override { return Code; }
    char GetOpChar() const override { return Character; }

    /// The operand was copied whole.
    static bool Holds(const PGExpression& node)
    {
        if constexpr (std::is_same_v<T, uint32_t>)
            return true;
        else
            return !node.m_value.failed();
    }
};

template <typename T>
std::unique_ptr<PGExpressionBase> MakeNode(uint32_t operation, const T& operand)
{
    PGExpressionBase* node = nullptr;
    switch (operation) {
    case PGOperation::Add:
        node = new (std::nothrow) PGExpression<std::plus<uint32_t>, PGOperation::Add, '+', T>(operand);
        break;
    case PGOperation::Subtract:
        node = new (std::nothrow) PGExpression<std::minus<uint32_t>, PGOperation::Subtract, '-', T>(operand);
        break;
    case PGOperation::Multiply:
        node = new (std::nothrow) PGExpression<std::multiplies<uint32_t>, PGOperation::Multiply, '*', T>(operand);
        break;
    case PGOperation::Divide:
        node = new (std::nothrow) PGExpression<std::divides<uint32_t>, PGOperation::Divide, '/', T>(operand);
        break;
    default: break;
    }
    return std::unique_ptr<PGExpressionBase>(node);
}

} // namespace

PGExpressionList::PGExpressionList(AcqUnitAttributeOwner* unit, int32_t& status) : CameraAttributeTicket(unit)
{
    m_lock.Open(status);
}

PGExpressionList::PGExpressionList(AcqUnitAttributeOwner* unit, const PGExpressionList& other, int32_t& status)
    : CameraAttributeTicket(unit)
{
    m_lock.Open(status);
    for (const auto& node : other.m_nodes) {
        std::unique_ptr<PGExpressionBase> copy(node->Clone(status));
        if (copy == nullptr)
            return;
        Append(std::move(copy), status);
    }
}

PGExpressionList::~PGExpressionList()
{
    m_nodes.clear();
}

PGExpressionList* PGExpressionList::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) PGExpressionList(unit, *this, status); });
}

void PGExpressionList::Append(std::unique_ptr<PGExpressionBase> node, int32_t& status)
{
    SyncLock hold(m_lock);
    try {
        m_nodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void PGExpressionList::AddNumericExpression(uint32_t operation, uint32_t constant, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    std::unique_ptr<PGExpressionBase> node = MakeNode(operation, constant);
    if (node == nullptr)
        return vexa::SetError(status, kErrOutOfMemory);
    Append(std::move(node), status);
}

void PGExpressionList::AddStringExpression(uint32_t operation, const char* name, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const KPString operand(name != nullptr ? name : "");
    std::unique_ptr<PGExpressionBase> node = operand.failed() ? nullptr : MakeNode(operation, operand);
    if (node == nullptr)
        return vexa::SetError(status, kErrOutOfMemory);
    Append(std::move(node), status);
}

uint32_t PGExpressionList::GetValue(int32_t& status) const
{
    if (vexa::Failed(status))
        return 0;
    SyncLock hold(m_lock);
    uint32_t accumulator = 0;
    for (const auto& node : m_nodes)
        accumulator = node->Operate(m_unit, accumulator, status);
    return accumulator;
}

void PGExpressionList::GetNumericOperation(uint32_t n, uint32_t& operation, uint32_t& value, int32_t& status) const
{
    if (n >= m_nodes.size())
        return;
    value = m_nodes[n]->GetValue(m_unit, status);
    operation = m_nodes[n]->GetOperation();
}

void PGExpressionList::GetStringOperation(uint32_t n, uint32_t& operation, uint32_t& length, char* name,
                                          int32_t& status) const
{
    if (n >= m_nodes.size())
        return;
    KPString text;
    m_nodes[n]->GetName(text, status);
    length = text.length();
    if (name == nullptr)
        return;
    if (length != 0)
        std::memcpy(name, text.c_str(), length);
    name[length] = '\0';
    operation = m_nodes[n]->GetOperation();
}

PGOperand::Enum PGExpressionList::GetType(uint32_t n, int32_t&) const
{
    return n < m_nodes.size() ? m_nodes[n]->GetType() : PGOperand::Constant;
}

void PGExpressionList::Print(FILE* file) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (i != 0) {
            std::fprintf(file, " ");
        } else if (m_nodes[0]->GetOperation() != PGOperation::Add) {
            // The reader adds a first term to 0; a written 0 keeps the first operator, so - 5 stays 0 - 5.
            std::fprintf(file, "0 ");
            m_nodes[0]->Print(file, true);
            continue;
        }
        m_nodes[i]->Print(file, i != 0);
    }
}
