// The transfer unit of the Zavenna smart camera: its FPGA's simple DMA engine moves one image into one contiguous
// range, and the interrupt handler programs the next locked buffer each time a transfer completes, in a ring or in
// one pass.
#pragma once

#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitThirdGen.h"

#include <atomic>
#include <cstdint>

class AcqTransUnitZavennaBased : public AcqTransUnitThirdGen
{
public:
    /// Always acquisition unit 0.
    AcqTransUnitZavennaBased(VEXADevice* device, int32_t& status);
    ~AcqTransUnitZavennaBased() override;

    uint32_t GetVHAHeight(uint32_t value, int32_t& status) override;
    void ExtractBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index, OverwriteMode::Enum mode,
                       int32_t& status) override;

    /// Refuses with kErrNoBuffersLocked a geometry that does not fit the locked buffers: an image larger than a
    /// buffer, a line longer than the row, a divisor of 0, or a buffer count of 0 or above the locked count.
    void ConfigureBoard(ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                        int32_t& status) override;
    void ConfigureAcquisition(int32_t& status) override;
    void Run(int32_t& status) override;
    /// Runs whatever the status holds; returns once no interrupt handler of this unit is running any more.
    void Stop(int32_t& status) override;

    /// Interrupt time: a transfer completed. Ignored outside Run to Stop.
    void PrimaryISR();
    /// Deferred stage of the same interrupt.
    void SecondaryISR();

    uint32_t GetCurrentIndex() const { return m_currentIndex.load(); }
    bool IsPassDone() const { return m_passDone.load(); }
    uint32_t GetImageSize() const { return m_imageSize; }

private:
    /// Counts a handler in for as long as it lives; it may do its work only while the unit runs.
    class HandlerScope;

    void ProgramDMA(uint32_t physicalAddress, uint32_t size, bool start);
    uint32_t BufferAddress(uint32_t index) const;

    bool m_loop = false;
    std::atomic<bool> m_passDone{false};
    uint32_t m_bufferCount = 0;
    uint32_t m_imageSize = 0;
    std::atomic<uint32_t> m_currentIndex{0};

    std::atomic<bool> m_running{false};
    std::atomic<uint32_t> m_activeHandlers{0};
};
