// Configures one session like another: the camera model (camera attributes and actions) of the source unit, then the
// value of every attribute of the source board and unit, each accepted or refused by the destination's own rules.
#include "vexa/source/User/Attributes/AttributeValues.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <new>
#include <vector>

using namespace vexa;

namespace {

/// One attribute's value from the source to the destination: the board's when the source board has the attribute,
/// else the unit's. Nothing with an error held.
template <typename T>
void CopyAttributeValue(const ScopedBoardReference& source, const ScopedBoardReference& destination, uint32_t id,
                        int32_t& status)
{
    if (Failed(status))
        return;
    const auto read = [&](const AttributeMap& map) -> T {
        TypedAttribute<T>* attribute = map.LookupTyped<T>(id);
        if (attribute == nullptr) {
            SetError(status, kErrAttributeNotSupported);
            return T{};
        }
        return attribute->Get(status);
    };
    const auto write = [&](AttributeMap& map, const T& value) {
        if (TypedAttribute<T>* attribute = map.LookupTyped<T>(id))
            attribute->Set(value, status);
        else
            SetError(status, kErrAttributeNotSupported);
    };
    const T boardValue = read(source.board()->GetAttributeMap());
    if (!Failed(status))
        return write(destination.board()->GetAttributeMap(), boardValue);
    if (status != kErrAttributeNotSupported)
        return;
    status = 0;
    const T unitValue = read(source.GetAcqUnit()->GetAttributeMap());
    if (!Failed(status))
        write(destination.GetAcqUnit()->GetAttributeMap(), unitValue);
}

void CopyByType(uint32_t type, const ScopedBoardReference& source, const ScopedBoardReference& destination, uint32_t id,
                int32_t& status)
{
    switch (type) {
    case AttributeType::U32: return CopyAttributeValue<uint32_t>(source, destination, id, status);
    case AttributeType::Double: return CopyAttributeValue<double>(source, destination, id, status);
    case AttributeType::Vector64: return CopyAttributeValue<AttrVector64>(source, destination, id, status);
    case AttributeType::Rect: return CopyAttributeValue<Rect>(source, destination, id, status);
    case AttributeType::String: return CopyAttributeValue<KPString>(source, destination, id, status);
    case AttributeType::Vector32: return CopyAttributeValue<AttrVector32>(source, destination, id, status);
    case AttributeType::U64: return CopyAttributeValue<u64>(source, destination, id, status);
    default: return;
    }
}

/// The source unit's camera attributes and actions, cloned into the destination unit. False when the camera
/// attributes could not be copied: nothing else is copied then.
bool CopyCameraModel(VEXAAcqUnit& source, VEXAAcqUnit& destination, int32_t& status)
{
    auto* from = dynamic_cast<CameraAttributeList*>(source.GetCameraAttributeList());
    auto* to = dynamic_cast<CameraAttributeList*>(destination.GetCameraAttributeList());
    if (from != nullptr && to != nullptr && !Failed(status)) {
        to->CopyFrom(*from, status);
        if (Failed(status))
            return false;
    }
    if (const UnitCameraList* actions = source.GetDefaultActionList())
        CloneCameraActionList(destination, *actions, status);
    return true;
}

} // namespace

extern "C" {

int32_t qvvexauCopyBoardConfig(uint32_t sourceId, uint32_t destinationId)
{
    return RunGuarded([&]() -> int32_t {
        const ScopedBoardReference source = VEXABoard::FindByPublicId(sourceId, true);
        const ScopedBoardReference destination = VEXABoard::FindByPublicId(destinationId, true);
        if (!source || !destination || source.GetAcqUnit() == nullptr || destination.GetAcqUnit() == nullptr) {
            const int32_t probe = ProbeOldDriver(sourceId);
            return probe == kErrInvalidInterfaceOrSession ? probe : int32_t{kErrNotSupported};
        }
        // A unit copied onto itself would first lose the camera model it is about to copy.
        if (source.GetAcqUnit() == destination.GetAcqUnit())
            return 0;

        int32_t status = 0;
        uint32_t count = 0;
        MergeStatus(status, qvvexauGetAttributeKeys(sourceId, nullptr, &count));
        std::vector<VexaAttributeKey> keys;
        try {
            keys.resize(count);
        } catch (const std::bad_alloc&) {
            SetError(status, kErrOutOfMemory);
            return NormalizeStatus(status);
        }
        if (!CopyCameraModel(*source.GetAcqUnit(), *destination.GetAcqUnit(), status))
            return NormalizeStatus(status);
        MergeStatus(status, qvvexauGetAttributeKeys(sourceId, keys.data(), &count));
        // Each attribute is copied on its own: one that the destination refuses in its state stays as it was.
        for (const VexaAttributeKey& key : keys) {
            int32_t single = 0;
            CopyByType(key.type, source, destination, key.id, single);
        }
        return NormalizeStatus(status);
    });
}

} // extern "C"
