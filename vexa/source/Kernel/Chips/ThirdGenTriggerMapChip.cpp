/*
 * Routes trigger sources to output lines and internal trigger inputs by writing a source code into
 * the route register of each destination. The constructor builds a table of destinations from the
 * device traits, grouped into device-wide ones and those of one unit. ReserveDest and SetDest look
 * an entry up with Find and share Program, which writes the hardware and marks the entry taken;
 * ClearDest and UndriveAll share ClearDestInternal, which undoes that. The owner number handed out
 * by a reservation must be presented to SetDest to change the route later. Output drivers are
 * switched through the FPGA's own registers, so that chip must outlive this one.
 */
#include "vexa/source/Kernel/Chips/ThirdGenTriggerMapChip.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <array>

namespace {

namespace Map = Registers::ThirdGenTriggerMap;
namespace Fpga = Registers::ThirdGenFPGA;

// Top bit of a route register, combined with the source code: code 0x12 inverted is written as
// 0x80000012.
constexpr uint32_t kInvert = 0x80000000;
constexpr uint32_t kLow = 0;
constexpr uint32_t kHigh = 1;
/// Timing signals and pattern-generator outputs start at a code of their unit.
constexpr std::array<uint32_t, 2> timingStarts{0x00, 0xC0};
constexpr std::array<uint32_t, 2> pgStarts{0x20, 0xD0};
// Indexed by source type, and its size is the bound GetSource checks, so a new type needs an entry
// here. Timing and pattern-generator sources take their start from the per-unit tables above and
// do not use their entries.
constexpr uint32_t kSourceBases[] = {0, 0x10, 0, 0x30, 0x70, 0x80, 0x90, 0xA0, 0xE0, 0xB0};
constexpr uint32_t kCounterGateCountMask = 0xFF;
constexpr uint32_t kCameraControlLines = 4;
// Written when a camera control line is released, so the line rests on the same code as kHigh and
// not on the low one.
constexpr uint32_t kCameraControlIdle = 1;
constexpr uint32_t kDriverDisableShift = 16;
/// Products whose strobes and trigger-delay counter have routes: the 95xx smart cameras, and the 17x2 boards.
constexpr uint32_t kSmartCameraMask = 0xFF00;
constexpr uint32_t kSmartCameraFamily = 0x9500;
// Ignores the third hex digit: 0x1752 masked gives 0x1702 and matches.
constexpr uint32_t k17x2Mask = 0xFF0F;
constexpr uint32_t k17x2Family = 0x1702;

} // namespace

ThirdGenTriggerMapChip::ThirdGenTriggerMapChip(const DeviceTraits& traits, iBus& bus, ChipReaderWriter& fpga,
                                               int32_t& status)
    : ChipStorage(bus, Map::kWindowOffset, Map::kWindowSize, status), m_fpga(fpga)
{
    if (vexa::Failed(status))
        return;
    for (uint32_t i = 0; i < traits.numExternalTriggerLines; ++i)
        Add(kDeviceGroup, {.pinType = TriggerPinType::ExternalTrigger,
                           .index = i,
                           .routeRegister = Map::TTLOut0To8Start + Map::kLineStride * i,
                           .hasOutputEnable = true,
                           .outputEnableRegister = Fpga::TTLOutputEnable,
                           .enableMask = 1u << i,
                           .disableMask = 1u << (kDriverDisableShift + i)});
    for (uint32_t i = 0; i < traits.numQlnkLines; ++i)
        Add(kDeviceGroup, {.pinType = TriggerPinType::Qlnk,
                           .index = i,
                           .routeRegister = Map::QLNKOut0To7Start + Map::kLineStride * i,
                           .hasOutputEnable = true,
                           .outputEnableRegister = Fpga::QLNKAndControlLineOutputEnable,
                           .enableMask = 1u << i,
                           .disableMask = 1u << (kDriverDisableShift + i)});
    // Entries are kept per unit here, so the same line index exists once for each unit and Find
    // tells them apart by group.
    for (uint32_t unit = 0; unit < traits.numAcqUnits && unit < 2; ++unit)
        for (uint32_t i = 0; i < kCameraControlLines; ++i)
            Add(unit, {.pinType = TriggerPinType::CameraControl,
                       .index = i,
                       .routeRegister = Map::ControlOut0To3Start::AcqUnitx_Offset[unit] + Map::kLineStride * i,
                       .idleValue = kCameraControlIdle});
    for (uint32_t i = 0; i < traits.numIsoOutputs; ++i)
        Add(kDeviceGroup, {.pinType = TriggerPinType::IsoOutput,
                           .index = i,
                           .routeRegister = Map::IsoOut0To3Start + Map::kLineStride * i});
    for (uint32_t unit = 0; unit < traits.numAcqUnits && unit < 2; ++unit) {
        // The position in this array becomes the destination's index, so reordering the entries
        // would change which register an index reaches.
        const uint32_t routes[] = {Map::StartAcqTrigger::AcqUnitx_Offset[unit],
                                   Map::BufferAndBufListTrigger::AcqUnitx_Offset[unit],
                                   Map::StopAcqTrigger::AcqUnitx_Offset[unit], Map::ItemPresence::AcqUnitx_Offset[unit],
                                   Map::StartPG::AcqUnitx_Offset[unit]};
        for (uint32_t i = 0; i < std::size(routes); ++i)
            Add(unit, {.pinType = TriggerPinType::SpecialOut, .index = i, .routeRegister = routes[i]});
    }
    AddCounterGates();
    const bool hasStrobes = (traits.productNumber & kSmartCameraMask) == kSmartCameraFamily ||
                            (traits.productNumber & k17x2Mask) == k17x2Family;
    if (hasStrobes) {
        Add(0, {.pinType = TriggerPinType::SpecialOut,
                .index = ThirdGenSpecialOuts::TriggerDelayCounterGate,
                .routeRegister = Map::TriggerDelayCounterGate});
        Add(0, {.pinType = TriggerPinType::SpecialOut,
                .index = ThirdGenSpecialOuts::LightingStrobe5V,
                .routeRegister = Map::LightingStrobe5V});
        Add(0, {.pinType = TriggerPinType::SpecialOut,
                .index = ThirdGenSpecialOuts::LightingStrobe24V,
                .routeRegister = Map::LightingStrobe24V});
    }
    // Set last, so a constructor that returned early on a failed status does not set it, and the
    // destructor touches the registers only when it is set.
    m_constructed = true;
}

