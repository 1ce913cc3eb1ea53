/*
 * Converts an interface description by finding a row in a table of board conversions; CanBeBuilt
 * asks the row whether the source fits, and Build runs it. A conversion copies the source's
 * settings for the new type word and then adjusts what the target takes differently. For the
 * third-generation targets the tap layout is translated through a second table, keyed by tap
 * count, bit depth, stacking, positions and directions. Both tables are shared and must have been
 * built by BuildTables before a conversion is asked for.
 */
#include "vexa/source/User/CameraFile/InterfaceBuilder.h"
#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include <functional>
#include <initializer_list>
#include <optional>

using vexa::Failed;
using vexa::SetError;

namespace {

// Board kinds by their type words.
constexpr uint32_t k8356 = 0x8356;
constexpr uint32_t k8348 = 0x8348;
constexpr uint32_t k8360 = 0x8360;
constexpr uint32_t k8364 = 0x8364;
constexpr uint32_t k8352 = 0x8352;
constexpr uint32_t kFullMask = 0xFFFFFFFF;

// LUT modes that the 8348 shares with the 8356: normal, binary and inverse binary.
constexpr uint32_t kLutNormal = 0;
constexpr uint32_t kLutBinary = 4;
constexpr uint32_t kLutInverseBinary = 5;

// One conversion. std::function lets a row hold either a plain static function or a lambda that
// has captured its target board.
struct BuildTableRow
{
    InterfaceType from;
    InterfaceType to;
    std::function<bool(const InterfaceInfo&, const std::vector<AttributeKey>&)> canBuild;
    std::function<InterfaceInfo(const InterfaceInfo&, const std::vector<AttributeKey>&, int32_t&)> build;
};

std::vector<BuildTableRow> MakeBuildTable()
{
    std::vector<BuildTableRow> rows;
    rows.push_back({{k8356, kFullMask},
                    {k8348, kFullMask},
                    &InterfaceBuilder::CanBeBuilt8348From8356,
                    &InterfaceBuilder::BuildIt8348From8356});
    for (uint32_t target : {k8360, k8364, k8352}) {
        // The lambdas capture target by value, because they are called after the loop variable has
        // gone.
        rows.push_back({{k8348, kFullMask},
                        {target, kFullMask},
                        [target](const InterfaceInfo& source, const std::vector<AttributeKey>& keys) {
                            return InterfaceBuilder::CanBeBuiltThirdGenBaseCameraLinkFrom8348(source, target, keys);
                        },
                        [target](const InterfaceInfo& source, const std::vector<AttributeKey>& keys, int32_t& status) {
                            return InterfaceBuilder::BuildItThirdGenBaseCameraLinkFrom8348(source, target, keys,
                                                                                           status);
                        }});
    }
    return rows;
}

using SecondGenTapKey = InterfaceBuilder::SecondGenTapKey;
using Mapping = std::pair<SecondGenTapKey, InterfaceBuilder::ThirdGenTapInfo>;

// One group of the mapping table: a key layout at several bit depths and the third-generation layout it becomes.
struct MappingGroup
{
    uint32_t numTaps;
    std::array<uint32_t, 2> positions;
    std::array<uint32_t, 2> directions;
    bool stacked;
    // Refers to an array owned elsewhere and does not copy it, so a group must not outlive
    // MakeMappings.
    std::initializer_list<uint32_t> bitDepths;
    uint32_t resultTaps;
    std::array<uint32_t, 2> resultPositions;
    std::array<uint32_t, 2> resultDirections;
    // In each group the tap count is the product of the other four: {2, 2, 1, 1, 1} gives 2 * 1 *
    // 1 * 1 = 2.
    std::array<uint32_t, 5> zones; // taps, X zones, taps per X zone, Y zones, taps per Y zone
    uint32_t xExtractor;
    uint32_t yExtractor;
};

// Expands 18 groups into one entry per bit depth: 10 for the one-tap groups with five depths, 2
// for depth 32 and 42 for the two-tap groups, 54 in all. The keys differ from one another, so the
// order of the groups does not decide what a description with a bit depth gets.
std::vector<Mapping> MakeMappings()
{
    const std::initializer_list<uint32_t> fiveDepths = {8, 10, 12, 14, 16};
    const std::initializer_list<uint32_t> threeDepths = {8, 10, 12};
    // The fifth group, for example, takes two taps at positions 5 and 6, both with direction 1,
    // and yields one tap at position 1, fed by two camera taps in two X zones.
    const MappingGroup groups[] = {
        {1, {1}, {1}, false, fiveDepths, 1, {1}, {1}, {1, 1, 1, 1, 1}, 0, 0},
        {1, {1}, {0}, false, fiveDepths, 1, {1}, {0}, {1, 1, 1, 1, 1}, 0, 0},
        {1, {1}, {1}, false, {32}, 1, {1}, {1}, {1, 1, 1, 1, 1}, 0, 0},
        {1, {1}, {0}, false, {32}, 1, {1}, {0}, {1, 1, 1, 1, 1}, 0, 0},
        {2, {5, 6}, {1, 1}, false, threeDepths, 1, {1}, {1}, {2, 2, 1, 1, 1}, 0, 0},
        {2, {5, 6}, {0, 0}, false, threeDepths, 1, {1}, {0}, {2, 2, 1, 1, 1}, 0, 0},
        {2, {5, 6}, {1, 3}, false, threeDepths, 1, {1}, {1}, {2, 2, 1, 1, 1}, 1, 0},
        {2, {5, 6}, {0, 2}, false, threeDepths, 1, {1}, {0}, {2, 2, 1, 1, 1}, 1, 0},
        {2, {1, 1}, {1, 1}, false, threeDepths, 1, {1}, {1}, {2, 1, 2, 1, 1}, 0, 0},
        {2, {1, 1}, {0, 0}, false, threeDepths, 1, {1}, {0}, {2, 1, 2, 1, 1}, 0, 0},
        {2, {2, 2}, {1, 1}, false, threeDepths, 1, {1}, {1}, {2, 1, 2, 1, 1}, 0, 0},
        {2, {2, 2}, {0, 0}, false, threeDepths, 1, {1}, {0}, {2, 1, 2, 1, 1}, 0, 0},
        {2, {3, 4}, {1, 1}, false, threeDepths, 2, {3, 4}, {1, 1}, {2, 1, 1, 2, 1}, 0, 0},
        {2, {3, 4}, {0, 0}, false, threeDepths, 2, {3, 4}, {0, 0}, {2, 1, 1, 2, 1}, 0, 0},
        {2, {3, 4}, {1, 0}, false, threeDepths, 2, {3, 4}, {1, 0}, {2, 1, 1, 2, 1}, 0, 0},
        {2, {3, 4}, {0, 1}, false, threeDepths, 2, {3, 4}, {0, 1}, {2, 1, 1, 2, 1}, 0, 0},
        {2, {1, 1}, {1, 1}, true, threeDepths, 2, {1, 1}, {1, 1}, {2, 1, 1, 1, 2}, 0, 0},
        {2, {1, 1}, {0, 0}, true, threeDepths, 2, {1, 1}, {0, 0}, {2, 1, 1, 1, 2}, 0, 0},
    };
    std::vector<Mapping> mappings;
    for (const MappingGroup& group : groups) {
        for (uint32_t depth : group.bitDepths) {
            SecondGenTapKey key;
            key.numTaps = group.numTaps;
            key.bitDepth = depth;
            key.stacked = group.stacked;
            for (uint32_t i = 0; i < group.numTaps; ++i) {
                key.tapPositions[i] = group.positions[i];
                key.tapDirections[i] = group.directions[i];
            }
            InterfaceBuilder::ThirdGenTapInfo result;
            result.numTaps = group.resultTaps;
            result.bitDepth = depth;
            result.stacked = group.stacked;
            for (uint32_t i = 0; i < group.resultTaps; ++i) {
                result.tapPositions[i] = group.resultPositions[i];
                result.tapDirections[i] = group.resultDirections[i];
            }
            result.numCameraTaps = group.zones[0];
            result.numCameraXZones = group.zones[1];
            result.numCameraTapsPerXZone = group.zones[2];
            result.numCameraYZones = group.zones[3];
            result.numCameraTapsPerYZone = group.zones[4];
            result.xZonePixelExtractor = group.xExtractor;
            result.yZonePixelExtractor = group.yExtractor;
            mappings.emplace_back(key, result);
        }
    }
    return mappings;
}

/// The conversions and the tap-layout mapping: constant once made, and made before the module's first event, so
/// that no caller sees them being made; destroyed after its last.
struct Tables
{
    const std::vector<BuildTableRow> rows = MakeBuildTable();
    const std::vector<Mapping> mappings = MakeMappings();
};

constinit ModuleWide<Tables> tables{"interface builder's tables"};

const std::vector<Mapping>& tapConfigMappings()
{
    return tables->mappings;
}

// Returns the first row whose two types match, or null. The pointer leads into the shared table
// and holds until DestroyTables.
const BuildTableRow* FindRow(const InterfaceType& from, const InterfaceType& to)
{
    for (const BuildTableRow& row : tables->rows)
        if (row.from.Matches(from) && row.to.Matches(to))
            return &row;
    return nullptr;
}

// Compares two keys, taking an unknown bit depth on either side as a match. MakeMappings gives its
// entries a definite depth, so it is the description's flag that matters.
bool KeyMatches(const SecondGenTapKey& wanted, const SecondGenTapKey& entry)
{
    if (wanted.numTaps != entry.numTaps || wanted.stacked != entry.stacked)
        return false;
    if (!wanted.anyBitDepth && !entry.anyBitDepth && wanted.bitDepth != entry.bitDepth)
        return false;
    // The tap counts are equal by now. The kTapTableSize bound keeps a count taken from a
    // description from running past the arrays; table entries have one or two taps, so other
    // counts have already been turned down.
    for (uint32_t i = 0; i < wanted.numTaps && i < kTapTableSize; ++i)
        if (wanted.tapPositions[i] != entry.tapPositions[i] || wanted.tapDirections[i] != entry.tapDirections[i])
            return false;
    return true;
}

} // namespace

