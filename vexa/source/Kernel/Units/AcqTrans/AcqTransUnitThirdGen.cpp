/*
 * Hands out one transferred image at a time from a ring of locked buffers, and keeps the image
 * count and a list of lost frames. ExtractBuffer writes a lock request to the FPGA and waits on an
 * event; the deferred interrupt, which enters through AcqUnitInterrupt, works out which image the
 * locked slot holds, stores the result and sets the event. ReleaseBuffer has to follow a
 * successful extraction before the next one. Transferred counts come from a block of two words,
 * either the unit's own or one that came with the configuration. Readers and interrupt handling
 * share the lost-frame state under the ring lock.
 */
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitThirdGen.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/PhysMemMap.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/AcqTrans/BufferNumbers.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitThirdGen.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <cstring>

namespace Fpga = Registers::ThirdGenFPGA;
using namespace BufferNumbers;

namespace {

// Two 32-bit words, addressed as words[0] and words[1]; the snapshot block has the same size.
constexpr uint32_t kCountBlockSize = 8;
constexpr tMemAllocationFlags kSmallBlockFlags = kMemAllocNonPaged | kMemAllocContiguous | kMemAllocCacheCoherent;
constexpr uint32_t kSmallBlockAlignment = 8;
/// What every register of a board that has gone reads.
constexpr uint32_t kAbsentBoardWord = 0xFFFFFFFF;

/// Releases the sync object's lock, when it was taken, at the end of a scope.
class RingGuard
{
public:
    // A null lock or a failed acquire leaves m_held false, so the destructor never releases a lock
    // it did not get.
    explicit RingGuard(iSync* lock) : m_lock(lock)
    {
        int32_t status = 0;
        m_held = m_lock != nullptr && m_lock->acquire(kSyncWaitForever, &status) != 0 && !vexa::Failed(status);
    }
    ~RingGuard()
    {
        int32_t status = 0;
        if (m_held)
            m_lock->release(&status);
    }
    RingGuard(const RingGuard&) = delete;
    RingGuard& operator=(const RingGuard&) = delete;

private:
    iSync* m_lock;
    bool m_held = false;
};

} // namespace

AcqTransUnitThirdGen::AcqTransUnitThirdGen(VEXADevice* device, uint32_t acqUnit, int32_t& status)
    : AcqTransUnit(acqUnit), m_device(device), m_fpga(device != nullptr ? device->GetThirdGenFPGA() : nullptr)
{
    if (PhysMemMap::singleton != nullptr)
        PhysMemMap::singleton->Allocate(kCountBlockSize, true, true, m_ownCountBlock, status,
                                        PhysMemMap::Owner::Kernel);
    else
        vexa::SetError(status, kErrOutOfMemory);
    // Zeroed so that GetTransferredCount answers 0 before the first acquisition. Without a block
    // m_countWords stays null, which its readers test for.
    if (m_ownCountBlock.kernelAddress != nullptr) {
        std::memset(m_ownCountBlock.kernelAddress, 0, kCountBlockSize);
        m_countWords = static_cast<uint32_t*>(m_ownCountBlock.kernelAddress);
    }
    // The deferred handler posts this event, hence the interrupt-settable attribute;
    // WaitForTransfer limits its wait by the frame timeout, hence the timed one.
    m_waitEvent =
        syncOpen(SyncParamEvent(kSyncKindAutoResetEvent, kSyncAttrTimedWait | kSyncAttrInterruptSettable), &status);
    m_ringLock = syncOpen(SyncParamLock(kSyncKindLock), &status);
}

AcqTransUnitThirdGen::~AcqTransUnitThirdGen()
{
    if (m_waitEvent != nullptr)
        syncClose(m_waitEvent);
    if (m_ringLock != nullptr)
        syncClose(m_ringLock);
    // Of the two count blocks only the unit's own is freed. The configured one came from the
    // configuration, so just its record is dropped.
    m_countWords = nullptr;
    m_configuredCountBlock = PhysMemBlock{};
    if (m_ownCountBlock.size != 0 && PhysMemMap::singleton != nullptr) {
        int32_t local = 0;
        PhysMemMap::singleton->Free(m_ownCountBlock, local);
    }
}

RegisterReaderWriter* AcqTransUnitThirdGen::Registers() const
{
    return m_fpga != nullptr ? &m_fpga->GetReaderWriter() : nullptr;
}

