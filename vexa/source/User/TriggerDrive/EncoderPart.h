// The board's encoder manager as the board keeps it.
#pragma once

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/TriggerDrive/DriverHosts.h"

class EncoderPart final : private HeldBoardHost, public BoardEncoderManager
{
public:
    EncoderPart(std::shared_ptr<DriverBoardHost> host, VEXADeviceHandle handle, int32_t& status)
        : HeldBoardHost(std::move(host)), m_manager(m_host.get(), handle, status)
    {}

    /// Takes the counter; with none, or with an error held, the caller keeps it.
    void SetCounter(EncoderCounter* counter, int32_t& status) override;
    void SetScaler(uint32_t unit, EncoderScaler* scaler, int32_t& status) override;
    void DestroyScaler(uint32_t unit) override;

    EncoderManager& Manager() { return m_manager; }

private:
    EncoderManager m_manager;
};
