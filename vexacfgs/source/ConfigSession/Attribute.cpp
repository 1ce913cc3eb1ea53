/*
 * Keeps an attribute as a map of typed components and moves it to and from a byte stream. The
 * describing properties share one path: a constant PropertyCheck names the component and its
 * expected type, FindProperty looks it up and checks it, and GetProperty or SetProperty touches
 * the value. The value itself is reached through ValueComponent, which hides one of the wrong
 * type. CreateAttribute turns a type code into the matching TypedAttribute, whose constructor
 * makes the components that Copy and Load may later replace.
 */
#include "vexacfgs/source/ConfigSession/Attribute.h"

#include <algorithm>
#include <new>

namespace {

/// The lines under which the describing properties report a component of the wrong type: getter, setter.
struct PropertyCheck
{
    VEXAcfgAttrComponentType component;
    VEXAcfgAttrType type;
    const char* expression;
    // Both numbers are fixed values handed to the report, not __LINE__, so edits to this source
    // leave the reports unchanged.
    int getLine;
    int setLine;
};

// These texts are only printed; the comparison itself is made in FindProperty and has to be kept
// in step by hand.
constexpr const char* kIsString = "(it->second)->GetAttributeType() == VEXAcfgAttrTypeString";
constexpr const char* kIsBool = "(it->second)->GetAttributeType() == VEXAcfgAttrTypeBool";
constexpr const char* kIsU32 = "(it->second)->GetAttributeType() == VEXAcfgAttrTypeU32";

// A name component that does not hold a string is reported with 665 by GetName and with 686 by
// SetName.
constexpr PropertyCheck kName{VEXAcfgAttrComponentName, VEXAcfgAttrTypeString, kIsString, 665, 686};
constexpr PropertyCheck kReadable{VEXAcfgAttrComponentReadable, VEXAcfgAttrTypeBool, kIsBool, 707, 728};
constexpr PropertyCheck kWritable{VEXAcfgAttrComponentWritable, VEXAcfgAttrTypeBool, kIsBool, 749, 770};
constexpr PropertyCheck kToolTip{VEXAcfgAttrComponentToolTip, VEXAcfgAttrTypeString, kIsString, 791, 812};
constexpr PropertyCheck kVisibility{VEXAcfgAttrComponentVisibility, VEXAcfgAttrTypeU32, kIsU32, 833, 854};

// Sets `found` only when it returns kCfgOk. Tag and check.type must stand for the same type: the
// check compares the component with check.type, while the cast relies on Tag, and nothing here
// compares the two.
template <typename Tag>
ConfigStatus FindProperty(const ComponentMap& components, const PropertyCheck& check, bool setter,
                          TypedSubAttribute<Tag>*& found)
{
    // A missing component is an ordinary answer and is not reported; only a wrong type is.
    const auto it = components.find(check.component);
    if (it == components.end() || !it->second)
        return kCfgErrNotSupported;
    if (!CheckConsistency(it->second->GetAttributeType() == check.type, check.expression, kAttributeSource,
                          setter ? check.setLine : check.getLine))
        return kCfgErrTypeMismatch;
    found = static_cast<TypedSubAttribute<Tag>*>(it->second.get());
    return kCfgOk;
}

// `out` keeps its former content on failure. `convert` turns the stored form into the caller's, as
// a flag is stored as a 32-bit number.
template <typename Tag, typename Out>
ConfigStatus GetProperty(const ComponentMap& components, const PropertyCheck& check, Out& out, auto convert)
{
    TypedSubAttribute<Tag>* component = nullptr;
    const ConfigStatus status = FindProperty(components, check, false, component);
    if (status == kCfgOk)
        out = convert(component->ValueRef());
    return status;
}

// Changes an existing component only; a property that the attribute lacks is not created by
// setting it.
template <typename Tag>
ConfigStatus SetProperty(const ComponentMap& components, const PropertyCheck& check, const typename Tag::Value& value)
{
    TypedSubAttribute<Tag>* component = nullptr;
    const ConfigStatus status = FindProperty(components, check, true, component);
    if (status == kCfgOk)
        component->SetValue(value);
    return status;
}

const auto kSame = [](const auto& value) { return value; };
// A stored 2 reads as true as well, though the setters write only 1 or 0.
const auto kNonZero = [](uint32_t value) { return value != 0; };
const auto kAsVisibility = [](uint32_t value) { return static_cast<VEXAjxAttributeVisibility_enum>(value); };

} // namespace