// Needs a board of the kind that can be opened, since the keys are gathered from the board itself
// and not from a fixed list. When none opens, keys stays as it was.
void InterfaceBuilder::GetSupportedKeys(const InterfaceType& type, std::vector<AttributeKey>& keys, int32_t& status)
{
    if (Failed(status))
        return;
    ScopedBoardReference reference = VEXABoard::OpenByInterfaceType(type.type, 0, status);
    if (Failed(status) || !reference)
        return;
    VEXABoard& board = *reference.board();
    board.GetAttributeMap().CopyInto(keys, status);
    if (VEXAAcqUnit* unit = reference.GetAcqUnit())
        unit->InitializeAttributeMap(keys, status);
    // Reached even when gathering the keys failed, so the unit is closed in that case too.
    board.CloseAcqUnit(reference.unit(), true, status);
}

bool InterfaceBuilder::CanBeBuilt(const InterfaceType& from, const InterfaceType& to, const InterfaceInfo& source,
                                  const std::vector<AttributeKey>& keys)
{
    const BuildTableRow* row = FindRow(from, to);
    return row != nullptr && row->canBuild(source, keys);
}

InterfaceInfo InterfaceBuilder::Build(const InterfaceType& from, const InterfaceType& to, const InterfaceInfo& source,
                                      const std::vector<AttributeKey>& keys, int32_t& status)
{
    if (Failed(status))
        return {};
    const BuildTableRow* row = FindRow(from, to);
    if (row == nullptr) {
        SetError(status, kErrNotSupported);
        return {};
    }
    // canBuild is not asked again here: swapped columns, for instance, would not stop the
    // conversion, so the caller has to ask CanBeBuilt first.
    return row->build(source, keys, status);
}