InterruptUnitThirdGen* AcqTransUnitThirdGen::Interrupts() const
{
    return m_device != nullptr ? dynamic_cast<InterruptUnitThirdGen*>(m_device->GetInterruptUnit()) : nullptr;
}

uint32_t AcqTransUnitThirdGen::ReadRegister(uint32_t offset, int32_t& status) const
{
    RegisterReaderWriter* registers = Registers();
    return registers != nullptr ? registers->Read32(Fpga::Unit(GetAcqUnitNumber(), offset), status) : 0;
}

void AcqTransUnitThirdGen::WriteRegister(uint32_t offset, uint32_t value, int32_t& status) const
{
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::Unit(GetAcqUnitNumber(), offset), value, status);
}

uint64_t AcqTransUnitThirdGen::GetTransferredCount() const
{
    uint32_t* words = CountBlockWords();
    if (words == nullptr)
        return 0;
    // Word 0 is the PIO word's first half, 0 while nothing went wrong: the high word. Word 1 counts the images.
    const uint32_t high = std::atomic_ref<uint32_t>(words[0]).load(std::memory_order_relaxed);
    // Words 0 and 7 give 7 images; words 1 and 7 give 0x100000007, so an error in word 0 shows as
    // a huge count.
    const uint32_t low = std::atomic_ref<uint32_t>(words[1]).load(std::memory_order_relaxed);
    return uint64_t{high} << 32 | low;
}

BufferNumber AcqTransUnitThirdGen::GetLastTransferredBufferNum(int32_t&)
{
    return LastOf(GetTransferredCount());
}

uint32_t AcqTransUnitThirdGen::GetLastTransferredActiveBufferIndex(int32_t&)
{
    const uint32_t n = GetLockedCount();
    if (n == 0)
        return 0;
    // With 4 locked buffers and 10 images transferred, the newest is number 9, in slot 9 % 4 = 1.
    return static_cast<uint32_t>((GetTransferredCount() - 1) % n);
}

BufferNumber AcqTransUnitThirdGen::GetLastAcquiredBufferNumFromHardware(int32_t&)
{
    // The third-generation FPGA always has its acquired-image counter.
    int32_t local = 0;
    const uint32_t acquired = ReadRegister(Fpga::AcquiredImageCount, local);
    return LastOf(Extend(GetTransferredCount(), acquired));
}

// Blocks until TransferControlInterrupt has answered or the frame timeout has run out. A good
// status with kAllOnes as the result means that the slot held another image than the wanted one
// and the handler has already given it back. With any other result the slot stays locked until
// ReleaseBuffer.
uint64_t AcqTransUnitThirdGen::WaitForTransfer(BufferNumber wanted, bool acceptNewest, int32_t& status)
{
    const uint32_t n = GetLockedCount();
    m_acceptNewest = acceptNewest;
    m_waitRingSize = n;
    // A selector has no number yet, so kAllOnes tells the handler to take the slot that the FPGA
    // reports.
    const uint64_t target = wanted >= kFirstSelector ? kAllOnes : Extend(GetTransferredCount(), wanted);
    m_target = target;
    m_result = kAllOnes;

    // Clears a post left by an earlier wait that timed out; it would otherwise end the acquire
    // below before this request is answered.
    if (m_waitEvent == nullptr)
        vexa::SetError(status, kErrBufferNotAvailable);
    else
        m_waitEvent->reset(&status);
    if (vexa::Failed(status))
        return kAllOnes;
    // An empty ring has to end here, before the modulo by n.
    if (n == 0) {
        vexa::SetError(status, kErrBufferNotAvailable);
        return kAllOnes;
    }

    InterruptUnitThirdGen* interrupts = Interrupts();
    // The source goes on before the request is written, so that a prompt grant is not missed, and
    // goes off again once the wait ends.
    if (interrupts != nullptr)
        interrupts->SwitchOn(GetAcqUnitNumber(), Fpga::IntBits::kLockGranted, status);
    uint32_t request = Fpga::TransferControlBits::kLockIndex + static_cast<uint32_t>(target % n);
    if (wanted == kOldest)
        request = Fpga::TransferControlBits::kLockOldest;
    else if (wanted == kNewest)
        request = Fpga::TransferControlBits::kLockNewest;
    WriteRegister(Fpga::TransferControl, request, status);
    if (!vexa::Failed(status) && m_waitEvent->acquire(m_frameTimeout, &status) == 0)
        vexa::SetError(status, kErrBufferNotAvailable);
    if (interrupts != nullptr)
        interrupts->SwitchOff(GetAcqUnitNumber(), Fpga::IntBits::kLockGranted);

    if (vexa::Failed(status)) {
        // A request left standing would hold a ring slot that no release frees.
        int32_t local = 0;
        WriteRegister(Fpga::TransferControl, Fpga::TransferControlBits::kRelease, local);
        status = kErrBufferNotAvailable;
        return kAllOnes;
    }
    return m_result;
}