void Attribute::Copy(const Attribute& source)
{
    // Without this return, clearing the components below would empty the source as well.
    if (&source == this)
        return;
    // Comes before the key is taken over, so a refused source leaves this attribute as it was.
    if (!CheckConsistency(source.GetAttributeType() == GetAttributeType(),
                          "attribute.GetAttributeType() == GetAttributeType()", kAttributeSource, 614))
        return;
    m_key = source.m_key;
    m_components.clear();
    for (const auto& [type, component] : source.m_components) {
        if (!component)
            continue;
        // A new object is made instead of sharing the source's pointer; otherwise a later change
        // to one attribute would show in the other.
        std::unique_ptr<SubAttribute> copy;
        if (CreateSubAttribute(copy, component->GetAttributeType(), type) != kCfgOk)
            continue;
        copy->Copy(*component);
        AddComponent(std::move(copy));
    }
}

ConfigStatus Attribute::GetName(SuperKSLString& name) const
{
    return GetProperty<AttrString>(m_components, kName, name, kSame);
}
ConfigStatus Attribute::SetName(const SuperKSLString& name)
{
    return SetProperty<AttrString>(m_components, kName, name);
}
ConfigStatus Attribute::GetIsReadable(bool& readable) const
{
    return GetProperty<AttrBool>(m_components, kReadable, readable, kNonZero);
}
ConfigStatus Attribute::SetIsReadable(bool readable)
{
    return SetProperty<AttrBool>(m_components, kReadable, readable ? 1 : 0);
}
ConfigStatus Attribute::GetIsWritable(bool& writable) const
{
    return GetProperty<AttrBool>(m_components, kWritable, writable, kNonZero);
}
ConfigStatus Attribute::SetIsWritable(bool writable)
{
    return SetProperty<AttrBool>(m_components, kWritable, writable ? 1 : 0);
}
ConfigStatus Attribute::GetToolTip(SuperKSLString& toolTip) const
{
    return GetProperty<AttrString>(m_components, kToolTip, toolTip, kSame);
}
ConfigStatus Attribute::SetToolTip(const SuperKSLString& toolTip)
{
    return SetProperty<AttrString>(m_components, kToolTip, toolTip);
}
ConfigStatus Attribute::GetVisibility(VEXAjxAttributeVisibility_enum& visibility) const
{
    return GetProperty<AttrU32>(m_components, kVisibility, visibility, kAsVisibility);
}
ConfigStatus Attribute::SetVisibility(VEXAjxAttributeVisibility_enum visibility)
{
    return SetProperty<AttrU32>(m_components, kVisibility, visibility);
}

// The type comparison is what makes the cast in TypedAttribute::TypedValue valid. A value
// component of another type counts as absent, so the attribute then reads as clean and its value
// as zero or null.
SubAttribute* Attribute::ValueComponent() const
{
    const auto it = m_components.find(VEXAcfgAttrComponentValue);
    if (it == m_components.end() || !it->second || it->second->GetAttributeType() != GetAttributeType())
        return nullptr;
    return it->second.get();
}

// A changed tooltip beside a clean value gives 0 here, and AttributeMap::Save without
// allComponents then passes over the whole attribute.
uint32_t Attribute::IsDirty() const
{
    const auto* value = ValueComponent();
    return value ? value->IsDirty() : 0;
}