bool InterfaceBuilder::CanBeBuilt8348From8356(const InterfaceInfo& source, const std::vector<AttributeKey>&)
{
    // A source without this attribute counts as 0 and can be converted.
    return source.HeldValue<uint32_t>(kAttrDataFpgaControl3).value_or(0) == 0;
}

InterfaceInfo InterfaceBuilder::BuildIt8348From8356(const InterfaceInfo& source, const std::vector<AttributeKey>& keys,
                                                    int32_t& status)
{
    InterfaceInfo copy = InterfaceInfo::CopyForInterfaceType(source, k8348, keys, status);
    if (Failed(status))
        return {};
    // A description without a lookup-table mode stays without one. Modes 0, 4 and 5 carry over;
    // another, such as 2, falls back to 0.
    if (auto lut = copy.HeldValue<uint32_t>(kAttrLutMode))
        if (*lut != kLutNormal && *lut != kLutBinary && *lut != kLutInverseBinary)
            copy.SetValue<uint32_t>(kAttrLutMode, kLutNormal, status);
    return copy;
}

// Tries the tap lookup and the copy with a local status, so a refusal shows only as false.
bool InterfaceBuilder::CanBeBuiltThirdGenBaseCameraLinkFrom8348(const InterfaceInfo& source, uint32_t typeWord,
                                                                const std::vector<AttributeKey>& keys)
{
    int32_t own = 0;
    // A description with no taps skips the lookup, which has no entry for zero taps and would
    // refuse it.
    if (source.GetNumTaps() != 0) {
        GetThirdGenTapDataFromSecondGenBaseCameraLink(source, own);
        if (Failed(own))
            return false;
    }
    if (source.HeldValue<uint32_t>(kAttrSwapColumns).value_or(0) != 0)
        return false;
    own = 0;
    return InterfaceInfo::CopyForInterfaceType(source, typeWord, keys, own).GetNumSettings() != 0;
}