ThirdGenTriggerMapChip::~ThirdGenTriggerMapChip()
{
    if (m_constructed)
        UndriveAll();
}

void ThirdGenTriggerMapChip::Add(uint32_t unit, const Dest& dest)
{
    for (auto& group : m_groups)
        if (group.unit == unit) {
            group.dests.push_back(dest);
            return;
        }
    m_groups.push_back({unit, {dest}});
}

// Keeps the count as reported, not the number of entries added. With 8 reported and 6 routes, 6
// entries are added but 8 is stored, so RefreshCounterGates compares like with like and does not
// rebuild needlessly.
void ThirdGenTriggerMapChip::AddCounterGates()
{
    // The map has six gate registers; further gates the FPGA may report have no route.
    m_numCounterGates = ReadHelper(m_fpga, Fpga::NumUserCountersAndEncoders) & kCounterGateCountMask;
    for (uint32_t i = 0; i < m_numCounterGates && i < Map::CounterGate::Gatex_Offset.size(); ++i)
        Add(kDeviceGroup, {.pinType = TriggerPinType::SpecialOut,
                           .index = ThirdGenSpecialOuts::CounterGate_x[i],
                           .routeRegister = Map::CounterGate::Gatex_Offset[i]});
}

// Rebuilds the gate entries when the FPGA reports another count. With an unchanged count it leaves
// them alone, which preserves their reservations; a rebuild starts them afresh and invalidates
// Dest pointers obtained earlier from Find.
void ThirdGenTriggerMapChip::RefreshCounterGates(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if ((ReadHelper(m_fpga, Fpga::NumUserCountersAndEncoders) & kCounterGateCountMask) == m_numCounterGates)
        return;
    for (auto& group : m_groups)
        if (group.unit == kDeviceGroup)
            std::erase_if(group.dests, [](const Dest& dest) {
                // Both tests are needed, because an index identifies a destination only together
                // with its pin type.
                return dest.pinType == TriggerPinType::SpecialOut &&
                       std::ranges::find(ThirdGenSpecialOuts::CounterGate_x, dest.index) !=
                           std::end(ThirdGenSpecialOuts::CounterGate_x);
            });
    AddCounterGates();
}

// Turns a source into its route code, or kNoSource for an unknown type or a unit other than 0 and
// 1. The unit is checked even for types whose code does not depend on it. The line number itself
// is not checked against a range.
uint32_t ThirdGenTriggerMapChip::GetSource(uint32_t unit, ThirdGenTriggerSourceType::Enum sourceType,
                                           uint32_t sourceLine)
{
    if (sourceType >= std::size(kSourceBases) || unit >= timingStarts.size())
        return kNoSource;
    switch (sourceType) {
    case ThirdGenTriggerSourceType::Timing:
        return sourceLine == kLow || sourceLine == kHigh ? sourceLine : timingStarts[unit] + sourceLine;
    case ThirdGenTriggerSourceType::PatternGenerator: return pgStarts[unit] + sourceLine;
    default: return kSourceBases[sourceType] + sourceLine;
    }
}

ThirdGenTriggerMapChip::Dest* ThirdGenTriggerMapChip::Find(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index)
{
    // Device-wide destinations are searched first, so they are found whichever unit the caller
    // names. The result points into a vector and is valid only until entries are added or erased.
    for (uint32_t key : {kDeviceGroup, unit})
        for (auto& group : m_groups)
            if (group.unit == key)
                for (auto& dest : group.dests)
                    if (dest.pinType == pinType && dest.index == index)
                        return &dest;
    return nullptr;
}

