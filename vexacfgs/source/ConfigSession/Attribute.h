// One setting of a device as the server and the remote tool exchange it: a key, a type and its components.
#pragma once

#include "vexacfgs/source/ConfigSession/SubAttribute.h"

#include <map>
#include <memory>

using ComponentMap = std::map<VEXAcfgAttrComponentType, std::shared_ptr<SubAttribute>>;

/// Everything but the value's own type is the same for all attribute types, so it lives here; TypedAttribute adds
/// the typed value. The value is component 0, which alone decides whether the attribute is dirty.
class Attribute
{
public:
    virtual ~Attribute() = default;

    Attribute& operator=(const Attribute& source)
    {
        Copy(source);
        return *this;
    }
    /// Becomes an independent copy of the source: its key and copies of its components. A source of another type is
    /// reported and changes nothing.
    void Copy(const Attribute& source);

    virtual VEXAcfgAttrType GetAttributeType() const = 0;
    uint32_t GetKey() const { return m_key; }
    void SetKey(uint32_t key) { m_key = key; }

    // The describing properties. Each gives kCfgErrNotSupported when the attribute lacks its component, and
    // kCfgErrTypeMismatch (reported) when the component holds a value of another type.
    ConfigStatus GetName(SuperKSLString& name) const;
    ConfigStatus SetName(const SuperKSLString& name);
    ConfigStatus GetIsReadable(bool& readable) const;
    ConfigStatus SetIsReadable(bool readable);
    ConfigStatus GetIsWritable(bool& writable) const;
    ConfigStatus SetIsWritable(bool writable);
    ConfigStatus GetToolTip(SuperKSLString& toolTip) const;
    ConfigStatus SetToolTip(const SuperKSLString& toolTip);
    ConfigStatus GetVisibility(VEXAjxAttributeVisibility_enum& visibility) const;
    ConfigStatus SetVisibility(VEXAjxAttributeVisibility_enum visibility);

    /// The dirty word of the value component; 0 without one.
    uint32_t IsDirty() const;
    /// Stores the word in every component.
    void SetDirty(uint32_t dirty);

    /// The value in the forms the driver's attribute calls take; null or 0 without a value component. Writing
    /// through GetAsVoidPtr marks nothing dirty.
    void* GetAsVoidPtr();
    uintptr_t SetFromU32() const;
    const void* SetFromVoidPtr() const;

    /// Makes the component the attribute's component of its type, replacing the one before.
    void AddComponent(std::unique_ptr<SubAttribute> component);
    SubAttribute* GetComponent(VEXAcfgAttrComponentType type) const;
    const ComponentMap& GetSubAttributes() const { return m_components; }

    /// The record: key, type, the number of components that follow and their records in ascending component type.
    /// Without allComponents only the dirty components travel.
    ConfigStatus Save(ByteStream_struct& stream, bool allComponents) const;
    /// Reads a record whose key the caller has taken already, and its type too when typeRead. The components read
    /// replace those of their types, clean when typeRead and dirty otherwise. A record of another type
    /// (kCfgErrTypeMismatch), a component of a type above 13 (kCfgErrUnknownComponentType) or one whose value type
    /// breaks the typing rule (kCfgErrTypeMismatch) is refused, and the component there stays.
    ConfigStatus Load(ByteStream_struct& stream, bool typeRead);

protected:
    Attribute() = default;
    Attribute(const Attribute&) = delete;

    /// The value component when it holds this attribute's own type.
    SubAttribute* ValueComponent() const;

    uint32_t m_key = 0;
    ComponentMap m_components;
};

template <typename Tag>
class TypedAttribute final : public Attribute
{
public:
    using Value = typename Tag::Value;
    static constexpr VEXAcfgAttrType attributeType = Tag::attributeType;

    /// The value component and, when asked, every other component of the type's list. Throws std::bad_alloc.
    explicit TypedAttribute(bool createAllComponents);

    using Attribute::operator=;
    TypedAttribute& operator=(const TypedAttribute& source)
    {
        Copy(source);
        return *this;
    }

    VEXAcfgAttrType GetAttributeType() const override { return Tag::attributeType; }

    /// The zero value without a value component.
    Value GetValue() const
    {
        const auto* value = TypedValue();
        return value ? value->GetValue() : Value{};
    }
    /// Does nothing without a value component.
    void SetValue(const Value& value)
    {
        if (auto* component = TypedValue())
            component->SetValue(value);
    }

private:
    TypedSubAttribute<Tag>* TypedValue() const { return static_cast<TypedSubAttribute<Tag>*>(ValueComponent()); }
};

/// Makes an attribute of the type code, without a key. kCfgErrUnknownAttributeType for a code that no attribute has
/// (the enumeration-items type included), kCfgErrOutOfMemory when memory runs out; `out` is empty on failure.
ConfigStatus CreateAttribute(std::unique_ptr<Attribute>& out, VEXAcfgAttrType type, bool createAllComponents);

inline void DeleteAttribute(std::unique_ptr<Attribute>& attribute)
{
    attribute.reset();
}

extern template class TypedAttribute<AttrU32>;
extern template class TypedAttribute<AttrF64>;
extern template class TypedAttribute<AttrMaxLinesVector>;
extern template class TypedAttribute<AttrRect>;
extern template class TypedAttribute<AttrString>;
extern template class TypedAttribute<AttrPGWaveformVector>;
extern template class TypedAttribute<AttrU64>;
extern template class TypedAttribute<AttrEnum>;
extern template class TypedAttribute<AttrBool>;
extern template class TypedAttribute<AttrCommand>;
extern template class TypedAttribute<AttrI64>;