// Works in three stages: copies the settings for the target, adjusts lookup table and fast rearm,
// then replaces the tap layout with the translated one.
InterfaceInfo InterfaceBuilder::BuildItThirdGenBaseCameraLinkFrom8348(const InterfaceInfo& source, uint32_t typeWord,
                                                                      const std::vector<AttributeKey>& keys,
                                                                      int32_t& status)
{
    InterfaceInfo copy = InterfaceInfo::CopyForInterfaceType(source, typeWord, keys, status);
    if (Failed(status))
        return {};
    // The third generation has no lookup table; a line-scan camera needs the fast rearm. A warning held goes.
    if (auto lut = copy.HeldValue<uint32_t>(kAttrLutMode); lut && *lut != kLutNormal)
        copy.SetValue<uint32_t>(kAttrLutMode, kLutNormal, status);
    status = 0;
    if (auto scan = copy.HeldValue<uint32_t>(kAttrScanType); scan && *scan != 0)
        copy.SetValue<uint32_t>(kAttrFastRearm, 1, status);
    status = 0;
    if (source.GetNumTaps() == 0)
        return copy;

    const ThirdGenTapInfo t = GetThirdGenTapDataFromSecondGenBaseCameraLink(source, status);
    if (Failed(status))
        return {};
    // The stacked flag goes to three places, both interlaced settings and the tap table, so that
    // they agree.
    copy.SetValue<uint32_t>(kAttrInterlaced, t.stacked ? 1 : 0, status);
    copy.SetValue<uint32_t>(kAttrInterlacedCurrent, t.stacked ? 1 : 0, status);
    copy.SetTapStacked(t.stacked);
    // Goes through the whole table and not just the used slots, because the result can have fewer
    // taps than the source: positions 5 and 6 become one tap at position 1, and slot 1 must then
    // be marked unused or a copied position could remain.
    for (uint32_t i = 0; i < kTapTableSize; ++i) {
        if (i < t.numTaps) {
            copy.SetTapPosition(i, t.tapPositions[i]);
            copy.SetValue<uint32_t>(TapDemystify::TapDirAttrKey(i), t.tapDirections[i], status);
        } else {
            copy.SetTapPosition(i, TapPosition::Unused);
        }
    }
    copy.SetValue<uint32_t>(kAttrNumCameraTaps, t.numCameraTaps, status);
    copy.SetValue<uint32_t>(kAttrNumCameraXZones, t.numCameraXZones, status);
    copy.SetValue<uint32_t>(kAttrNumCameraTapsPerXZone, t.numCameraTapsPerXZone, status);
    copy.SetValue<uint32_t>(kAttrNumCameraYZones, t.numCameraYZones, status);
    copy.SetValue<uint32_t>(kAttrNumCameraTapsPerYZone, t.numCameraTapsPerYZone, status);
    copy.SetValue<uint32_t>(kAttrXZonePixelExtractor, t.xZonePixelExtractor, status);
    copy.SetValue<uint32_t>(kAttrYZonePixelExtractor, t.yZonePixelExtractor, status);
    copy.SetValue<uint32_t>(kAttrNeedYChip, 0, status);
    copy.SetValue<uint32_t>(kAttrNeedZChip, 0, status);
    copy.SetValue<uint32_t>(kAttrTestImageType, 0, status);
    // Without a bit depth in the source, the depth in t is merely that of the first matching
    // entry, so neither the depth nor a bitstream chosen for it is written.
    if (!t.anyBitDepth) {
        // 8352 is the fall-through, so a further target board needs a branch here as well as a
        // place in the loop of MakeBuildTable.
        const char* name = typeWord == k8360   ? ThirdGenTapInfo::bitstreamName8360
                           : typeWord == k8364 ? ThirdGenTapInfo::bitstreamName8364
                                               : ThirdGenTapInfo::bitstreamName8352;
        const KPString bitstream(name);
        if (bitstream.failed())
            SetError(status, kErrOutOfMemory);
        copy.SetValue<uint32_t>(kAttrBitDepth, t.bitDepth, status);
        copy.SetValue(kAttrAcquisitionBitstream, bitstream, status);
    }
    return copy;
}

