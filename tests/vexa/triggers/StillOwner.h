// An owner of acquisition-unit attributes that stands still on its ladder, with a map built from the values a test
// gives and the catch-alls that lookups of a missing id reach.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace trigtest {

/// A plain stored value that every state may read and write.
template <typename T>
Attribute* Stored(T value)
{
    return AcqUnitAttribute<T, AttributeManagers::Simple<T, AttributeValidators::True<T>>>::Create(
        {value, {}}, AttributeAccess::kAlways, AttributeAccess::kAlways);
}

template <typename T>
Attribute* CatchAll()
{
    return AcqUnitAttribute<T, AttributeManagers::InvalidAttribute<T>>::Create({}, AttributeAccess::kAlways,
                                                                               AttributeAccess::kAlways);
}

/// Attributes by id.
using Values = std::map<uint32_t, Attribute*>;

class StillOwner : public AcqUnitAttributeOwner
{
public:
    uint32_t GetExecutionState() const override { return ExecutionState::Initialized; }
    void ChangeExecutionState(uint32_t, int32_t&) override {}
    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetUnitNumber() const override { return unitNumber; }
    uint32_t GetInterfaceId() const override { return 0; }

    void Build(const Values& values)
    {
        Values all = values;
        all.emplace(kAttrInvalidU32, CatchAll<uint32_t>());
        all.emplace(kAttrInvalidDouble, CatchAll<double>());
        all.emplace(kAttrInvalidRect, CatchAll<Rect>());
        std::vector<DefaultAttributeEntry> table;
        for (const auto& [id, prototype] : all)
            table.push_back({id, prototype});
        int32_t status = 0;
        map.Build(static_cast<AcqUnitAttributeOwner*>(this), table, &DefaultAttributeEntry::zavenna, status);
        EXPECT_EQ(status, 0);
    }

    template <typename T>
    T Get(uint32_t id)
    {
        int32_t status = 0;
        const T value = map.LookupTyped<T>(id)->Get(status);
        EXPECT_EQ(status, 0) << std::hex << id;
        return value;
    }
    template <typename T>
    void Set(uint32_t id, const T& value)
    {
        int32_t status = 0;
        map.LookupTyped<T>(id)->Set(value, status);
        EXPECT_EQ(status, 0) << std::hex << id;
    }

    AttributeMap map;
    uint32_t unitNumber = 0;
};

} // namespace trigtest
