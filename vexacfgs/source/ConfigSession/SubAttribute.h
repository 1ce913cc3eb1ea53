// One component of an attribute: its value or one describing property, with its type, dirty word and record form.
#pragma once

#include "vexacfgs/source/ConfigSession/AssertionReport.h"
#include "vexacfgs/source/ConfigSession/AttributeTypes.h"

#include <memory>

/// The record: attribute type, component type, then the value in its type's form.
class SubAttribute
{
public:
    virtual ~SubAttribute() = default;

    SubAttribute& operator=(const SubAttribute& source)
    {
        Copy(source);
        return *this;
    }
    /// Takes the source's component type, value and dirty word. A source of another type is reported and changes
    /// nothing: a value cannot be taken as a type it does not have.
    virtual void Copy(const SubAttribute& source) = 0;

    virtual VEXAcfgAttrType GetAttributeType() const = 0;
    void SetDirty(uint32_t dirty) { m_dirty = dirty; }
    uint32_t IsDirty() const { return m_dirty; }
    void SetComponentType(VEXAcfgAttrComponentType type) { m_componentType = type; }
    VEXAcfgAttrComponentType GetComponentType() const { return m_componentType; }

    /// Neither changes the dirty word. A failed load leaves the component as it was.
    virtual ConfigStatus Save(ByteStream_struct& stream) const = 0;
    virtual ConfigStatus Load(ByteStream_struct& stream) = 0;

    /// The value as the driver's attribute calls take it (see ArgumentForm and WritableForm).
    virtual uintptr_t SetFromU32() const = 0;
    virtual const void* SetFromVoidPtr() const = 0;
    virtual void* GetAsVoidPtr() = 0;

protected:
    SubAttribute() = default;
    SubAttribute(const SubAttribute&) = default;

    uint32_t m_dirty = 0;
    VEXAcfgAttrComponentType m_componentType = VEXAcfgAttrComponentValue;
};

template <typename Tag>
class TypedSubAttribute final : public SubAttribute
{
public:
    using Value = typename Tag::Value;

    /// Starts clean, with the zero value of its type.
    explicit TypedSubAttribute(VEXAcfgAttrComponentType componentType) { m_componentType = componentType; }

    using SubAttribute::operator=;
    TypedSubAttribute& operator=(const TypedSubAttribute& source)
    {
        Copy(source);
        return *this;
    }

    VEXAcfgAttrType GetAttributeType() const override { return Tag::attributeType; }

    /// Marks the component dirty, whether or not the value changed.
    void SetValue(const Value& value)
    {
        if (&value != &m_value)
            m_value = value;
        m_dirty = 1;
    }
    Value GetValue() const { return m_value; }
    const Value& ValueRef() const { return m_value; }

    void Copy(const SubAttribute& source) override
    {
        const auto* typed = dynamic_cast<const TypedSubAttribute*>(&source);
        if (!CheckConsistency(typed != nullptr, "subAttribute.GetAttributeType() == GetAttributeType()",
                              kAttributeSource, 1124))
            return;
        SetComponentType(typed->GetComponentType());
        SetValue(typed->m_value);
        SetDirty(typed->IsDirty());
    }

    ConfigStatus Save(ByteStream_struct& stream) const override
    {
        ConfigStatus status = ByteStreamWrite<VEXAcfgAttrType>(stream, Tag::attributeType);
        if (status == kCfgOk)
            status = ByteStreamWrite<VEXAcfgAttrComponentType>(stream, m_componentType);
        if (status == kCfgOk)
            status = SaveValue(stream, m_value);
        return status;
    }

    ConfigStatus Load(ByteStream_struct& stream) override;

    uintptr_t SetFromU32() const override { return ArgumentForm(m_value); }
    const void* SetFromVoidPtr() const override
    {
        if constexpr (std::is_same_v<Value, SuperKSLString>)
            return m_value.c_str();
        else
            return &m_value;
    }
    void* GetAsVoidPtr() override { return WritableForm(m_value); }

private:
    Value m_value{};
};

/// The line under which a record of another type is reported, per tag.
template <typename Tag>
constexpr int LoadCheckLine()
{
    if constexpr (std::is_same_v<Tag, AttrCommand>)
        return 828;
    else if constexpr (std::is_same_v<Tag, AttrString>)
        return 730;
    else if constexpr (std::is_same_v<Tag, AttrRect>)
        return 690;
    else if constexpr (std::is_same_v<Tag, AttrPGWaveformVector>)
        return 638;
    else if constexpr (std::is_same_v<Tag, AttrMaxLinesVector>)
        return 588;
    else if constexpr (std::is_same_v<Tag, AttrEnumVector>)
        return 883;
    else
        return 1184;
}

template <typename Tag>
ConfigStatus TypedSubAttribute<Tag>::Load(ByteStream_struct& stream)
{
    uint8_t* const start = stream.cursor;
    VEXAcfgAttrType type{};
    VEXAcfgAttrComponentType componentType{};
    ConfigStatus status = ByteStreamRead(type, stream);
    if (status == kCfgOk)
        status = ByteStreamRead(componentType, stream);
    if (status == kCfgOk) {
        // A record of another type is read as this one's, as far as the stream holds it.
        CheckConsistency(type == GetAttributeType(), "type == GetAttributeType()", kAttributeSource,
                         LoadCheckLine<Tag>());
        status = LoadValue(stream, m_value);
    }
    if (status != kCfgOk) {
        stream.cursor = start;
        return status;
    }
    m_componentType = componentType;
    return kCfgOk;
}

/// Makes a clean component of the attribute type with the zero value; kCfgErrUnknownAttributeType for a code
/// without a tag, kCfgErrOutOfMemory when memory runs out. `out` is empty on failure.
ConfigStatus CreateSubAttribute(std::unique_ptr<SubAttribute>& out, VEXAcfgAttrType type,
                                VEXAcfgAttrComponentType componentType);

/// Makes the component of the record at the read position, by the types the record names, and loads it.
/// kCfgErrBadPointer without a read position; kCfgErrSaveStream when fewer than the 8 bytes of the two types remain.
ConfigStatus CreateSubAttributeFromStream(std::unique_ptr<SubAttribute>& out, ByteStream_struct& stream);

inline void DeleteSubAttribute(std::unique_ptr<SubAttribute>& subAttribute)
{
    subAttribute.reset();
}
