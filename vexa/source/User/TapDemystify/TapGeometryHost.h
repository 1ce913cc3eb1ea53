// What the tap geometry needs of its acquisition unit: the unit's attributes and its region-of-interest hardware.
// The unit class implements this face.
#pragma once

#include "vexa/shared/Rect.h"

class AttributeMap;

class TapGeometryHost
{
public:
    virtual AttributeMap& GetAttributeMap() = 0;
    /// The rectangle that the unit's region-of-interest hardware acquires for `rect`.
    virtual QVVEXAShared::Rect EvaluateROI(const QVVEXAShared::Rect& rect) const = 0;

protected:
    ~TapGeometryHost() = default;
};
