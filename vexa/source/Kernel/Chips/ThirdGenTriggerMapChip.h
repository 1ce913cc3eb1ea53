// The routing matrix of the third-generation FPGA: which source drives each destination, and who owns it.
#pragma once

#include "vexa/source/Kernel/Chips/ChipReaderWriter.h"

#include <cstdint>
#include <vector>

#include "vexa/source/Kernel/Chips/DeviceTraits.h"

namespace ThirdGenSpecialOuts {
/// Special outputs (pin type 5) of the trigger map.
enum Enum : uint32_t
{
    StartAcq = 0,
    BufferAndBufList = 1,
    StopAcq = 2,
    ItemPresence = 3,
    StartPG = 4,
    CounterGate_0 = 5,
    TriggerDelayCounterGate = 11,
    LightingStrobe5V = 12,
    LightingStrobe24V = 13,
    /// Names no special output; the map never holds it.
    None = 14,
};
/// The gates of user counters 0 to 5.
inline constexpr uint32_t CounterGate_x[] = {5, 6, 7, 8, 9, 10};
static_assert(CounterGate_x[0] == CounterGate_0);
} // namespace ThirdGenSpecialOuts

class ThirdGenTriggerMapChip final : public ThirdGenTriggerMap, public ChipStorage
{
public:
    static constexpr ChipCode chipCode = ChipCode::ThirdGenTriggerMap;
    /// The unit key of the destinations that belong to the whole device.
    static constexpr uint32_t kDeviceGroup = 0xFFFFFFFF;

    struct Dest
    {
        TriggerPinType::Enum pinType = TriggerPinType::ExternalTrigger;
        uint32_t index = 0;
        bool inUse = false;
        uint32_t routeRegister = 0;
        bool hasOutputEnable = false;
        uint32_t outputEnableRegister = 0;
        uint32_t enableMask = 0;
        uint32_t disableMask = 0;
        uint32_t idleValue = 0;
        uint32_t owner = 0;
    };

    /// `fpga` switches the output drivers; it is the device's and outlives the map.
    ThirdGenTriggerMapChip(const DeviceTraits& traits, iBus& bus, ChipReaderWriter& fpga, int32_t& status);
    ~ThirdGenTriggerMapChip() override;

    ChipCode GetChipCode() const override { return chipCode; }
    RegisterReaderWriter& GetReaderWriter() override { return Access(); }

    uint32_t ReserveDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index,
                         ThirdGenTriggerSourceType::Enum sourceType, uint32_t sourceLine, bool invert,
                         int32_t& status) override;
    uint32_t SetDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index,
                     ThirdGenTriggerSourceType::Enum sourceType, uint32_t sourceLine, bool invert, uint32_t owner,
                     int32_t& status) override;
    void ClearDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index, int32_t& status, bool restore) override;
    bool IsDestInUse(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index, int32_t& status);
    /// The owner token of a destination; 0 when it is free or not on the board.
    uint32_t GetOwner(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index);
    void UndriveAll();
    uint32_t CountDestsInUse() const;
    void RefreshCounterGates(int32_t& status);

    /// The route code of a source; kNoSource for a source type that has none.
    static uint32_t GetSource(uint32_t unit, ThirdGenTriggerSourceType::Enum sourceType, uint32_t sourceLine);
    static constexpr uint32_t kNoSource = 0xFFFFFFFF;

private:
    struct DestGroup
    {
        uint32_t unit;
        std::vector<Dest> dests;
    };

    Dest* Find(uint32_t unit, TriggerPinType::Enum pinType, uint32_t index);
    uint32_t Program(Dest* dest, uint32_t unit, ThirdGenTriggerSourceType::Enum sourceType, uint32_t sourceLine,
                     bool invert, bool reservation, int32_t& status);
    void ClearDestInternal(Dest& dest, bool restore);
    void Add(uint32_t unit, const Dest& dest);
    void AddCounterGates();

    ChipReaderWriter& m_fpga;
    std::vector<DestGroup> m_groups;
    uint32_t m_nextOwner = 1;
    bool m_constructed = false;
    uint32_t m_numCounterGates = 0;
};