// Builds a key from the source and searches the mappings in order. Two unstacked 10-bit taps at
// positions 3 and 4 with directions 1 and 0, for example, keep both taps and get two Y zones of
// one tap each.
InterfaceBuilder::ThirdGenTapInfo
InterfaceBuilder::GetThirdGenTapDataFromSecondGenBaseCameraLink(const InterfaceInfo& source, int32_t& status)
{
    SecondGenTapKey key;
    key.numTaps = source.GetNumTaps();
    if (auto depth = source.HeldValue<uint32_t>(kAttrBitDepth))
        key.bitDepth = *depth;
    else
        key.anyBitDepth = true;
    key.stacked = source.IsTapStacked();
    // A tap count above the table size stays in the key as it is, which makes KeyMatches refuse
    // it, while the loop keeps inside the arrays.
    for (uint32_t i = 0; i < key.numTaps && i < kTapTableSize; ++i) {
        key.tapPositions[i] = source.GetTapPosition(i);
        // A tap without a direction counts as direction 0, and says so.
        key.tapDirections[i] = source.GetValue<uint32_t>(TapDemystify::TapDirAttrKey(i), status);
    }
    for (const Mapping& mapping : tapConfigMappings()) {
        if (KeyMatches(key, mapping.first)) {
            // The flag is set on a copy, since the table is shared. Entries of one layout agree in
            // everything but the bit depth, so without a depth it does not matter which of them
            // was found.
            ThirdGenTapInfo result = mapping.second;
            result.anyBitDepth = key.anyBitDepth;
            return result;
        }
    }
    SetError(status, kErrNotSupported);
    return {};
}

void InterfaceBuilder::BuildTables()
{
    tables.Build();
}

void InterfaceBuilder::DestroyTables()
{
    tables.Destroy();
}
