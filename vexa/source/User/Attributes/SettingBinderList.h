// The setting binders of a camera file's interface section, in the order they were added, and the typed access to
// them by key.
#pragma once

#include "vexa/source/User/Attributes/AttributeBinder.h"

#include <memory>
#include <vector>

class SettingBinderList
{
public:
    SettingBinderList() = default;
    /// Clones every binder in order; std::bad_alloc when a clone cannot be made.
    SettingBinderList(const SettingBinderList& other);
    SettingBinderList& operator=(const SettingBinderList& other);
    SettingBinderList(SettingBinderList&&) = default;
    SettingBinderList& operator=(SettingBinderList&&) = default;

    /// The first binder of the key, in list order, or null.
    AttributeBinderBase* FindSetting(uint32_t key) const;
    /// Appends at the end; false, with the binder destroyed, when the list cannot grow.
    bool Append(std::unique_ptr<AttributeBinderBase> binder);
    /// Removes and destroys the first binder of the key; the others keep their order.
    void Remove(uint32_t key);

    uint32_t Count() const { return static_cast<uint32_t>(m_binders.size()); }
    AttributeBinderBase& At(uint32_t index) const { return *m_binders.at(index); }

private:
    std::vector<std::unique_ptr<AttributeBinderBase>> m_binders;
};

/// Gives the section's setting of `key` the value, making the setting when the section has none. A setting of the key
/// that holds another type is left as it is, with 0xBFF60056; a setting that cannot be made is 0xBFF60003.
template <typename T>
void SetBinderValue(SettingBinderList& section, uint32_t key, const T& value, int32_t& status)
{
    if (AttributeBinderBase* found = section.FindSetting(key)) {
        auto* typed = dynamic_cast<AttributeBinderType<T>*>(found);
        if (typed == nullptr)
            return vexa::SetError(status, kErrAttributeNotSupported);
        return typed->SetFromVoidPtr(&value);
    }
    std::unique_ptr<AttributeBinderBase> binder(new PlainAttributeBinder<T>(key, value));
    if (binder == nullptr || !section.Append(std::move(binder)))
        vexa::SetError(status, kErrOutOfMemory);
}

/// The value of the section's setting of `key`; 0xBFF60056 and a zero value when there is none of that type.
template <typename T>
T GetBinderValue(const SettingBinderList& section, uint32_t key, int32_t& status)
{
    T value{};
    if (auto* typed = dynamic_cast<AttributeBinderType<T>*>(section.FindSetting(key))) {
        typed->GetAsVoidPtr(&value);
        return value;
    }
    vexa::SetError(status, kErrAttributeNotSupported);
    return value;
}