void AcqTransUnitThirdGen::TransferControlInterrupt()
{
    int32_t local = 0;
    // The count is one above the newest number: 11 presented images make 10 the newest.
    const uint32_t presented = (ReadRegister(Fpga::PresentedImageCount, local) - 1) & kMask;
    const uint64_t newest = Extend(GetTransferredCount(), presented);
    uint64_t target = m_target;
    bool accepted = m_acceptNewest;
    if (target == kAllOnes) {
        // A selection: the FPGA names the slot it locked, and that is the answer.
        target = ReadRegister(Fpga::LockedIndex, local);
        accepted = true;
    }
    // Keeps the modulo from dividing by 0 while no wait has set a ring size.
    const uint32_t n = std::max<uint32_t>(m_waitRingSize, 1);
    // Finds the newest image that falls in the target's slot. With n = 4 and newest = 10, target 7
    // gives 10 - 3 % 4 = 7, still there; target 5 gives 10 - 5 % 4 = 9, so image 9 has replaced
    // it. A slot index works the same way: slot 3 gives 10 - 7 % 4 = 7.
    const uint64_t inSlot = newest - ((newest - target) % n);
    if (accepted || inSlot == target) {
        m_result = inSlot;
    } else {
        WriteRegister(Fpga::TransferControl, Fpga::TransferControlBits::kRelease, local);
        m_result = kAllOnes;
    }
    // Comes last, because the waiter reads m_result as soon as the event is set.
    if (m_waitEvent != nullptr)
        m_waitEvent->post(kSyncPostSet, 1, &local);
}

// Waits up to twice: for the wanted number, then, if another image has taken its slot, for the
// oldest or newest as the mode says. A call can therefore last two frame timeouts. On failure
// found, index and m_extracted keep their values.
void AcqTransUnitThirdGen::ExtractBuffer(BufferNumber wanted, BufferNumber& found, uint32_t& index,
                                         OverwriteMode::Enum mode, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (m_extracted)
        return vexa::SetError(status, kErrBufferAlreadyExtracted);
    const uint32_t n = GetLockedCount();
    if (n == 1 && wanted >= kFirstSelector) {
        // With one buffer every selection is that buffer, whatever it holds now.
        wanted = 0;
        mode = OverwriteMode::TakeNewestOfSlot;
    }

    uint64_t result = kAllOnes;
    if (wanted < kFirstSelector) {
        result = WaitForTransfer(wanted, mode == OverwriteMode::TakeNewestOfSlot, status);
        if (vexa::Failed(status))
            return;
        if (result == kAllOnes) {
            switch (mode) {
            case OverwriteMode::TakeOldest: wanted = kOldest; break;
            case OverwriteMode::TakeLast: wanted = kNewest; break;
            default: return vexa::SetError(status, kErrBufferOverwritten);
            }
        }
    }
    // Reached by a caller's own selector and by the fallback above, which turns wanted into one,
    // so this is a test of its own and not an else.
    if (wanted >= kFirstSelector) {
        result = WaitForTransfer(wanted, false, status);
        if (vexa::Failed(status))
            return;
    }
    found = static_cast<BufferNumber>(result & kMask);
    index = n != 0 ? static_cast<uint32_t>(result % n) : 0;
    m_extracted = true;
}

// The number is ignored, since just one buffer can be out at a time. Without an extraction no
// register is written.
void AcqTransUnitThirdGen::ReleaseBuffer(BufferNumber, int32_t& status)
{
    if (!m_extracted)
        return;
    WriteRegister(Fpga::TransferControl, Fpga::TransferControlBits::kRelease, status);
    m_extracted = false;
}