// Reaches all components, not just the value, because Save tests the word of each one separately.
void Attribute::SetDirty(uint32_t dirty)
{
    for (auto& [type, component] : m_components)
        if (component)
            component->SetDirty(dirty);
}

void* Attribute::GetAsVoidPtr()
{
    auto* value = ValueComponent();
    return value ? value->GetAsVoidPtr() : nullptr;
}

uintptr_t Attribute::SetFromU32() const
{
    const auto* value = ValueComponent();
    return value ? value->SetFromU32() : 0;
}

const void* Attribute::SetFromVoidPtr() const
{
    const auto* value = ValueComponent();
    return value ? value->SetFromVoidPtr() : nullptr;
}

void Attribute::AddComponent(std::unique_ptr<SubAttribute> component)
{
    if (!component)
        return;
    // Read before the move below empties the pointer. Taking the map key from the component itself
    // keeps the two in agreement.
    const auto type = component->GetComponentType();
    m_components.insert_or_assign(type, std::shared_ptr<SubAttribute>(std::move(component)));
}

// The pointer is borrowed: replacing the component through AddComponent, Copy or Load can end its
// life.
SubAttribute* Attribute::GetComponent(VEXAcfgAttrComponentType type) const
{
    const auto it = m_components.find(type);
    return it == m_components.end() ? nullptr : it->second.get();
}

ConfigStatus Attribute::Save(ByteStream_struct& stream, bool allComponents) const
{
    // Used for both the count and the writing, so the number in the record matches the components
    // that follow it.
    const auto travels = [allComponents](const std::shared_ptr<SubAttribute>& component) {
        return component && (allComponents || component->IsDirty() != 0);
    };
    // The count stands before the components, so they are gone through twice. With three
    // components of which one is dirty, it is 1 without allComponents and 3 with it.
    uint32_t count = 0;
    for (const auto& [type, component] : m_components)
        count += travels(component) ? 1 : 0;

    ConfigStatus status = ByteStreamWrite<uint32_t>(stream, m_key);
    if (status == kCfgOk)
        status = ByteStreamWrite<VEXAcfgAttrType>(stream, GetAttributeType());
    if (status == kCfgOk)
        status = ByteStreamWrite<uint32_t>(stream, count);
    for (auto it = m_components.begin(); status == kCfgOk && it != m_components.end(); ++it)
        if (travels(it->second))
            status = it->second->Save(stream);
    return status;
}

// AttributeMap calls this in two ways: with typeRead false to update an attribute it already
// holds, and with typeRead true for one just created from the type in the stream. On failure, the
// components read before the bad one stay replaced.
ConfigStatus Attribute::Load(ByteStream_struct& stream, bool typeRead)
{
    ConfigStatus status = kCfgOk;
    if (!typeRead) {
        VEXAcfgAttrType type{};
        status = ByteStreamRead(type, stream);
        if (status == kCfgOk &&
            !CheckConsistency(type == GetAttributeType(), "attributeType == GetAttributeType()", kAttributeSource, 961))
            status = kCfgErrTypeMismatch;
    }
    uint32_t count = 0;
    if (status == kCfgOk)
        status = ByteStreamRead(count, stream);

    for (uint32_t i = 0; status == kCfgOk && i < count; ++i) {
        // The record's types are checked before anything is made of it.
        const uint64_t offset = ByteStreamPosition(stream);
        // Both words are peeked by offset, so the record is still whole for
        // CreateSubAttributeFromStream. For a record at position 20, the value type is taken from
        // 20 and the component type from 24.
        VEXAcfgAttrType valueType{};
        VEXAcfgAttrComponentType componentType{};
        if (stream.cursor == nullptr)
            status = kCfgErrBadPointer;
        if (status == kCfgOk)
            status = ByteStreamPeekAt(valueType, stream, offset);
        if (status == kCfgOk)
            status = ByteStreamPeekAt(componentType, stream, offset + 4);
        // The range is tested first, so ComponentValueType is not asked about a component type
        // above the last one.
        if (status == kCfgOk && componentType > kLastComponentType)
            status = kCfgErrUnknownComponentType;
        // A value component of another type, if let in, would replace the good one and then be
        // hidden by ValueComponent.
        if (status == kCfgOk && valueType != ComponentValueType(GetAttributeType(), componentType))
            status = kCfgErrTypeMismatch;

        std::unique_ptr<SubAttribute> component;
        if (status == kCfgOk)
            status = CreateSubAttributeFromStream(component, stream);
        if (status != kCfgOk)
            break;
        // An update of a held attribute marks what it brought as dirty, so a later Save of dirty
        // components carries it; a rebuilt attribute starts clean.
        component->SetDirty(typeRead ? 0 : 1);
        // Adding to the map can allocate. The exception becomes a status, which also ends the
        // loop.
        try {
            AddComponent(std::move(component));
        } catch (const std::bad_alloc&) {
            status = kCfgErrOutOfMemory;
        }
    }
    return status;
}