// Common end of ReserveDest and SetDest. An unknown destination or source is refused before any
// register is written, so the entry keeps its state. The register accesses use statuses of their
// own; the caller's status reports only refusals.
uint32_t ThirdGenTriggerMapChip::Program(Dest* dest, uint32_t unit, ThirdGenTriggerSourceType::Enum sourceType,
                                         uint32_t sourceLine, bool invert, bool reservation, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    const uint32_t code = GetSource(unit, sourceType, sourceLine);
    if (dest == nullptr || code == kNoSource) {
        vexa::SetError(status, kErrTriggerLineInUse);
        return 0;
    }
    int32_t own = 0;
    // The route is written before the output is enabled, so the line does not start driving with
    // its previous source.
    Access().Write32(dest->routeRegister, code | (invert ? kInvert : 0), own);
    if (dest->hasOutputEnable) {
        int32_t readStatus = 0, writeStatus = 0;
        m_fpga.Read32(dest->outputEnableRegister, readStatus);
        m_fpga.Write32(dest->outputEnableRegister, dest->enableMask, writeStatus);
    }
    dest->inUse = true;
    // Only a reservation draws a new owner number; SetDest keeps the current one and returns it.
    if (reservation)
        dest->owner = m_nextOwner++;
    return dest->owner;
}

uint32_t ThirdGenTriggerMapChip::ReserveDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index,
                                             ThirdGenTriggerSourceType::Enum sourceType, uint32_t sourceLine,
                                             bool invert, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    Dest* dest = Find(unit, pinType, index);
    if (dest != nullptr && dest->inUse) {
        vexa::SetError(status, kErrTriggerLineInUse);
        return 0;
    }
    return Program(dest, unit, sourceType, sourceLine, invert, true, status);
}

// Changes the route of a destination the caller already holds. An unreserved entry has owner 0
// after release, so passing 0 claims it without a reservation. Success then also returns 0, and
// only the status tells it from a refusal.
uint32_t ThirdGenTriggerMapChip::SetDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index,
                                         ThirdGenTriggerSourceType::Enum sourceType, uint32_t sourceLine, bool invert,
                                         uint32_t owner, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    Dest* dest = Find(unit, pinType, index);
    // A missing destination passes this test and is refused in Program with the same error.
    if (dest != nullptr && dest->owner != owner) {
        vexa::SetError(status, kErrTriggerLineInUse);
        return 0;
    }
    return Program(dest, unit, sourceType, sourceLine, invert, false, status);
}

// Releasing a destination that is unknown or not in use is an error, so a second release of the
// same one fails. The owner is not compared here.
void ThirdGenTriggerMapChip::ClearDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index, int32_t& status,
                                       bool restore)
{
    if (vexa::Failed(status))
        return;
    Dest* dest = Find(unit, pinType, index);
    if (dest == nullptr || !dest->inUse)
        return vexa::SetError(status, kErrTriggerLineInUse);
    ClearDestInternal(*dest, restore);
}

// With restore false only the bookkeeping is reset: the registers keep the route, and a later
// UndriveAll skips the entry because it is no longer in use.
void ThirdGenTriggerMapChip::ClearDestInternal(Dest& dest, bool restore)
{
    if (!dest.inUse)
        return;
    if (restore) {
        int32_t own = 0;
        if (dest.hasOutputEnable) {
            // Reverse order of Program: the driver is switched off and the register read back
            // before the route changes, so the idle code is not driven onto the line. The status
            // is reset between accesses so that a failure in one does not carry into the next.
            m_fpga.Write32(dest.outputEnableRegister, dest.disableMask, own);
            own = 0;
            m_fpga.Read32(dest.outputEnableRegister, own);
            own = 0;
        }
        Access().Write32(dest.routeRegister, dest.idleValue, own);
    }
    dest.owner = 0;
    dest.inUse = false;
}

bool ThirdGenTriggerMapChip::IsDestInUse(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index, int32_t& status)
{
    if (vexa::Failed(status))
        return false;
    Dest* dest = Find(unit, pinType, index);
    if (dest == nullptr) {
        vexa::SetError(status, kErrTriggerLineInUse);
        return false;
    }
    return dest->inUse;
}

// Returns 0 both for an unknown destination and for one without a reservation, so 0 does not prove
// that it exists.
uint32_t ThirdGenTriggerMapChip::GetOwner(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index)
{
    const Dest* dest = Find(unit, pinType, index);
    return dest != nullptr ? dest->owner : 0;
}

// Entries not in use are skipped by ClearDestInternal, so their registers are not written.
void ThirdGenTriggerMapChip::UndriveAll()
{
    for (auto& group : m_groups)
        for (auto& dest : group.dests)
            ClearDestInternal(dest, true);
}

// Includes destinations claimed through SetDest with owner 0, since it goes by the in-use mark and
// not by the owner.
uint32_t ThirdGenTriggerMapChip::CountDestsInUse() const
{
    uint32_t count = 0;
    for (const auto& group : m_groups)
        for (const auto& dest : group.dests)
            count += dest.inUse ? 1 : 0;
    return count;
}
