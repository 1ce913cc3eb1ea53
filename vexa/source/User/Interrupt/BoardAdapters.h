// The boards and acquisition units of the driver seen through the faces that the buffers, the interrupt handler and
// the stop requests use, and the parts that these give the boards (their interrupt handler, stop requests, buffers
// and buffer lists, camera lists and serial connections).
#pragma once

#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class VEXABoard;
class VEXAAcqUnit;

class AcqUnitServicesOf;

/// A board as BoardServices. Its unit faces are made once per unit number and follow the unit open under it.
class BoardServicesOf final : public BoardServices
{
public:
    explicit BoardServicesOf(VEXABoard& board);
    ~BoardServicesOf();
    BoardServicesOf(const BoardServicesOf&) = delete;
    BoardServicesOf& operator=(const BoardServicesOf&) = delete;

    BoardAccess& GetBoardAccess() override;
    uint32_t GetNumAcqUnits() const override;
    AcqUnitServices* FindAcqUnitServices(uint32_t unitNumber) override;
    uint32_t GetTriggerState(TriggerPinType::Enum pinType, int32_t& status) override;
    void EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override;
    void ReleaseTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override;
    bool CanAddressAbove4GB() const override;

private:
    VEXABoard& m_board;
    std::vector<std::unique_ptr<AcqUnitServicesOf>> m_units;
};

/// An acquisition unit as AcqUnitServices.
class AcqUnitServicesOf final : public AcqUnitServices
{
public:
    /// `board` is the unit's board face; null makes one of the unit's own.
    explicit AcqUnitServicesOf(VEXAAcqUnit& unit, BoardServicesOf* board = nullptr);
    ~AcqUnitServicesOf();
    AcqUnitServicesOf(const AcqUnitServicesOf&) = delete;
    AcqUnitServicesOf& operator=(const AcqUnitServicesOf&) = delete;

    void Rebind(VEXAAcqUnit& unit) { m_unit = &unit; }

    uint32_t GetExecutionState() const override;
    void ChangeExecutionState(uint32_t state, int32_t& status) override;
    AttributeMap& GetAttributeMap() override;
    uint32_t GetUnitNumber() const override;
    uint32_t GetInterfaceId() const override;
    BoardServices& GetBoardServices() override;
    void EnableAICChangedInterrupt(BufferNumber target, int32_t& status) override;
    void ReleaseAICChangedInterrupt(int32_t& status) override;
    void EnableTICChangedInterrupt(BufferNumber target, int32_t& status) override;
    void ReleaseTICChangedInterrupt(int32_t& status) override;
    void EnableFrameStartInterrupt(int32_t& status) override;
    void ReleaseFrameStartInterrupt(int32_t& status) override;
    BufferNumber GetLastAcquiredBufferNum(int32_t& status) override;
    BufferNumber GetLastTransferredBufferNum(int32_t& status) override;
    void SetAcquisitionError(int32_t error) override;
    void QueueStopWait(uint32_t timeoutMs, int32_t& status) override;
    void QueueStopTriggerWait(uint32_t timeoutMs, int32_t& status) override;
    void WaitForBuffer(BufferNumber& number, uint32_t timeoutMsPerBuffer, bool mustExist, int32_t& status) override;
    void StopOnTrigger() override;
    uint32_t GetVHAHeight(uint32_t elementIndex, int32_t& status) override;
    /// Kept by the buffer manager under the unit's interface id until the unit's buffers are freed.
    SessionBuffer& GetSessionBuffer(SessionBufferMode::Enum mode) override;

private:
    VEXAAcqUnit* m_unit;
    BoardServicesOf* m_board;
    std::unique_ptr<BoardServicesOf> m_ownBoard;
};

/// The session buffer of a unit of the driver (AllocateSessionBuffer).
void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, VEXAAcqUnit& unit, int32_t& status);

/// Gives the boards their default attribute table, interrupt handlers, stop requests, buffers, empty buffer list,
/// camera lists, serial connections, triggers, drives, pulses, encoders and tap geometry, and the buffer code the
/// registry's lookup of units. Called once at module start, before the first board is opened.
void InstallBoardParts();
