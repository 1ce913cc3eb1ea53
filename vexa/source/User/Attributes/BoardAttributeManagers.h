// The managers of board attributes: where each board attribute's value comes from and what a write does.
#pragma once

#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/BoardAttributeOwner.h"

#include <array>
#include <cstdint>

namespace AttributeManagers {

/// A manager that answers one field of the board's ConfigurationInfo and takes no writes.
template <typename Field>
struct ConfigurationField
{
    uint32_t Get(BoardAttributeOwner* board, int32_t&) const
    {
        return board == nullptr ? 0 : static_cast<uint32_t>(Field::Of(board->GetConfigurationInfo()));
    }
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

#define VEXA_CONFIGURATION_FIELD(name, field)                                                                          \
    struct name##Field                                                                                                 \
    {                                                                                                                  \
        static auto Of(const ConfigurationInfo& info) { return info.field; }                                           \
    };                                                                                                                 \
    using name = ConfigurationField<name##Field>;

VEXA_CONFIGURATION_FIELD(GetBoardType, boardIdentifier)
VEXA_CONFIGURATION_FIELD(BoardRevision, revision)
VEXA_CONFIGURATION_FIELD(BoardBusType, busType)
VEXA_CONFIGURATION_FIELD(ZavennaCCDType, sensorCode)
#undef VEXA_CONFIGURATION_FIELD

/// A value kept in the copy, taken from the board's ConfigurationInfo when the copy is made; writes store it.
template <typename Field>
struct CopiedField
{
    uint32_t value = 0;

    uint32_t Get(BoardAttributeOwner*, int32_t&) const { return value; }
    void Set(BoardAttributeOwner*, const uint32_t& v, int32_t&) { value = v; }
    void Bind(BoardAttributeOwner* board) { value = board == nullptr ? 0 : Field::Of(board->GetConfigurationInfo()); }
};

struct SerialNumberField
{
    static uint32_t Of(const ConfigurationInfo& info) { return info.serialNumber; }
};
struct MaxClockFrequencyField
{
    static uint32_t Of(const ConfigurationInfo& info) { return info.maxClockFrequency; }
};
using GetSerialNumber = CopiedField<SerialNumberField>;
using GetMaxClockFreq = CopiedField<MaxClockFrequencyField>;

/// The number of acquisition units; the fallback for a board without hardware.
struct NumAcqUnits
{
    uint32_t fallback = 0;

    uint32_t Get(BoardAttributeOwner* board, int32_t& status) const;
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

/// The data width that the board's EEPROM gives, read when the copy is made.
struct ZavennaDataWidth
{
    uint16_t width = 0;

    uint32_t Get(BoardAttributeOwner*, int32_t&) const { return width; }
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner* board);
};

/// One part of the board's PCI location, asked of the kernel when the copy is made.
struct PCILocation
{
    enum Index : uint32_t
    {
        Bus = 0,
        Device = 1,
        Function = 2,
    };
    uint32_t index = 0;
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;

    uint32_t Get(BoardAttributeOwner*, int32_t&) const;
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner* board);
};

/// The two capability words of the board, from its identifier and its boot ROM, worked out on the first read.
struct ZavennaCapabilities
{
    uint32_t index = 0;
    mutable uint8_t cached = 0;
    mutable uint32_t first = 0;
    mutable uint32_t second = 0;

    uint32_t Get(BoardAttributeOwner* board, int32_t& status) const;
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

/// The capabilities of a board with this identifier and these two boot-ROM words.
std::array<uint32_t, 2> ComputeZavennaCapabilities(uint32_t boardType, uint32_t firstWord, uint32_t secondWord);

/// One of the controller's two LEDs: 0 off, 1 on.
struct ZavennaLED
{
    uint32_t ledNumber = 2;

    uint32_t Get(BoardAttributeOwner*, int32_t& status) const;
    void Set(BoardAttributeOwner*, const uint32_t& value, int32_t& status);
    void Bind(BoardAttributeOwner*) {}
};

/// The LED of LED type 0 and 1.
inline constexpr std::array<int32_t, 2> ledTypes = {2, 3};

struct ZavennaTemperature
{
    double Get(BoardAttributeOwner*, int32_t&) const;
    void Set(BoardAttributeOwner*, const double&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

/// The board's interface file name without its extension.
struct InterfaceName
{
    KPString Get(BoardAttributeOwner* board, int32_t& status) const;
    void Set(BoardAttributeOwner*, const KPString&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

struct GetTriggerState
{
    TriggerPinType::Enum pinType = TriggerPinType::ExternalTrigger;

    uint32_t Get(BoardAttributeOwner* board, int32_t& status) const
    {
        return board == nullptr ? 0 : board->GetTriggerState(pinType, status);
    }
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

struct NumIOPins
{
    TriggerPinType::Enum pinType = TriggerPinType::ExternalTrigger;

    uint32_t Get(BoardAttributeOwner* board, int32_t&) const
    {
        return board == nullptr ? 0 : board->GetNumIOPins(pinType);
    }
    void Set(BoardAttributeOwner*, const uint32_t&, int32_t&) {}
    void Bind(BoardAttributeOwner*) {}
};

/// Another u32 attribute of the same board, optionally as its logical negation.
struct BoardRedirect
{
    uint32_t targetId = 0;
    uint8_t invert = 0;

    uint32_t Get(BoardAttributeOwner* board, int32_t& status) const;
    void Set(BoardAttributeOwner* board, const uint32_t& value, int32_t& status);
    void Bind(BoardAttributeOwner*) {}
};

/// A kept value that takes any write.
struct SimpleBoardValue
{
    uint32_t value = 0;

    uint32_t Get(BoardAttributeOwner*, int32_t&) const { return value; }
    void Set(BoardAttributeOwner*, const uint32_t& v, int32_t&) { value = v; }
    void Bind(BoardAttributeOwner*) {}
};

/// The catch-all of a value type: refuses every read and write with 0xBFF60056.
template <typename T>
struct BoardInvalidAttribute
{
    T Get(BoardAttributeOwner*, int32_t& status) const
    {
        vexa::SetError(status, kErrAttributeNotSupported);
        return ZeroValue<T>();
    }
    void Set(BoardAttributeOwner*, const T&, int32_t& status) { vexa::SetError(status, kErrAttributeNotSupported); }
    void Bind(BoardAttributeOwner*) {}
};

} // namespace AttributeManagers
