// Typed access to the components of a session's attributes, in the forms the JX views use.
#include "vexacfgs/source/Sessions/DeviceConfigSession.h"

#include <cstring>

namespace {

constexpr const char* kSessionSource = "./source/ConfigSession/DeviceConfigSession";
constexpr int kEnumItemsGetLine = 643;
constexpr int kEnumItemsSetLine = 557;
/// An attribute without a visibility component counts as this visible.
constexpr int32_t kDefaultVisibility = 0x08000000;
constexpr size_t kJXTextSize = 512;

template <typename Tag>
const TypedSubAttribute<Tag>* As(const SubAttribute* component)
{
    return dynamic_cast<const TypedSubAttribute<Tag>*>(component);
}

template <typename Tag>
TypedSubAttribute<Tag>* As(SubAttribute* component)
{
    return dynamic_cast<TypedSubAttribute<Tag>*>(component);
}

void CopyText(char* field, size_t size, std::string_view text)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

/// Whether a component of `stored` type may be read or written as `requested`.
bool Compatible(VEXAcfgAttrType stored, VEXAcfgAttrType requested)
{
    return stored == requested ||
           ((stored == VEXAcfgAttrTypeEnum || stored == VEXAcfgAttrTypeI64) && requested == VEXAcfgAttrTypeU32) ||
           (stored == VEXAcfgAttrTypeCommand && requested == VEXAcfgAttrTypeBool);
}

/// The 32-bit word of a Bool or Command component.
const uint32_t* FlagWord(const SubAttribute* component)
{
    if (const auto* flag = As<AttrBool>(component))
        return &flag->ValueRef();
    if (const auto* command = As<AttrCommand>(component))
        return &command->ValueRef();
    return nullptr;
}

bool FlagOf(const Attribute& attribute, VEXAcfgAttrComponentType type)
{
    const uint32_t* word = FlagWord(attribute.GetComponent(type));
    return word && *word != 0;
}

} // namespace

ConfigStatus DeviceConfigSession::GetJXAttributeValue(const Attribute& attribute, VEXAcfgAttrComponentType component,
                                                      VEXAcfgAttrType type, void* value)
{
    if (component == VEXAcfgAttrComponentValue && !FlagOf(attribute, VEXAcfgAttrComponentReadable))
        return kCfgErrNotAccessible;
    const SubAttribute* sub = attribute.GetComponent(component);
    if (!sub)
        return kCfgErrUnknownComponentType;
    if (!Compatible(sub->GetAttributeType(), type))
        return kCfgErrTypeMismatch;
    switch (type) {
    case VEXAcfgAttrTypeEnum: {
        const auto* item = As<AttrEnum>(sub);
        auto* out = static_cast<VEXAjxEnumItem_struct*>(value);
        out->value = item->ValueRef().value;
        CopyText(out->name, sizeof out->name, item->ValueRef().name);
        return kCfgOk;
    }
    case VEXAcfgAttrTypeF64: {
        const double number = As<AttrF64>(sub)->GetValue();
        std::memcpy(value, &number, sizeof number);
        return kCfgOk;
    }
    case VEXAcfgAttrTypeU32: {
        uint32_t word = 0;
        if (const auto* item = As<AttrEnum>(sub))
            word = item->ValueRef().value;
        else if (const auto* wide = As<AttrI64>(sub))
            word = static_cast<uint32_t>(wide->GetValue());
        else
            word = As<AttrU32>(sub)->GetValue();
        std::memcpy(value, &word, sizeof word);
        return kCfgOk;
    }
    case VEXAcfgAttrTypeString:
        CopyText(static_cast<char*>(value), kJXTextSize, As<AttrString>(sub)->ValueRef().View());
        return kCfgOk;
    case VEXAcfgAttrTypeBool:
    case VEXAcfgAttrTypeCommand: *static_cast<uint8_t*>(value) = *FlagWord(sub) != 0 ? 1 : 0; return kCfgOk;
    case VEXAcfgAttrTypeI64: {
        const int64_t number = As<AttrI64>(sub)->GetValue();
        std::memcpy(value, &number, sizeof number);
        return kCfgOk;
    }
    default: return kCfgErrTypeMismatch;
    }
}

