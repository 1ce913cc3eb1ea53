/*
 * Drives a DMA engine that is started anew for each image, and chains the transfers at interrupt
 * time. ConfigureBoard checks the geometry, ConfigureAcquisition loads the first buffer's address
 * and Run starts the engine; from then on PrimaryISR records the counters and starts the next
 * buffer, while SecondaryISR reports the outcome to the user-mode collector. The two stages share
 * the snapshot words and m_passDone. Stop halts the engine and waits for both handlers to leave
 * before it calls the base class.
 */
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitZavennaBased.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitZavennaBased.h"

#include "vexa/VexaStatus.h"
#include "vexa/shared/TimeoutTimer.h"

#include "platform/board/BoardSupport.h"
#include "platform/ksl/Thread.h"

namespace Fpga = Registers::ThirdGenFPGA;
namespace Dma = Registers::ThirdGenFPGA::ZavennaDMA;

namespace {

constexpr uint32_t kZavennaAcqUnit = 0;
/// The acquisition error condition of a transfer that overflowed.
constexpr uint32_t kConditionOverflow = 1;
/// How long Stop waits for the engine to finish a transfer under way, in milliseconds.
constexpr uint64_t kStopWaitMs = 10;

} // namespace

class AcqTransUnitZavennaBased::HandlerScope
{
public:
    explicit HandlerScope(AcqTransUnitZavennaBased& unit) : m_unit(unit)
    {
        // The handler counts itself in before it reads m_running, while Stop clears the flag
        // before it reads the count. So either the handler sees the cleared flag or Stop sees the
        // handler. With these two lines swapped, a handler could slip past Stop and work on
        // buffers that are going away.
        ++m_unit.m_activeHandlers;
        m_running = m_unit.m_running.load();
    }
    ~HandlerScope() { --m_unit.m_activeHandlers; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

    bool Running() const { return m_running; }

private:
    AcqTransUnitZavennaBased& m_unit;
    bool m_running;
};

AcqTransUnitZavennaBased::AcqTransUnitZavennaBased(VEXADevice* device, int32_t& status)
    : AcqTransUnitThirdGen(device, kZavennaAcqUnit, status)
{}

AcqTransUnitZavennaBased::~AcqTransUnitZavennaBased() = default;

uint32_t AcqTransUnitZavennaBased::GetVHAHeight(uint32_t, int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
    return 0;
}

void AcqTransUnitZavennaBased::ExtractBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index,
                                             OverwriteMode::Enum mode, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    AcqTransUnitThirdGen::ExtractBuffer(wanted, found, index, mode, status);
}

uint32_t AcqTransUnitZavennaBased::BufferAddress(uint32_t index) const
{
    int32_t local = 0;
    return GetLocked(index).GetPhysicalAddress(0, local);
}

// The start bit comes last, once address and size are in place. Each write gets a cleared status,
// so an error from one does not carry into the next. The upper address word is 0 because the
// address has 32 bits.
void AcqTransUnitZavennaBased::ProgramDMA(uint32_t physicalAddress, uint32_t size, bool start)
{
    RegisterReaderWriter* registers = Registers();
    if (registers == nullptr)
        return;
    int32_t local = 0;
    registers->Write32(Dma::DMAAddressLSB, physicalAddress, local);
    local = 0;
    registers->Write32(Dma::DMAAddressMSB, 0, local);
    local = 0;
    registers->Write32(Dma::DMASize, size, local);
    if (start) {
        local = 0;
        registers->Write32(Dma::DMAControl, Dma::DMAControlBits::kStart, local);
    }
}

