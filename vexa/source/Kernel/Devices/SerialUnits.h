// The serial port of an acquisition unit, shared by tokens; and the unit of a board that has no serial link.
#pragma once

#include "vexa/source/Kernel/GrowableArray.h"
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/Units/FunctionalUnit.h"

#include "platform/ksl/Sync.h"

class SerialUnitBase : public SerialUnit, public AcqUnitFunctionalUnit
{
public:
    static constexpr uint32_t kUnitCode = 0;

    /// kErrOutOfMemory when the token list gets no storage; every token request then fails the same way.
    SerialUnitBase(uint32_t acqUnit, int32_t& status);
    uint32_t GetUnitCode() const override { return kUnitCode; }
    /// Relinquishes the calling process's tokens.
    void NotifyOfDyingProcess(int32_t& status) override;

    /// The next token number, or 0 when the port cannot be had; a number taken by a failed request is not reused.
    uint32_t GetToken(const SerialConfigStruct& configuration, int32_t& status) override;
    void RelinquishToken(uint32_t token, int32_t& status) override;
    void LockPort(uint32_t token, const SerialConfigStruct& configuration, iSync::tKernelToken first,
                  iSync::tKernelToken second, iSync::tKernelToken third, int32_t& status) override;
    void UnlockPort(uint32_t token, int32_t& status) override;

    uint32_t GetLockCount() const { return m_lockCount; }
    uint32_t GetTokenCount() const { return static_cast<uint32_t>(m_tokens.size()); }

protected:
    virtual void Initialize(const SerialConfigStruct& configuration, int32_t& status) = 0;
    virtual void Uninitialize(int32_t& status) = 0;
    virtual void InstallStatusSignals(iSync::tKernelToken first, iSync::tKernelToken second, iSync::tKernelToken third,
                                      int32_t& status) = 0;
    virtual void UninstallStatusSignals(int32_t& status) = 0;
    virtual void EnableInterrupts(int32_t& status) = 0;
    virtual void ReleaseInterrupts(int32_t& status) = 0;

private:
    struct TokenEntry
    {
        uint32_t token;
        uint32_t process;
    };

    tSyncAtomicU32 m_nextToken{0};
    /// In order of issue.
    Kernel::GrowableArray<TokenEntry> m_tokens;
    uint32_t m_lockCount = 0;
    uint32_t m_lockToken = 0;
    uint32_t m_lockOwner = 0;
};

/// A unit without a serial link: every port operation is refused with kErrNoSerialPort.
class NoSerialUnit final : public SerialUnitBase
{
public:
    using SerialUnitBase::SerialUnitBase;

    uint32_t Read(char* buffer, uint32_t count, int32_t& status) override;
    uint32_t Write(const char* text, uint32_t count, int32_t& status) override;
    void FlushReadBuffer(int32_t& status) override;
    void FlushWriteBuffer(int32_t& status) override;
    uint32_t GetNumBytesReceived(int32_t& status) override;
    void PrimaryISR() override {}
    void SecondaryISR() override {}

protected:
    void Initialize(const SerialConfigStruct& configuration, int32_t& status) override;
    void Uninitialize(int32_t& status) override;
    void InstallStatusSignals(iSync::tKernelToken first, iSync::tKernelToken second, iSync::tKernelToken third,
                              int32_t& status) override;
    void UninstallStatusSignals(int32_t& status) override;
    void EnableInterrupts(int32_t& status) override;
    void ReleaseInterrupts(int32_t& status) override;
};