ConfigStatus DeviceConfigSession::SetJXAttributeValue(Attribute& attribute, VEXAcfgAttrComponentType component,
                                                      VEXAcfgAttrType type, const void* value)
{
    if (component != VEXAcfgAttrComponentValue)
        return kCfgErrUnknownComponentType;
    if (!FlagOf(attribute, VEXAcfgAttrComponentWritable))
        return kCfgErrNotAccessible;
    SubAttribute* sub = attribute.GetComponent(VEXAcfgAttrComponentValue);
    if (!sub)
        return kCfgErrUnknownComponentType;
    if (!Compatible(sub->GetAttributeType(), type))
        return kCfgErrTypeMismatch;
    switch (type) {
    case VEXAcfgAttrTypeEnum: {
        VEXAjxEnumItem_struct item = *static_cast<const VEXAjxEnumItem_struct*>(value);
        item.name[sizeof item.name - 1] = '\0';
        As<AttrEnum>(sub)->SetValue(item);
        break;
    }
    case VEXAcfgAttrTypeF64: {
        double number = 0;
        std::memcpy(&number, value, sizeof number);
        As<AttrF64>(sub)->SetValue(number);
        break;
    }
    case VEXAcfgAttrTypeU32: {
        uint32_t word = 0;
        std::memcpy(&word, value, sizeof word);
        if (auto* wide = As<AttrI64>(sub)) {
            wide->SetValue(static_cast<int64_t>(uint64_t{word}));
        } else if (auto* item = As<AttrEnum>(sub)) {
            VEXAjxEnumItem_struct stored = item->GetValue();
            stored.value = word;
            item->SetValue(stored);
            const auto* items = As<AttrEnumVector>(attribute.GetComponent(VEXAcfgAttrComponentEnumItems));
            if (!attribute.GetComponent(VEXAcfgAttrComponentEnumItems))
                return kCfgErrUnknownComponentType;
            if (!CheckConsistency(items != nullptr, "enumVtrAttr", kSessionSource, kEnumItemsSetLine))
                return kCfgErrTypeMismatch;
            for (const VEXAjxEnumItem_struct& candidate : items->ValueRef())
                if (candidate.value == word) {
                    std::memcpy(stored.name, candidate.name, sizeof stored.name);
                    stored.name[sizeof stored.name - 1] = '\0';
                    item->SetValue(stored);
                    break;
                }
        } else {
            As<AttrU32>(sub)->SetValue(word);
        }
        break;
    }
    case VEXAcfgAttrTypeString:
        As<AttrString>(sub)->SetValue(SuperKSLString(std::string_view(
            static_cast<const char*>(value), strnlen(static_cast<const char*>(value), kJXTextSize - 1))));
        break;
    case VEXAcfgAttrTypeBool:
    case VEXAcfgAttrTypeCommand: {
        const uint32_t word = *static_cast<const uint8_t*>(value);
        if (auto* flag = As<AttrBool>(sub))
            flag->SetValue(word);
        else
            As<AttrCommand>(sub)->SetValue(word);
        break;
    }
    case VEXAcfgAttrTypeI64: {
        int64_t number = 0;
        std::memcpy(&number, value, sizeof number);
        As<AttrI64>(sub)->SetValue(number);
        break;
    }
    default: return kCfgErrTypeMismatch;
    }
    sub->SetDirty(1);
    return kCfgOk;
}

ConfigStatus DeviceConfigSession::GetJXAttributesInfo(JXAttributeInfoList& list, VEXAjxAttributeVisibility_enum level)
{
    list.clear();
    list.reserve(attributeMap.size());
    ConfigStatus kept = kCfgOk;
    for (const auto& [key, attribute] : attributeMap) {
        VEXAjxAttributeVisibility_enum visibility{};
        int32_t visible = kDefaultVisibility;
        if (attribute->GetVisibility(visibility) == kCfgOk)
            visible = static_cast<int32_t>(visibility);
        if (visible > static_cast<int32_t>(level))
            continue;
        VEXAcfgAttrInfo info;
        info.type = attribute->GetAttributeType();
        info.key = key;
        if (kept == kCfgOk) {
            SuperKSLString name;
            ConfigStatus status = attribute->GetIsReadable(info.readable);
            if (status == kCfgOk)
                status = attribute->GetIsWritable(info.writable);
            if (status == kCfgOk)
                status = attribute->GetName(name);
            if (status == kCfgOk)
                CopyText(info.name, sizeof info.name, name.View());
            kept = status;
        }
        SuperKSLString toolTip;
        if (attribute->GetToolTip(toolTip) == kCfgOk)
            CopyText(info.toolTip, sizeof info.toolTip, toolTip.View());
        if (const auto* text = As<AttrString>(attribute->GetComponent(VEXAcfgAttrComponent8)))
            CopyText(info.component8, sizeof info.component8, text->ValueRef().View());
        if (const auto* number = As<AttrU32>(attribute->GetComponent(VEXAcfgAttrComponent10)))
            info.component10 = number->GetValue();
        list.push_back(info);
    }
    return kept;
}

ConfigStatus DeviceConfigSession::GetJXAttributeEnumValues(const Attribute& attribute, JXAttributeEnumItemList& list)
{
    if (attribute.GetAttributeType() != VEXAcfgAttrTypeEnum)
        return kCfgErrIncompatibleAttributeTypes;
    const SubAttribute* component = attribute.GetComponent(VEXAcfgAttrComponentEnumItems);
    if (!component)
        return kCfgErrUnknownComponentType;
    const auto* items = As<AttrEnumVector>(component);
    if (!CheckConsistency(items != nullptr, "enumVtrAttr", kSessionSource, kEnumItemsGetLine))
        return kCfgErrTypeMismatch;
    list.assign(items->ValueRef().size(), VEXAjxEnumItem_struct{});
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].value = items->ValueRef()[i].value;
        std::memcpy(list[i].name, items->ValueRef()[i].name, sizeof list[i].name);
        list[i].name[sizeof list[i].name - 1] = '\0';
    }
    return kCfgOk;
}