// This call, the two other onboard calls and RedirectTransfer only report kErrNotSupported and
// leave their output arguments alone.
void AcqTransUnitThirdGen::ProtectOnboardBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum,
                                                int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
}

void AcqTransUnitThirdGen::TransferOnboardBuffer(BufferNumber, int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
}

void AcqTransUnitThirdGen::UnprotectOnboardBuffer(BufferNumber, int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
}

void AcqTransUnitThirdGen::RedirectTransfer(uint32_t, tMemBlockReferenceExPartitioned&, int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
}

uint32_t AcqTransUnitThirdGen::GetAcquisitionStopCount(int32_t&)
{
    // Listing first brings in losses that the FPGA has counted but whose interrupt has not been
    // handled yet.
    RingGuard guard(m_ringLock);
    ListLostFrames();
    return m_lostFrameCount;
}

void AcqTransUnitThirdGen::LostFrameInterrupt()
{
    RingGuard guard(m_ringLock);
    ListLostFrames();
}

void AcqTransUnitThirdGen::ListLostFrames()
{
    int32_t local = 0;
    const uint32_t counted = ReadRegister(Fpga::LostFramesCount, local);
    if (vexa::Failed(local) || counted == kAbsentBoardWord)
        return;
    // A counter below the one last seen was zeroed since, and counts from 0 again.
    const uint32_t losses = counted >= m_lostFramesCounted ? counted - m_lostFramesCounted : counted;
    // From 50 to 53 makes 3 losses; from 50 to 2 makes 2.
    m_lostFramesCounted = counted;
    if (losses == 0)
        return;
    // All losses of one batch get the same number, the one after the newest transferred image. For
    // 130 losses the loop starts at 2 and writes 128 entries, while the total still grows by 130.
    const BufferNumber lost = (GetLastTransferredBufferNum(local) + 1) & kMask;
    // Only the newest entries stay in the ring.
    for (uint32_t i = losses - std::min(losses, kLostFrameRingSize); i < losses; ++i)
        m_lostFrames[(m_lostFrameCount + i) % kLostFrameRingSize] = lost;
    m_lostFrameCount += losses;
}

void AcqTransUnitThirdGen::ForgetLostFrames()
{
    RingGuard guard(m_ringLock);
    int32_t local = 0;
    // The FPGA's counter is not zeroed. Its present value becomes the baseline, so earlier losses
    // stay out of the new count.
    m_lostFramesCounted = ReadRegister(Fpga::LostFramesCount, local);
    m_lostFrameCount = 0;
}

uint32_t AcqTransUnitThirdGen::GetLostFrames(BufferNumber* numbers, uint32_t maxCount, int32_t& status)
{
    if (vexa::Failed(status) || numbers == nullptr)
        return 0;
    RingGuard guard(m_ringLock);
    ListLostFrames();
    const uint32_t count = std::min({m_lostFrameCount, maxCount, kLostFrameRingSize});
    // Once the ring is full, the oldest entry sits where the next write goes: after 130 losses at
    // 130 % 128 = 2. The copy runs from oldest to newest, so a maxCount of 10 yields the 10 oldest
    // entries kept.
    const uint32_t start = m_lostFrameCount < kLostFrameRingSize ? 0 : m_lostFrameCount % kLostFrameRingSize;
    for (uint32_t i = 0; i < count; ++i)
        numbers[i] = m_lostFrames[(i + start) % kLostFrameRingSize];
    return count;
}

void AcqTransUnitThirdGen::AcqUnitInterrupt(uint32_t bits)
{
    // One interrupt can carry both bits, so each is tested on its own; other bits are ignored
    // here.
    if (bits & Fpga::IntBits::kLockGranted)
        TransferControlInterrupt();
    if (bits & Fpga::IntBits::kLostFrame)
        LostFrameInterrupt();
}

void AcqTransUnitThirdGen::FreeConfiguredBlocks()
{
    // Cleared before the memory goes, so that a handler loading the pointer from here on finds
    // null.
    m_snapshotWords = nullptr;
    int32_t local = 0;
    if (m_snapshotBlock.PartitionCount() != 0)
        m_snapshotBlock.free(local);
    if (m_lineBlock.PartitionCount() != 0)
        m_lineBlock.free(local);
    m_snapshotBlock = tMemBlockReferenceExPartitioned{};
    m_lineBlock = tMemBlockReferenceExPartitioned{};
}