template <typename Tag>
TypedAttribute<Tag>::TypedAttribute(bool createAllComponents)
{
    std::unique_ptr<SubAttribute> value;
    if (CreateSubAttribute(value, Tag::attributeType, VEXAcfgAttrComponentValue) != kCfgOk)
        return;
    AddComponent(std::move(value));
    if (!createAllComponents)
        return;
    for (const uint32_t type : Tag::subComponents) {
        // A list entry above kLastComponentType stops the build; Load would refuse such a
        // component in a record.
        static_assert(std::ranges::all_of(Tag::subComponents, [](uint32_t t) { return t <= kLastComponentType; }));
        // The value was added above; making it again would only replace it.
        if (type == VEXAcfgAttrComponentValue)
            continue;
        const auto component = static_cast<VEXAcfgAttrComponentType>(type);
        std::unique_ptr<SubAttribute> made;
        // The constructor has no status to return, so the failure travels as an exception that
        // CreateAttribute turns into kCfgErrOutOfMemory.
        if (CreateSubAttribute(made, ComponentValueType(Tag::attributeType, component), component) != kCfgOk)
            throw std::bad_alloc();
        AddComponent(std::move(made));
    }
}

ConfigStatus CreateAttribute(std::unique_ptr<Attribute>& out, VEXAcfgAttrType type, bool createAllComponents)
{
    // An `out` that still holds an attribute is reported, but the call goes on and deletes the old
    // one.
    CheckConsistency(!out, "!attribute", kAttributeSource, 221);
    out.reset();
    try {
        return VisitAttrTag<false>(
            type,
            [&]<typename Tag>(Tag) {
                // Assigned only once the constructor has finished, so an exception leaves `out`
                // empty.
                out = std::make_unique<TypedAttribute<Tag>>(createAllComponents);
                return kCfgOk;
            },
            [] {
                ReportAssertion("attribute", kAttributeSource, 259);
                return kCfgErrUnknownAttributeType;
            });
    } catch (const std::bad_alloc&) {
        out.reset();
        return kCfgErrOutOfMemory;
    }
}

// The constructor is defined only in this source, and the header declares these instantiations
// extern. A new attribute type needs its entry in both places, or other sources may find nothing
// to link to.
template class TypedAttribute<AttrU32>;
template class TypedAttribute<AttrF64>;
template class TypedAttribute<AttrMaxLinesVector>;
template class TypedAttribute<AttrRect>;
template class TypedAttribute<AttrString>;
template class TypedAttribute<AttrPGWaveformVector>;
template class TypedAttribute<AttrU64>;
template class TypedAttribute<AttrEnum>;
template class TypedAttribute<AttrBool>;
template class TypedAttribute<AttrCommand>;
template class TypedAttribute<AttrI64>;
