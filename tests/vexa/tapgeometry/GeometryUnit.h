// A unit's camera description and fitting settings as the tap geometry reads them, with a region-of-interest object
// that a test may replace.
#pragma once

#include "tests/vexa/triggers/StillOwner.h"

#include "vexa/source/User/TapDemystify/TapDemystifyLayouts.h"

#include <functional>
#include <memory>
#include <vector>

namespace taptest {

using trigtest::Stored;
using trigtest::Values;

struct TapSpec
{
    Rect valid;
    uint32_t direction = TapDirection::LeftTop;
    uint32_t lanes = 0;
};

struct Camera
{
    Rect max{0, 0, 640, 480};
    Rect sync{0, 0, 640, 480};
    /// Taps 0, 1, ... in order; a tap may be left empty.
    std::vector<TapSpec> taps{{Rect(0, 0, 640, 480)}};
    uint32_t bytesPerPixel = 1;
};

class GeometryUnit final : public trigtest::StillOwner, public TapGeometryHost
{
public:
    explicit GeometryUnit(const Camera& camera, const Values& extra = {});

    AttributeMap& GetAttributeMap() override { return map; }
    /// As the unit's region-of-interest hardware: a row shorter than the minimum row length is widened to it.
    Rect EvaluateROI(const Rect& rect) const override;

    std::function<Rect(const Rect&)> roi;
    mutable int roiCalls = 0;
};

/// A new layout object of the kind for the unit.
std::unique_ptr<TapDemystify> Layout(GeometryUnit& unit, uint32_t kind);

} // namespace taptest
