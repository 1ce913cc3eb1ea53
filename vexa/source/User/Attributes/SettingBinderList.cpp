#include "vexa/source/User/Attributes/SettingBinderList.h"

#include <new>

SettingBinderList::SettingBinderList(const SettingBinderList& other)
{
    m_binders.reserve(other.m_binders.size());
    for (const auto& binder : other.m_binders) {
        std::unique_ptr<AttributeBinderBase> copy(binder->Clone());
        if (copy == nullptr)
            throw std::bad_alloc();
        m_binders.push_back(std::move(copy));
    }
}

SettingBinderList& SettingBinderList::operator=(const SettingBinderList& other)
{
    if (this != &other) {
        SettingBinderList copy(other);
        m_binders = std::move(copy.m_binders);
    }
    return *this;
}

AttributeBinderBase* SettingBinderList::FindSetting(uint32_t key) const
{
    for (const auto& binder : m_binders) {
        if (binder->GetKey() == key)
            return binder.get();
    }
    return nullptr;
}

bool SettingBinderList::Append(std::unique_ptr<AttributeBinderBase> binder)
{
    try {
        m_binders.push_back(std::move(binder));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void SettingBinderList::Remove(uint32_t key)
{
    for (auto it = m_binders.begin(); it != m_binders.end(); ++it) {
        if ((*it)->GetKey() == key) {
            m_binders.erase(it);
            return;
        }
    }
}
