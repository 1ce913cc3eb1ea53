// The interrupt unit of a device: it owns the device's user-mode interrupt collector and lets several clients share
// one hardware interrupt source, switching it on for the first user and off for the last.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/Kernel/Units/FunctionalUnit.h"
#include "vexa/source/Kernel/Units/Interrupt/UserModeInterrupt.h"

#include <atomic>
#include <cstdint>

class VEXADevice;

class InterruptUnit : public GlobalFunctionalUnit
{
public:
    static constexpr uint32_t kUnitCode = 0;
    /// A device has at most this many acquisition units.
    static constexpr uint32_t kMaxAcqUnits = 2;
    static constexpr uint32_t kPinTypes = 7;

    ~InterruptUnit() override;
    InterruptUnit(const InterruptUnit&) = delete;
    InterruptUnit& operator=(const InterruptUnit&) = delete;

    uint32_t GetUnitCode() const override { return kUnitCode; }

    // The sources, switched by the counting below. The value reaches the enables unchanged and is not used.
    virtual void EnableTrigChanged(TriggerPinType::Enum type, uint32_t line, uint32_t value, int32_t& status) = 0;
    virtual void DisableTrigChanged(TriggerPinType::Enum type, uint32_t line, int32_t& status) = 0;
    virtual void EnableFrameStart(uint32_t unit, uint32_t value, int32_t& status) = 0;
    virtual void DisableFrameStart(uint32_t unit, int32_t& status) = 0;
    virtual void EnableAICChanged(uint32_t unit, uint32_t value, int32_t& status) = 0;
    virtual void DisableAICChanged(uint32_t unit, int32_t& status) = 0;
    virtual void EnableTICChanged(uint32_t unit, uint32_t value, int32_t& status) = 0;
    virtual void DisableTICChanged(uint32_t unit, int32_t& status) = 0;
    virtual void ShutThemDownInternal(int32_t& status) = 0;
    virtual void StartThemUpInternal(int32_t& status) = 0;

    using EnableMember = void (InterruptUnit::*)(uint32_t unit, uint32_t value, int32_t& status);
    using DisableMember = void (InterruptUnit::*)(uint32_t unit, int32_t& status);

    /// Counts one more user and enables the source for the first; a failing enable is taken back. The count after
    /// the call; unchanged when the status holds an error.
    uint32_t EnableIfFirstUser(uint32_t unit, uint32_t& count, EnableMember enable, uint32_t value, int32_t& status);
    /// Counts one user less and disables the source for the last; runs whatever the status holds.
    uint32_t ReleaseIfLastUser(uint32_t unit, uint32_t& count, DisableMember disable, int32_t& status);

    /// 1 while the interrupt stays armed for the target buffer, 0 when the count has already reached it.
    uint32_t EnableTICChangedInterrupt(uint32_t unit, BufferNumber target, uint32_t value, int32_t& status);
    uint32_t EnableAICChangedInterrupt(uint32_t unit, BufferNumber target, uint32_t value, int32_t& status);
    void ReleaseTICChangedInterrupt(uint32_t unit, int32_t& status);
    void ReleaseAICChangedInterrupt(uint32_t unit, int32_t& status);
    uint32_t EnableFrameStartInterrupt(uint32_t unit, uint32_t value, int32_t& status);
    uint32_t ReleaseFrameStartInterrupt(uint32_t unit, int32_t& status);
    /// One count per pin type and line, shared by all users; the count after the call.
    uint32_t EnableTrigChangedInterruptShared(TriggerPinType::Enum type, uint32_t line, uint32_t value,
                                              int32_t& status);
    uint32_t ReleaseTrigChangedInterruptShared(TriggerPinType::Enum type, uint32_t line, int32_t& status);

    /// The device's first claim starts the sources, its last release stops them.
    void StartThemUp(int32_t& status);
    void ShutThemDown(int32_t& status);
    /// Undoes every use at once, whatever the counts are; runs whatever the status holds.
    void ReleaseAllInterrupts(int32_t& status);

    /// The collector is part of the unit, so every unit has one.
    UserModeInterrupt& GetUserModeInterrupt() { return m_collector; }

    /// The number of lines of a pin type that have a trigger-change count.
    uint32_t TrigCountElems(TriggerPinType::Enum type) const;

    uint32_t GetStartCount() const { return m_startCount.load(); }

protected:
    InterruptUnit(VEXADevice* device, int32_t& status);
    VEXADevice* Device() const { return m_device; }

private:
    using CountGetter = BufferNumber (*)(VEXADevice* device, uint32_t unit, int32_t& status);
    uint32_t EnableCountChangedInterrupt(uint32_t unit, uint32_t& count, EnableMember enable, DisableMember disable,
                                         CountGetter current, BufferNumber target, uint32_t value, int32_t& status);
    /// The count of (type, line), or null outside the arrays.
    uint32_t* TrigCount(TriggerPinType::Enum type, uint32_t line);
    void FreeTrigCounts();

    VEXADevice* m_device;
    std::atomic<uint32_t> m_startCount{0};
    uint32_t m_aicCounts[kMaxAcqUnits] = {};
    uint32_t m_ticCounts[kMaxAcqUnits] = {};
    uint32_t m_frameStartCounts[kMaxAcqUnits] = {};
    uint32_t* m_trigCounts[kPinTypes] = {};
    UserModeInterrupt m_collector;
};
