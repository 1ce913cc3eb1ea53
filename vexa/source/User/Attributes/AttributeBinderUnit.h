// What a binder needs of the acquisition unit it updates: the unit's attributes and its board's.
#pragma once

#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/BoardAttributeOwner.h"

class AttributeBinderUnit
{
public:
    virtual AttributeMap& GetUnitAttributeMap() = 0;
    /// The unit's board; null for a unit without one.
    virtual BoardAttributeOwner* GetBoardAttributeOwner() = 0;

protected:
    ~AttributeBinderUnit() = default;
};
