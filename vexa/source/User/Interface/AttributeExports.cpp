// The general door to the attributes of a board and its units, the lost-frames list and the user lookup tables.
// A board attribute answers before a unit attribute of the same id.
#include "vexa/source/User/Interface/ExportFrame.h"

#include "vexa/vexa.h"

#include <cstdarg>
#include <cstring>

using namespace vexa;

namespace {

/// The longest text imgGetAttribute copies, without its NUL: callers such as the configuration server give 512
/// bytes, and texts from camera files have no limit of their own.
constexpr uint32_t kMaxAttributeText = 511;

/// The attribute that answers an id for a session: the board's first, then the unit's; null when neither has it.
Attribute* FindAttribute(ExportCall& call, uint32_t attributeId)
{
    if (Attribute* onBoard = call.board().GetAttributeMap().Find(attributeId))
        return onBoard;
    return call.unit().GetAttributeMap().Find(attributeId);
}

bool IsKnownType(uint32_t type)
{
    return type >= AttributeType::U32 && type <= AttributeType::U64;
}

void ReadInto(const Attribute& attribute, void* value, int32_t& status)
{
    if (attribute.GetAttributeType() != AttributeType::String)
        return attribute.GetAsVoidPtr(value, status);
    const auto* text = dynamic_cast<const TypedAttribute<KPString>*>(&attribute);
    if (text == nullptr)
        return attribute.GetAsVoidPtr(value, status);
    const KPString copy = text->Get(status);
    const uint32_t length = copy.c_str() == nullptr || copy.failed() ? 0 : copy.length();
    const uint32_t copied = length < kMaxAttributeText ? length : kMaxAttributeText;
    auto* out = static_cast<char*>(value);
    if (copied != 0)
        std::memcpy(out, copy.c_str(), copied);
    out[copied] = '\0';
}

/// Sets the attribute from a value given as a pointer to its own type; `pointerFor` turns the attribute's type into
/// that pointer.
template <typename PointerFor>
int32_t SetAttributeById(uint32_t id, uint32_t attributeId, PointerFor&& pointerFor)
{
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        Attribute* attribute = FindAttribute(call, attributeId);
        if (attribute == nullptr || !IsKnownType(attribute->GetAttributeType()))
            return SetError(status, kErrAttributeNotSupported);
        attribute->SetFromVoidPtr(pointerFor(attribute->GetAttributeType()), status);
    });
}

} // namespace

int32_t imgGetAttribute(uint32_t id, uint32_t attribute, void* value)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) {
        const Attribute* onBoard = call.board().GetAttributeMap().Lookup(attribute);
        if (onBoard == nullptr)
            SetError(status, kErrAttributeNotSupported);
        else
            ReadInto(*onBoard, value, status);
        if (status != kErrAttributeNotSupported)
            return;
        status = 0;
        const Attribute* ofUnit = call.unit().GetAttribute(attribute);
        if (ofUnit == nullptr)
            return SetError(status, kErrAttributeNotSupported);
        ReadInto(*ofUnit, value, status);
    });
}

int32_t imgSetAttribute(uint32_t id, uint32_t attribute, uintptr_t value)
{
    // A 32-bit attribute takes the word itself; any other the value the word points to.
    uint32_t word = static_cast<uint32_t>(value);
    return SetAttributeById(id, attribute, [&](uint32_t type) -> const void* {
        return type == AttributeType::U32 ? static_cast<const void*>(&word) : reinterpret_cast<const void*>(value);
    });
}

int32_t imgSetAttribute2(uint32_t id, uint32_t attribute, ...)
{
    va_list arguments;
    va_start(arguments, attribute);
    // The variable argument is read in the attribute's own type, once that is known.
    uint32_t word = 0;
    double real = 0;
    VexaRect rect{};
    uint64_t wide = 0;
    const int32_t status = SetAttributeById(id, attribute, [&](uint32_t type) -> const void* {
        switch (type) {
        case AttributeType::U32: word = va_arg(arguments, uint32_t); return &word;
        case AttributeType::Double: real = va_arg(arguments, double); return &real;
        case AttributeType::Rect: rect = va_arg(arguments, VexaRect); return &rect;
        case AttributeType::U64: wide = va_arg(arguments, uint64_t); return &wide;
        default: return va_arg(arguments, const void*);
        }
    });
    va_end(arguments);
    return status;
}

int32_t imgSessionGetLostFramesList(uint32_t sessionId, uint32_t* list, uint32_t count)
{
    if (list == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId,
                    [&](ExportCall& call, int32_t& status) { call.unit().GetLostFramesList(list, count, status); });
}

namespace {

int32_t SetUserLUT(uint32_t sessionId, const void* table)
{
    if (table == nullptr)
        return kErrInvalidArgument;
    // No unit of this driver has a user table: the unit refuses and nothing is written.
    return WithUnit(sessionId, [](ExportCall& call, int32_t& status) { call.unit().GetUserLUT(status); });
}

} // namespace

int32_t imgSessionSetUserLUT8bit(uint32_t sessionId, uint32_t, const uint8_t* table)
{
    return SetUserLUT(sessionId, table);
}

int32_t imgSessionSetUserLUT16bit(uint32_t sessionId, uint32_t, const uint16_t* table)
{
    return SetUserLUT(sessionId, table);
}
