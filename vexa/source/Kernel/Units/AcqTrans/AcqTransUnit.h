// The transfer unit of one acquisition unit: the kernel-side owner of the memory the acquisition fills. It locks the
// caller's image buffers for the hardware and drives the transfer through the configure, run and stop ladder.
#pragma once

#include "vexa/source/Kernel/GrowableArray.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/Kernel/PhysMemBlockReference.h"
#include "vexa/source/Kernel/Units/FunctionalUnit.h"

#include <cstdint>

class AcqTransUnit : public AcqUnitFunctionalUnit
{
public:
    static constexpr uint32_t kUnitCode = 1;

    explicit AcqTransUnit(uint32_t acqUnit);
    ~AcqTransUnit() override;
    AcqTransUnit(const AcqTransUnit&) = delete;
    AcqTransUnit& operator=(const AcqTransUnit&) = delete;

    uint32_t GetUnitCode() const override { return kUnitCode; }

    /// 1 when the acquisition engine's stop is its own primary stop; the units of this driver answer 2.
    virtual uint32_t GetAcquisitionMode() = 0;
    virtual uint32_t GetVHAHeight(uint32_t value, int32_t& status) = 0;
    virtual void ExtractBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index, OverwriteMode::Enum mode,
                               int32_t& status) = 0;
    virtual void ReleaseBuffer(BufferNumber buffer, int32_t& status) = 0;
    virtual BufferNumber GetLastTransferredBufferNum(int32_t& status) = 0;
    virtual BufferNumber GetLastAcquiredBufferNum(int32_t& status) = 0;
    virtual uint32_t GetLastTransferredActiveBufferIndex(int32_t& status) = 0;
    virtual uint32_t GetLastAcquiredActiveBufferIndex(int32_t& status) = 0;
    virtual void ProtectOnboardBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index,
                                      OverwriteMode::Enum mode, int32_t& status) = 0;
    virtual void TransferOnboardBuffer(BufferNumber buffer, int32_t& status) = 0;
    virtual void UnprotectOnboardBuffer(BufferNumber buffer, int32_t& status) = 0;
    virtual uint32_t GetAcquisitionStopCount(int32_t& status) = 0;
    virtual uint32_t GetLostFrames(BufferNumber* numbers, uint32_t maxCount, int32_t& status) = 0;
    virtual void RedirectTransfer(uint32_t target, tMemBlockReferenceExPartitioned& buffer, int32_t& status) = 0;

    // The ladder. The base steps do nothing, except that ConfigureBoard fails with kErrNoBuffersLocked while no
    // buffer is locked; derived classes call them first.
    virtual void ConfigureBoard(ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                                int32_t& status);
    virtual void ConfigureAcquisition(int32_t& status);
    virtual void Run(int32_t& status);
    /// Runs whatever the status holds.
    virtual void Stop(int32_t& status);
    virtual void ResetAcquisition(int32_t& status);
    /// Runs whatever the status holds.
    virtual void UnconfigureBoard(int32_t& status);

    /// Locks the receiving buffers that the ImageSpec names; position i of the locked list is active buffer index i.
    /// kErrBuffersAlreadyLocked while buffers are locked; a failure unlocks what this call locked.
    void LockImageBuffers(ImageSpec& spec, int32_t& status);
    /// Unlocks and forgets every locked buffer; runs whatever the status holds.
    void UnlockImageBuffers(int32_t& status);

    /// N, the number of buffers the hardware writes.
    uint32_t GetLockedCount() const { return static_cast<uint32_t>(m_locked.size()); }

protected:
    const tMemBlockReferenceExPartitioned& GetLocked(uint32_t index) const { return m_locked[index]; }

private:
    void LockOne(void* address, uint32_t size, const ImageSpec& spec, int32_t& status);

    Kernel::GrowableArray<tMemBlockReferenceExPartitioned> m_locked;
};
