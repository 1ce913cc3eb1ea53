// One waveform value of a pattern-generator line: an expression over unsigned 32-bit numbers and the current values
// of numeric camera attributes, evaluated strictly left to right without precedence, wrapping at 32 bits, each time
// the action is applied.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAttributeTicket.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

/// The operator codes that the camera file and the editing functions use.
namespace PGOperation {
enum Enum : uint32_t
{
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
};
inline constexpr uint32_t kCount = 4;
} // namespace PGOperation

/// The operand types.
namespace PGOperand {
enum Enum : uint32_t
{
    Constant = 0,
    AttributeName = 1,
};
} // namespace PGOperand

/// One operator with its operand.
class PGExpressionBase
{
public:
    virtual ~PGExpressionBase() = default;
    virtual PGExpressionBase* Clone(int32_t& status) const = 0;
    /// lhs combined with the operand's value; dividing by 0 gives 0 and 0xBFF600D5.
    virtual uint32_t Operate(AcqUnitAttributeOwner* unit, uint32_t lhs, int32_t& status) const = 0;
    /// A constant, or the raw current value of the numeric camera attribute of that name (0xBFF600DE and 0 when
    /// the unit's camera file has none).
    virtual uint32_t GetValue(AcqUnitAttributeOwner* unit, int32_t& status) const = 0;
    /// The attribute name; empty for a constant.
    virtual void GetName(KPString& name, int32_t& status) const = 0;
    virtual PGOperand::Enum GetType() const = 0;
    virtual PGOperation::Enum GetOperation() const = 0;
    virtual void Print(FILE* file, bool withOperator) const = 0;
    virtual char GetOpChar() const = 0;
};

class PGExpressionList final : public CameraAttributeTicket
{
public:
    PGExpressionList(AcqUnitAttributeOwner* unit, int32_t& status);
    ~PGExpressionList() override;

    /// A copy for `unit` with a new id, or null with the error.
    PGExpressionList* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const;

    /// Appends an operation with a constant or a camera attribute's name; an unknown operator gives 0xBFF60003.
    void AddNumericExpression(uint32_t operation, uint32_t constant, int32_t& status);
    void AddStringExpression(uint32_t operation, const char* name, int32_t& status);

    uint32_t GetNumOperations() const { return static_cast<uint32_t>(m_nodes.size()); }
    /// 0 applied to every node in order; after an error the value means nothing.
    uint32_t GetValue(int32_t& status) const;
    /// Node n's operand value and operator; nothing for n out of range.
    void GetNumericOperation(uint32_t n, uint32_t& operation, uint32_t& value, int32_t& status) const;
    /// Node n's name length (without NUL); with a buffer also the name and the operator.
    void GetStringOperation(uint32_t n, uint32_t& operation, uint32_t& length, char* name, int32_t& status) const;
    /// `n` must be below GetNumOperations.
    PGOperand::Enum GetType(uint32_t n, int32_t& status) const;

    /// The expression as the camera file writes it, without line break.
    void Print(FILE* file) const;

private:
    PGExpressionList(AcqUnitAttributeOwner* unit, const PGExpressionList& other, int32_t& status);
    void Append(std::unique_ptr<PGExpressionBase> node, int32_t& status);

    PlatformLock m_lock;
    std::vector<std::unique_ptr<PGExpressionBase>> m_nodes;
};
