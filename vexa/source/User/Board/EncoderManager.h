// The encoder of a board: one position counter shared by the board's acquisition units and one scaler per unit. The
// manager keeps which units use the encoder, configures the counter exactly while at least one does, caches the
// settings and applies a change to the hardware only while the encoder is in use.
#pragma once

#include "vexa/source/User/Attributes/Policies/EncoderManagerInterface.h"
#include "vexa/source/User/Board/EncoderCounter.h"
#include "vexa/source/User/Buffer/SyncLock.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include <cstdint>

class EncoderManager final : public EncoderManagerInterface
{
public:
    /// Slots for acquisition units 0 and 1.
    static constexpr uint32_t kMaxUnits = 2;

    EncoderManager(TriggerBoardHost* board, VEXADeviceHandle device, int32_t& status);
    ~EncoderManager();
    EncoderManager(const EncoderManager&) = delete;
    EncoderManager& operator=(const EncoderManager&) = delete;

    /// Takes the object; with none, or with an error held, deletes it and reports 0xBFF60003 (an error held stays).
    void SetCounter(EncoderCounter* counter, int32_t& status);
    void SetScaler(EncoderScaler* scaler, int32_t& status);
    /// Disables the unit when it uses the encoder and deletes its scaler.
    void DestroyScaler(uint32_t unit, int32_t& status);
    void DestroyCounter();

    /// A counter, the unit's scaler and the board's encoder phase pins are all present.
    bool IsEncoderAvailable(uint32_t unit) const;
    void Reserve(uint32_t unit, int32_t& status);
    /// Runs whatever the status holds.
    void Unreserve(uint32_t unit, int32_t& status);
    bool GetEnable(uint32_t unit, int32_t& status);
    void ResetPosition(uint32_t unit, int32_t& status);

    void SetPhaseAPolarity(uint32_t unit, Polarity::Enum polarity, int32_t& status);
    void SetPhaseBPolarity(uint32_t unit, Polarity::Enum polarity, int32_t& status);
    void SetFilter(uint32_t unit, bool filter, int32_t& status);
    void SetCountingMode(uint32_t unit, IMG_ENCODER_COUNTING_MODE mode, int32_t& status);
    Polarity::Enum GetPhaseAPolarity(uint32_t unit, int32_t& status);
    Polarity::Enum GetPhaseBPolarity(uint32_t unit, int32_t& status);
    bool GetFilter(uint32_t unit, int32_t& status);
    IMG_ENCODER_COUNTING_MODE GetCountingMode(uint32_t unit, int32_t& status);
    void SetDivideFactor(uint32_t unit, uint32_t factor, int32_t& status);
    uint32_t GetDivideFactor(uint32_t unit, int32_t& status);
    u64 GetPosition(uint32_t unit, int32_t& status);

    VEXADeviceHandle GetDevice() const { return m_device; }
    TriggerBoardHost* GetBoard() const { return m_board; }

private:
    bool AnyEnabled() const;
    EncoderScaler* ScalerOf(uint32_t unit) const { return unit < kMaxUnits ? m_scalers[unit] : nullptr; }
    /// One shared counter setting: checked, sent while the encoder is in use, then cached.
    template <typename T>
    void SetCounterSetting(uint32_t unit, T value, bool (EncoderCounter::*valid)(T) const, int32_t refusal,
                           T EncoderCounter::*field, void (EncoderCounter::*update)(T, int32_t&), int32_t& status);
    template <typename T>
    T GetCounterSetting(uint32_t unit, T EncoderCounter::*field, T unavailable, int32_t& status);

    TriggerBoardHost* m_board;
    VEXADeviceHandle m_device;
    PlatformLock m_lock;
    EncoderCounter* m_counter = nullptr;
    EncoderScaler* m_scalers[kMaxUnits] = {};
    bool m_enabled[kMaxUnits] = {};
};
