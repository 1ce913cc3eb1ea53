/*
 * Lists the board attribute ids and pairs each with a prototype or null. A prototype is a
 * BoardAttribute wrapped round a manager, with no board of its own; Duplicate copies it, attaches
 * the board and lets the manager's Bind fetch what it keeps. The values given to the managers here
 * are thus the starting state of every such copy. The table object is shared by the function that
 * hands the rows out and the one that releases them.
 */
#include "vexa/source/User/Attributes/DefaultBoardAttributeTable.h"

#include "vexa/source/User/Attributes/BoardAttribute.h"
#include "vexa/source/User/Attributes/BoardAttributeManagers.h"
#include "vexa/source/User/Attributes/PrototypeTable.h"

#include <array>

namespace {

using namespace AttributeManagers;

constexpr bool kSettable = true;
constexpr bool kReadOnly = false;
// Every prototype here is readable by its flag, so a refused read comes from the manager.
constexpr bool kGettable = true;

// T is named by the caller because it cannot be deduced from the manager, and it must be the type
// of the manager's Get and Set. Left at kReadOnly, a write ends with kErrAttributeNotWritable and
// never reaches the manager's Set.
template <typename T, typename Manager>
Attribute* Make(const Manager& manager, bool settable = kReadOnly)
{
    return BoardAttribute<T, Manager>::Create(manager, settable, kGettable);
}

// A constant in effect: SimpleBoardValue would store a write, but the read-only flag stops it
// first.
Attribute* U32(uint32_t value)
{
    return Make<uint32_t>(SimpleBoardValue{value});
}

template <typename T>
Attribute* Invalid()
{
    // Settable so that a write reaches the manager and reports kErrAttributeNotSupported, as a
    // read does, instead of kErrAttributeNotWritable.
    return Make<T>(BoardInvalidAttribute<T>{}, kSettable);
}

// Has to match the rows in BuildTable: one row too many does not compile, while one too few leaves
// a default-filled entry at the end.
constexpr size_t kRows = 61;

PrototypeTable<kRows> table;

std::array<DefaultAttributeEntry, kRows> BuildTable()
{
    constexpr Attribute* none = nullptr;
    // Numbers in the braces seed the manager: width 8 stands if the EEPROM read fails, 1 is the
    // unit count without hardware, and 0 or 1 selects the capability word. Besides the catch-alls,
    // only the two LEDs and kAttrRelinquishWithoutClear take writes.
    return {{
        {kAttrBoardType, Make<uint32_t>(GetBoardType{})},
        {kAttrInterfaceTypeMask, U32(0xFF0F)},
        {kAttrBoardDataWidthAlias, Make<uint32_t>(BoardRedirect{kAttrDataWidth, 0})},
        {kAttrDataWidth, Make<uint32_t>(ZavennaDataWidth{8})},
        {kAttrBoardReserved054F, U32(3)},
        {kAttrBoardReserved0003, U32(0)},
        {kAttrBoardMaxWidth, U32(640)},
        {kAttrBoardMaxHeight, U32(480)},
        {kAttrSerialNumber, Make<uint32_t>(GetSerialNumber{})},
        {kAttrNumExternalTriggerLines, Make<uint32_t>(NumIOPins{TriggerPinType::ExternalTrigger})},
        {kAttrNumQlnkLines, Make<uint32_t>(NumIOPins{TriggerPinType::Qlnk})},
        {kAttrNumIsoInputs, Make<uint32_t>(NumIOPins{TriggerPinType::IsoInput})},
        {kAttrNumIsoOutputs, Make<uint32_t>(NumIOPins{TriggerPinType::IsoOutput})},
        {kAttrUnused0014, none},
        {kAttrInvalidU32, Invalid<uint32_t>()},
        {kAttrInvalidU64, Invalid<u64>()},
        {kAttrInvalidDouble, Invalid<double>()},
        {kAttrInvalidRect, Invalid<Rect>()},
        {kAttrInvalidString, Invalid<KPString>()},
        {kAttrInvalidVector64, Invalid<AttrVector64>()},
        {kAttrInvalidVector32, Invalid<AttrVector32>()},
        {kAttrUnused00D6, none},
        {kAttrUnused00D7, none},
        {kAttrUnused0469, none},
        {kAttrUnused046A, none},
        {kAttrIsoInputState, Make<uint32_t>(GetTriggerState{TriggerPinType::IsoInput})},
        {kAttrIsoOutputState, Make<uint32_t>(GetTriggerState{TriggerPinType::IsoOutput})},
        {kAttrTrigger0Level, none},
        {kAttrTrigger1Level, none},
        {kAttrTrigger2Level, none},
        {kAttrTrigger3Level, none},
        {kAttrOldStyleCameraFiles, U32(0)},
        {kAttrInterfaceTypeBits, U32(0x20000)},
        {kAttrUnused04ED, none},
        {kAttrUnused04EE, none},
        {kAttrInterfaceName, Make<KPString>(InterfaceName{})},
        {kAttrBoardRevision, Make<uint32_t>(BoardRevision{})},
        {kAttrBoardBusType, Make<uint32_t>(BoardBusType{})},
        {kAttrBoardReserved03FD, U32(0)},
        {kAttrUnused03F4, none},
        {kAttrAcquisitionBitstream, none},
        {kAttrAcquisitionBitstreamCompressed, none},
        {kAttrUnused01AB, none},
        {kAttrUnused01AC, none},
        {kAttrUnused052E, none},
        {kAttrUnused052F, none},
        {kAttrMaxClockFrequency, Make<uint32_t>(GetMaxClockFreq{})},
        {kAttrInternalClockFrequency, none},
        {kAttrUnused052B, none},
        {kAttrUnused052C, none},
        {kAttrNumAcqUnits, Make<uint32_t>(NumAcqUnits{1})},
        {kAttrPciBus, Make<uint32_t>(PCILocation{PCILocation::Bus})},
        {kAttrPciDevice, Make<uint32_t>(PCILocation{PCILocation::Device})},
        {kAttrPciFunction, Make<uint32_t>(PCILocation{PCILocation::Function})},
        {kAttrTemperature, Make<double>(ZavennaTemperature{})},
        {kAttrLed2, Make<uint32_t>(ZavennaLED{static_cast<uint32_t>(ledTypes[0])}, kSettable)},
        {kAttrLed3, Make<uint32_t>(ZavennaLED{static_cast<uint32_t>(ledTypes[1])}, kSettable)},
        {kAttrLightingCapabilities, Make<uint32_t>(ZavennaCapabilities{0})},
        {kAttrBoardCapabilities, Make<uint32_t>(ZavennaCapabilities{1})},
        {kAttrSensorCode, Make<uint32_t>(ZavennaCCDType{})},
        {kAttrRelinquishWithoutClear, Make<uint32_t>(SimpleBoardValue{0}, kSettable)},
    }};
}

} // namespace

DefaultAttributeTable DefaultBoardAttributeTable()
{
    // Passes the function, not its result, so that the table decides when the prototypes are
    // created.
    return table.Get(&BuildTable);
}

void ReleaseDefaultBoardAttributeTable()
{
    table.Release();
}

void GetFilteredKeysZavenna(DefaultAttributeTable unitTable, std::set<uint32_t>& keys, int32_t& status)
{
    // Fetching the board table here builds it if nothing has yet. The keys form a set, so an id
    // found in both tables appears once.
    GetFilteredKeys({DefaultBoardAttributeTable(), unitTable}, keys, status);
}