void AcqTransUnitZavennaBased::ConfigureBoard(ImageSpec& spec, AcquisitionData& acquisition,
                                              ConfigurationData& configuration, int32_t& status)
{
    AcqTransUnitThirdGen::ConfigureBoard(spec, acquisition, configuration, status);
    if (vexa::Failed(status))
        return;

    // Everything in 64 bits: a setting that overflowed 32 would let the engine write past the buffers.
    const uint64_t linesPerImage =
        uint64_t{acquisition.lines / acquisition.verticalDivisor} * (acquisition.twoField ? 2 : 1);
    // 480 lines with a divisor of 1 and two fields make 960 lines; at 1024 bytes a row the image
    // takes 983040 bytes. The base class has already refused divisors of 0.
    const uint64_t imageSize = linesPerImage * acquisition.rowBytes;
    uint32_t activeQuads = 0;
    for (const QuadData& quad : acquisition.quads)
        activeQuads += quad.IsActive() ? 1 : 0;
    const uint64_t lineBytes =
        uint64_t{acquisition.pixelsPerLine / acquisition.horizontalDivisor} * acquisition.bytesPerPixel * activeQuads;

    bool fits = spec.bufferCount != 0 && spec.bufferCount <= GetLockedCount() && lineBytes <= acquisition.rowBytes;
    // Checks each locked buffer, including those beyond spec.bufferCount.
    for (uint32_t i = 0; fits && i < GetLockedCount(); ++i) {
        int32_t local = 0;
        fits = imageSize <= GetLocked(i).GetSize(local) && !vexa::Failed(local);
    }
    if (!fits) {
        vexa::SetError(status, kErrNoBuffersLocked);
        // Undoes what the base class configured. The separate status keeps the refusal's code for
        // the caller.
        int32_t local = 0;
        AcqTransUnitThirdGen::UnconfigureBoard(local);
        return;
    }

    m_loop = spec.loop;
    m_bufferCount = spec.bufferCount;
    m_imageSize = static_cast<uint32_t>(imageSize);
    if (RegisterReaderWriter* registers = Registers()) {
        int32_t local = 0;
        // The part of a row that its pixels leave over: 640 one-byte pixels from 2 active quads
        // fill 1280 bytes, so a row of 1536 leaves 256. The fit check above rules out a negative
        // result.
        registers->Write32(Dma::InterLineSize, acquisition.rowBytes - static_cast<uint32_t>(lineBytes), local);
    }
}

void AcqTransUnitZavennaBased::ConfigureAcquisition(int32_t& status)
{
    AcqTransUnitThirdGen::ConfigureAcquisition(status);
    if (vexa::Failed(status))
        return;
    // Index 0 matches the buffer programmed below, and PrimaryISR counts on from it. The engine
    // itself is started by Run.
    m_currentIndex = 0;
    m_passDone = false;
    // Without a locked buffer there is nothing to program: the run that follows has nowhere to write.
    if (GetLockedCount() != 0)
        ProgramDMA(BufferAddress(0), m_imageSize, false);
    if (RegisterReaderWriter* registers = Registers()) {
        int32_t local = 0;
        registers->Write32(Dma::DMAControl, Dma::DMAControlBits::kZeroCounts, local);
    }
}

void AcqTransUnitZavennaBased::Run(int32_t& status)
{
    AcqTransUnitThirdGen::Run(status);
    if (vexa::Failed(status))
        return;
    // Set before the interrupt and the engine go on; otherwise PrimaryISR would ignore an early
    // completion and start no further buffer.
    m_running = true;
    auto* interrupts = dynamic_cast<InterruptUnitZavennaBased*>(Interrupts());
    if (interrupts != nullptr) {
        interrupts->EnableTransferDone(status);
        interrupts->EnableLightingShortCircuit(GetAcqUnitNumber(), status);
    }
    if (RegisterReaderWriter* registers = Registers()) {
        int32_t local = 0;
        registers->Write32(Dma::DMAControl, Dma::DMAControlBits::kStart, local);
    }
}

