// The transfer unit of third-generation hardware: the acquisition ring of the FPGA's per-unit transfer registers,
// extraction and release of one buffer at a time, the lost-frame ring, and the count block from which every answer
// about transferred buffers comes.
#pragma once

#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnit.h"

#include "platform/ksl/Sync.h"

#include <atomic>
#include <cstdint>

class VEXADevice;
class ThirdGenFPGA;
class RegisterReaderWriter;
class InterruptUnitThirdGen;

class AcqTransUnitThirdGen : public AcqTransUnit
{
public:
    static constexpr uint32_t kLostFrameRingSize = 128;

    AcqTransUnitThirdGen(VEXADevice* device, uint32_t acqUnit, int32_t& status);
    ~AcqTransUnitThirdGen() override;

    /// The acquisition mode of the transfer units of this driver: their engine stops are never the primary one.
    static constexpr uint32_t kAcquisitionMode = 2;

    uint32_t GetAcquisitionMode() override { return kAcquisitionMode; }
    void ExtractBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index, OverwriteMode::Enum mode,
                       int32_t& status) override;
    void ReleaseBuffer(BufferNumber buffer, int32_t& status) override;
    BufferNumber GetLastTransferredBufferNum(int32_t& status) override;
    BufferNumber GetLastAcquiredBufferNum(int32_t& status) override { return GetLastTransferredBufferNum(status); }
    uint32_t GetLastTransferredActiveBufferIndex(int32_t& status) override;
    uint32_t GetLastAcquiredActiveBufferIndex(int32_t& status) override
    {
        return GetLastTransferredActiveBufferIndex(status);
    }
    void ProtectOnboardBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index, OverwriteMode::Enum mode,
                              int32_t& status) override;
    void TransferOnboardBuffer(BufferNumber buffer, int32_t& status) override;
    void UnprotectOnboardBuffer(BufferNumber buffer, int32_t& status) override;
    uint32_t GetAcquisitionStopCount(int32_t& status) override;
    uint32_t GetLostFrames(BufferNumber* numbers, uint32_t maxCount, int32_t& status) override;
    void RedirectTransfer(uint32_t target, tMemBlockReferenceExPartitioned& buffer, int32_t& status) override;

    void ConfigureBoard(ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                        int32_t& status) override;
    void ConfigureAcquisition(int32_t& status) override;
    void Run(int32_t& status) override;
    void Stop(int32_t& status) override;
    void ResetAcquisition(int32_t& status) override;
    void UnconfigureBoard(int32_t& status) override;

    /// The last acquired buffer as the FPGA's acquired-image counter gives it, for the FPGA's stop sequence.
    BufferNumber GetLastAcquiredBufferNumFromHardware(int32_t& status);

    /// Deferred stage of the interrupt, with the unit's pending status bits.
    void AcqUnitInterrupt(uint32_t bits);

    /// C, the images transferred so far, from the count block in use.
    uint64_t GetTransferredCount() const;

protected:
    /// The two words of the count block in use, for the DMA unit's interrupt handler; null before construction
    /// gave the unit its own block.
    uint32_t* CountBlockWords() const { return m_countWords.load(std::memory_order_acquire); }
    uint32_t* SnapshotWords() const { return m_snapshotWords.load(std::memory_order_acquire); }
    RegisterReaderWriter* Registers() const;
    InterruptUnitThirdGen* Interrupts() const;
    VEXADevice* Device() const { return m_device; }

private:
    /// The wait of ExtractBuffer: arms the lock request and waits for the deferred handler's answer.
    uint64_t WaitForTransfer(BufferNumber wanted, bool acceptNewest, int32_t& status);
    void TransferControlInterrupt();
    void LostFrameInterrupt();
    /// Under the ring lock: lists every loss that the FPGA's counter holds and the ring does not yet, so the count
    /// that a reader gets never runs ahead of the list, and losses that one interrupt reported all get their entry.
    void ListLostFrames();
    /// A new count from 0, from what the FPGA's counter holds now.
    void ForgetLostFrames();
    uint32_t ReadRegister(uint32_t offset, int32_t& status) const;
    void WriteRegister(uint32_t offset, uint32_t value, int32_t& status) const;
    void FreeConfiguredBlocks();

    VEXADevice* m_device;
    ThirdGenFPGA* m_fpga;

    tMemBlockReferenceExPartitioned m_lineBlock;
    tMemBlockReferenceExPartitioned m_snapshotBlock;
    PhysMemBlock m_ownCountBlock;
    PhysMemBlock m_configuredCountBlock;
    std::atomic<uint32_t*> m_countWords{nullptr};
    std::atomic<uint32_t*> m_snapshotWords{nullptr};

    // The ring, its count of recorded losses and the FPGA's lost-frame counter as last listed, under the ring lock.
    // The count answers the lost-frames attribute, so it and the list are published together.
    iSync* m_ringLock = nullptr;
    BufferNumber m_lostFrames[kLostFrameRingSize] = {};
    uint32_t m_lostFrameCount = 0;
    uint32_t m_lostFramesCounted = 0;

    bool m_extracted = false;

    // The wait state, shared with the deferred handler: the waiter writes the target before it arms the request,
    // the handler writes the result before it sets the event.
    std::atomic<bool> m_acceptNewest{false};
    std::atomic<uint32_t> m_waitRingSize{0};
    std::atomic<uint64_t> m_target{0};
    std::atomic<uint64_t> m_result{0};
    iSync* m_waitEvent = nullptr;

    /// Milliseconds.
    uint32_t m_frameTimeout = 0;
};
