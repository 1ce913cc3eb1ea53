#include "vexa/source/User/TapDemystify/TapGeometryPart.h"

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/VexaStatusRules.h"

#include <memory>
#include <new>

namespace {

class TapGeometryPart final : public UnitTapGeometry
{
public:
    explicit TapGeometryPart(TapDemystify* geometry) : m_geometry(geometry) {}

    bool IsComputed() const override { return m_geometry->IsComputed(); }
    void ValidateTapRects(int32_t& status) override { m_geometry->ValidateTapRects(status); }
    void Invalidate() override { m_geometry->Invalidate(); }
    UnitTapData CopyTapData() const override
    {
        const TapData data = m_geometry->CopyTapData();
        UnitTapData copy;
        copy.quadBounds = data.quadBounds;
        for (uint32_t i = 0; i < kMaxTaps; ++i)
            copy.quads[i] = data.quads[i];
        copy.bytesPerPixel = data.bytesPerPixel;
        copy.bitsPerPixel = data.bitsPerPixel;
        copy.hScale = data.hScale;
        copy.vScale = data.vScale;
        copy.fieldMode = data.fieldMode;
        return copy;
    }

    TapDemystify& Geometry() { return *m_geometry; }

private:
    std::unique_ptr<TapDemystify> m_geometry;
};

UnitTapGeometry* CreateTapGeometry(VEXAAcqUnit& unit, uint32_t kind, int32_t& status)
{
    TapDemystify* geometry = TapDemystifyFactory::Create(&unit, kind, status);
    if (geometry == nullptr)
        return nullptr;
    auto* part = new (std::nothrow) TapGeometryPart(geometry);
    if (part == nullptr) {
        delete geometry;
        vexa::SetError(status, kErrOutOfMemory);
    }
    return part;
}

} // namespace

void InstallTapGeometryPart()
{
    boardParts.createTapGeometry = &CreateTapGeometry;
}

TapDemystify* TapDemystifyOf(VEXAAcqUnit& unit)
{
    auto* part = dynamic_cast<TapGeometryPart*>(unit.GetTapDemystify());
    return part == nullptr ? nullptr : &part->Geometry();
}