// Must not be called from PrimaryISR or SecondaryISR: the caller's own HandlerScope would keep the
// handler count above 0, and the last wait, which has no time limit, would never end.
void AcqTransUnitZavennaBased::Stop(int32_t& status)
{
    RegisterReaderWriter* registers = Registers();
    if (registers != nullptr) {
        int32_t local = 0;
        registers->Write32(Dma::DMAControl, Dma::DMAControlBits::kStop, local);
    }
    if (auto* interrupts = dynamic_cast<InterruptUnitZavennaBased*>(Interrupts())) {
        interrupts->DisableLightingShortCircuit(GetAcqUnitNumber(), status);
        interrupts->DisableTransferDone();
    }

    if (registers != nullptr) {
        // Lets a transfer under way finish; what the engine does after the time-out is not reported.
        const TimeoutTimer<tTimerTimebaseEfficient> stopwatch(0, kTimerUnitMilliseconds, true);
        for (;;) {
            int32_t local = 0;
            const uint32_t control = registers->Read32(Dma::DMAControl, local);
            if ((control & Dma::DMAControlBits::kBusyMask) == 0 ||
                stopwatch.getElapsedTime(kTimerUnitMilliseconds) >= kStopWaitMs)
                break;
            tThreadUtility::yield();
        }
    }

    // From here no handler starts work, and one that started has finished before the buffers can go.
    m_running = false;
    while (m_activeHandlers.load() != 0)
        tThreadUtility::yield();

    AcqTransUnitThirdGen::Stop(status);
}

void AcqTransUnitZavennaBased::PrimaryISR()
{
    HandlerScope scope(*this);
    if (!scope.Running())
        return;
    RegisterReaderWriter* registers = Registers();
    uint32_t* snapshot = SnapshotWords();
    uint32_t* count = CountBlockWords();
    if (registers == nullptr || snapshot == nullptr || count == nullptr || m_bufferCount == 0)
        return;

    const uint32_t current = m_currentIndex.load();
    const uint32_t next = (current + 1) % m_bufferCount;
    // With 3 buffers index 2 is followed by 0. In a run without loop, index 2 ends the pass and no
    // new transfer is started.
    const bool passDone = !m_loop && current == m_bufferCount - 1;
    m_passDone = passDone;

    int32_t local = 0;
    std::atomic_ref<uint32_t>(snapshot[0]).store(registers->Read32(Dma::PIOLower, local));
    std::atomic_ref<uint32_t>(snapshot[1]).store(registers->Read32(Dma::PIOUpper, local));
    // The lower register goes to word 0 and the upper one to word 1, the order in which
    // GetTransferredCount combines them.
    std::atomic_ref<uint32_t>(count[0]).store(registers->Read32(Dma::PIOLower, local));
    std::atomic_ref<uint32_t>(count[1]).store(registers->Read32(Dma::PIOUpper, local));

    // A lower word other than 0 marks an error, so the engine is not started again. The comparison
    // with the locked count keeps BufferAddress within the locked buffers.
    if (!passDone && std::atomic_ref<uint32_t>(snapshot[0]).load() == 0 && next < GetLockedCount())
        ProgramDMA(BufferAddress(next), m_imageSize, true);
    m_currentIndex = next;
}

void AcqTransUnitZavennaBased::SecondaryISR()
{
    HandlerScope scope(*this);
    if (!scope.Running())
        return;
    InterruptUnit* interrupts = Interrupts();
    uint32_t* snapshot = SnapshotWords();
    if (interrupts == nullptr || snapshot == nullptr)
        return;
    UserModeInterrupt* collector = &interrupts->GetUserModeInterrupt();

    int32_t local = 0;
    const uint32_t unit = GetAcqUnitNumber();
    // An overflow does not end the handler; the counts and any engine stop are still reported
    // after it.
    if (std::atomic_ref<uint32_t>(snapshot[0]).load() & Dma::kPIOOverflow)
        collector->AcquisitionError(unit, kConditionOverflow, local);
    sysLEDBlinkTrigger();
    // Both getters read the same transferred count in this class, so the two reports differ only
    // if another transfer completes in between.
    BufferNumber number = GetLastAcquiredBufferNum(local);
    collector->AICChanged(unit, &number, local);
    number = GetLastTransferredBufferNum(local);
    collector->TICChanged(unit, &number, local);
    if (m_passDone) {
        collector->AcquisitionEngineStopped(unit, false, local);
        collector->PrimaryEngineStopped(unit, true, local);
    }
}