void AcqTransUnitThirdGen::ConfigureBoard(ImageSpec& spec, AcquisitionData& acquisition,
                                          ConfigurationData& configuration, int32_t& status)
{
    AcqTransUnit::ConfigureBoard(spec, acquisition, configuration, status);
    if (vexa::Failed(status))
        return;
    if (acquisition.horizontalDivisor == 0 || acquisition.verticalDivisor == 0)
        return vexa::SetError(status, kErrNoBuffersLocked);
    m_frameTimeout = acquisition.frameTimeout;
    // A configuration that follows another without an unconfigure replaces its blocks.
    FreeConfiguredBlocks();

    const uint64_t lineBytes =
        uint64_t{acquisition.pixelsPerLine / acquisition.horizontalDivisor} * acquisition.bytesPerPixel;
    if (lineBytes > 0xFFFFFFFF)
        return vexa::SetError(status, kErrNoBuffersLocked);
    m_lineBlock.allocate(static_cast<uint32_t>(lineBytes), status, kSmallBlockFlags, kSmallBlockAlignment);
    m_snapshotBlock.allocate(kCountBlockSize, status, kSmallBlockFlags, kSmallBlockAlignment);
    void* snapshot = m_snapshotBlock.GetAddress(status);
    // One check covers both allocations and the address; on failure whatever was obtained is freed
    // again.
    if (vexa::Failed(status)) {
        FreeConfiguredBlocks();
        return;
    }
    std::memset(snapshot, 0, kCountBlockSize);
    m_snapshotWords = static_cast<uint32_t*>(snapshot);

    m_configuredCountBlock = configuration.countBlock;
    const bool configured = m_configuredCountBlock.size != 0 && m_configuredCountBlock.kernelAddress != nullptr;
    m_countWords =
        static_cast<uint32_t*>(configured ? m_configuredCountBlock.kernelAddress : m_ownCountBlock.kernelAddress);
}

void AcqTransUnitThirdGen::ConfigureAcquisition(int32_t& status)
{
    AcqTransUnit::ConfigureAcquisition(status);
    if (vexa::Failed(status))
        return;
    // Zero words make the numbering of the new acquisition start at 0.
    if (uint32_t* words = CountBlockWords()) {
        std::atomic_ref<uint32_t>(words[0]).store(0, std::memory_order_relaxed);
        std::atomic_ref<uint32_t>(words[1]).store(0, std::memory_order_relaxed);
    }
}

void AcqTransUnitThirdGen::Run(int32_t& status)
{
    AcqTransUnit::Run(status);
    if (vexa::Failed(status))
        return;
    // Done before the sources go on, so that losses from before this run are not reported in it.
    ForgetLostFrames();
    if (InterruptUnitThirdGen* interrupts = Interrupts())
        for (uint32_t source : {Fpga::IntBits::kAcqError1, Fpga::IntBits::kLostFrame, Fpga::IntBits::kAcqError3,
                                Fpga::IntBits::kAcqError5})
            interrupts->SwitchOn(GetAcqUnitNumber(), source, status);
}

void AcqTransUnitThirdGen::Stop(int32_t& status)
{
    AcqTransUnit::Stop(status);
    // No early return after the base call: the sources go off even when it fails.
    if (InterruptUnitThirdGen* interrupts = Interrupts())
        for (uint32_t source : {Fpga::IntBits::kAcqError5, Fpga::IntBits::kAcqError3, Fpga::IntBits::kAcqError1,
                                Fpga::IntBits::kLostFrame})
            interrupts->SwitchOff(GetAcqUnitNumber(), source);
}

void AcqTransUnitThirdGen::ResetAcquisition(int32_t& status)
{
    AcqTransUnit::ResetAcquisition(status);
    if (vexa::Failed(status))
        return;
    ForgetLostFrames();
}

void AcqTransUnitThirdGen::UnconfigureBoard(int32_t& status)
{
    AcqTransUnit::UnconfigureBoard(status);
    // The count moves back to the unit's own block before the configured one is dropped, so it can
    // still be read without a configuration.
    m_countWords = static_cast<uint32_t*>(m_ownCountBlock.kernelAddress);
    m_configuredCountBlock = PhysMemBlock{};
    FreeConfiguredBlocks();
}
