// The acquisition unit of the third-generation boards: capabilities read from the device, the transfer-count block
// that the hardware writes, the encoder scaler, the frame-start interrupt and a stop that lets the buffer in flight
// finish.
#pragma once

#include "vexa/source/User/Board/VEXAAcqUnit.h"

class VEXABoardThirdGen;

/// A source of the acquisition state machine's gate: its kind, then its number.
struct GateSource
{
    uint32_t kind = 0;
    uint32_t number = 0;
};

class VEXAAcqUnitThirdGen : public VEXAAcqUnit
{
public:
    /// The capability bytes that stand when no device answers.
    static constexpr int kDefaultCapabilities[3] = {0, 1, 12};
    /// How long Stop waits for the buffer in flight.
    static constexpr uint32_t kStopWaitMs = 10;

    VEXAAcqUnitThirdGen(VEXABoardThirdGen* board, VEXADeviceHandle handle, uint32_t number, int32_t& status);
    ~VEXAAcqUnitThirdGen() override;

    virtual GateSource GetASMGateSource(int32_t& status) const = 0;
    virtual bool SupportsSimultaneousBufferAndBufListTrigger() const { return false; }

    BufferNumber GetLastAcquiredBufferNum(int32_t& status) override;
    BufferNumber GetLastTransferredBufferNum(int32_t& status) override;
    void EnableFrameStartInterrupt(int32_t& status) override;
    void ReleaseFrameStartInterrupt(int32_t& status) override;
    void Preinitialize(int32_t& status) override;
    void Validate(int32_t& status) override;
    void Stop(int32_t& status) override;
    void Unpreinitialize(int32_t& status) override;
    ROI* CreateROI(int32_t& status) override;
    AcquisitionTrigger* CreatePrototypeAcquisitionTrigger() override;
    void GetAcquisitionData(AcquisitionData& data, int32_t& status) override;
    void GetConfigurationData(ConfigurationData& data, int32_t& status) override;

    const ThirdGenCapabilities* GetThirdGenCapabilities() const override { return &m_capabilities; }
    const PhysMemBlock& GetTransferCountBlock() const { return m_countBlock; }

private:
    ThirdGenCapabilities m_capabilities;
    PhysMemBlock m_countBlock;
    bool m_encoderScalerInstalled = false;
};
