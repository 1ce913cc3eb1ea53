#include "vexa/source/User/Board/VEXAAcqUnitThirdGen.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXABoardThirdGen.h"

#include "vexa/VexaAttributes.h"

#include "platform/ksl/Thread.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

/// Two 32-bit words, the high word first, that the device writes.
constexpr uint32_t kCountBlockSize = 8;
constexpr uint32_t kFrameStartOption = 0;

bool Nonzero(VEXAAcqUnit& unit, uint32_t id, int32_t& status)
{
    return unit.GetAttributeValue<uint32_t>(id, status) != 0;
}

/// An attribute read whose failure is ignored.
uint32_t Quietly(VEXAAcqUnit& unit, uint32_t id)
{
    int32_t own = 0;
    const uint32_t value = unit.GetAttributeValue<uint32_t>(id, own);
    return vexa::Failed(own) ? 0 : value;
}

} // namespace

VEXAAcqUnitThirdGen::VEXAAcqUnitThirdGen(VEXABoardThirdGen* board, VEXADeviceHandle handle, uint32_t number,
                                         int32_t& status)
    : VEXAAcqUnit(board, handle, number, status)
{
    for (int index : kDefaultCapabilities)
        m_capabilities.constrained[index] = true;
    if (handle != Globals::SpecialNonExistantDeviceId) {
        Kernel::AllocatePhysicalMemory(kCountBlockSize, true, true, m_countBlock, status);
        if (!vexa::Failed(status) && m_countBlock.userAddress != nullptr)
            std::memset(m_countBlock.userAddress, 0, kCountBlockSize);
    }
    Kernel::ThirdGenGetCapabilities(handle, number, m_capabilities, status);
}

VEXAAcqUnitThirdGen::~VEXAAcqUnitThirdGen()
{
    if (m_countBlock.size != 0) {
        int32_t own = 0;
        Kernel::FreePhysicalMemory(m_countBlock, own);
        m_countBlock = PhysMemBlock{};
    }
}

BufferNumber VEXAAcqUnitThirdGen::GetLastTransferredBufferNum(int32_t&)
{
    auto* words = static_cast<uint32_t*>(m_countBlock.userAddress != nullptr ? m_countBlock.userAddress
                                                                             : m_countBlock.kernelAddress);
    if (words == nullptr)
        return kNoBufferNumber;
    // Read as two words, high first: the device restarts its transfers only while word 0 is 0.
    const uint32_t high = std::atomic_ref<uint32_t>(words[0]).load();
    const uint32_t low = std::atomic_ref<uint32_t>(words[1]).load();
    const uint64_t count = uint64_t{high} << 32 | low;
    if (count == 0)
        return kNoBufferNumber;
    return static_cast<BufferNumber>((count - 1) & BufferNumberOrder::kMask);
}

BufferNumber VEXAAcqUnitThirdGen::GetLastAcquiredBufferNum(int32_t& status)
{
    return GetLastTransferredBufferNum(status);
}

void VEXAAcqUnitThirdGen::EnableFrameStartInterrupt(int32_t& status)
{
    Kernel::EnableFrameStartInterrupt(GetHandle(), GetNumber(), kFrameStartOption, status);
}

void VEXAAcqUnitThirdGen::ReleaseFrameStartInterrupt(int32_t& status)
{
    Kernel::ReleaseFrameStartInterrupt(GetHandle(), GetNumber(), status);
}

void VEXAAcqUnitThirdGen::Preinitialize(int32_t& status)
{
    VEXAAcqUnit::Preinitialize(status);
    if (vexa::Failed(status) || GetBoard() == nullptr)
        return;
    TypedAttribute<uint32_t>* capabilities =
        GetBoard()->GetAttributeMap().LookupTyped<uint32_t>(kAttrBoardCapabilities);
    const uint32_t value = capabilities == nullptr ? 0 : capabilities->Get(status);
    if (capabilities == nullptr)
        vexa::SetError(status, kErrAttributeNotSupported);
    EncoderManager* encoders = GetBoard()->GetEncoderManager();
    if (!vexa::Failed(status) && (value & VEXABoardThirdGen::kCapabilityEncoder) != 0 && encoders != nullptr &&
        boardParts.installEncoderScaler != nullptr) {
        boardParts.installEncoderScaler(*encoders, GetNumber(), status);
        m_encoderScalerInstalled = !vexa::Failed(status);
    }
    if (vexa::Failed(status)) {
        int32_t own = 0;
        VEXAAcqUnit::Unpreinitialize(own);
    }
}

void VEXAAcqUnitThirdGen::Unpreinitialize(int32_t& status)
{
    if (m_encoderScalerInstalled && GetBoard() != nullptr && GetBoard()->GetEncoderManager() != nullptr &&
        boardParts.destroyEncoderScaler != nullptr)
        boardParts.destroyEncoderScaler(*GetBoard()->GetEncoderManager(), GetNumber());
    m_encoderScalerInstalled = false;
    VEXAAcqUnit::Unpreinitialize(status);
}

void VEXAAcqUnitThirdGen::Validate(int32_t& status)
{
    VEXAAcqUnit::Validate(status);
    if (vexa::Failed(status) || SupportsSimultaneousBufferAndBufListTrigger() || GetTriggerList() == nullptr)
        return;
    if (GetTriggerList()->HasAction(TriggerAction::Buffer) && GetTriggerList()->HasAction(TriggerAction::BufferList)) {
        vexa::SetError(status, kErrTriggerConflict);
        int32_t own = 0;
        UnvalidateSteps(own);
    }
}

void VEXAAcqUnitThirdGen::Stop(int32_t& status)
{
    BufferNumber stopBuffer = 0;
    Kernel::ThirdGenInitiateStop(GetHandle(), GetNumber(), stopBuffer, status);
    if (stopBuffer != kNoBufferNumber) {
        const TimeoutTimer<tTimerTimebaseEfficient> stopwatch(kStopWaitMs, kTimerUnitMilliseconds, true);
        for (;;) {
            int32_t own = 0;
            const BufferNumber last = GetLastTransferredBufferNum(own);
            const uint32_t behind = (stopBuffer - last) & BufferNumberOrder::kMask;
            const bool waiting = last == kNoBufferNumber || (behind >= 1 && behind <= BufferNumberOrder::kHalfRange);
            if (!waiting || stopwatch.isExpired())
                break;
            tThreadUtility::yield();
        }
    }
    VEXAAcqUnit::Stop(status);
}

ROI* VEXAAcqUnitThirdGen::CreateROI(int32_t& status)
{
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) ThirdGenBasedROI(this, status); });
}

AcquisitionTrigger* VEXAAcqUnitThirdGen::CreatePrototypeAcquisitionTrigger()
{
    return new (std::nothrow) AcquisitionTriggerThirdGen(this);
}

void VEXAAcqUnitThirdGen::GetConfigurationData(ConfigurationData& data, int32_t& status)
{
    VEXAAcqUnit::GetConfigurationData(data, status);
    if (vexa::Failed(status))
        return;
    data.lvalHighTrue = Nonzero(*this, kAttrLvalHighTrue, status) ? 1 : 0;
    data.fvalHighTrue = Nonzero(*this, kAttrFvalHighTrue, status) ? 1 : 0;
    data.dvalHighTrue = Quietly(*this, kAttrDvalHighTrue) != 0 ? 1 : 0;
    data.rearmSourceKind = 0;
    data.rearmSourceLine = GetAttributeValue<uint32_t>(kAttrRearmSourceLine, status);
    const GateSource gate = GetASMGateSource(status);
    data.gateSourceKind = gate.kind;
    data.gateSourceLine = gate.number;
    data.countBlock = m_countBlock;
    data.lutMode = GetAttributeValue<uint32_t>(kAttrLutMode, status);
    data.binarizeUpper = GetAttributeValue<uint32_t>(kAttrBinaryThresholdHigh, status);
    data.binarizeLower = GetAttributeValue<uint32_t>(kAttrBinaryThresholdLow, status);
}

void VEXAAcqUnitThirdGen::GetAcquisitionData(AcquisitionData& data, int32_t& status)
{
    VEXAAcqUnit::GetAcquisitionData(data, status);
    if (vexa::Failed(status))
        return;
    data.numCameraTaps = GetAttributeValue<uint32_t>(kAttrNumCameraTaps, status);
    data.numCameraXZones = GetAttributeValue<uint32_t>(kAttrNumCameraXZones, status);
    data.numCameraTapsPerXZone = GetAttributeValue<uint32_t>(kAttrNumCameraTapsPerXZone, status);
    data.numCameraYZones = GetAttributeValue<uint32_t>(kAttrNumCameraYZones, status);
    data.numCameraTapsPerYZone = GetAttributeValue<uint32_t>(kAttrNumCameraTapsPerYZone, status);
    data.needYChip = Nonzero(*this, kAttrNeedYChip, status);
    data.needZChip = Nonzero(*this, kAttrNeedZChip, status);
    data.testImageFrameBlanking = GetAttributeValue<uint32_t>(kAttrTestImageFrameBlanking, status);
    data.testImageLineBlanking = GetAttributeValue<uint32_t>(kAttrTestImageLineBlanking, status);
    data.testImageType = GetAttributeValue<uint32_t>(kAttrTestImageType, status);
    data.xZonePixelExtractor = GetAttributeValue<uint32_t>(kAttrXZonePixelExtractor, status);
    data.yZonePixelExtractor = GetAttributeValue<uint32_t>(kAttrYZonePixelExtractor, status);
    data.timeSlots = GetAttributeValue<uint32_t>(kAttrTimeSlots, status);
    data.dvalMode = Quietly(*this, kAttrDvalMode);
    data.bitsPerComponent = GetAttributeValue<uint32_t>(kAttrBitsPerComponent, status);
    data.numPhantomComponents = GetAttributeValue<uint32_t>(kAttrNumPhantomComponents, status);
    data.controlFlagC4 = Quietly(*this, kAttrControlFlagC4) != 0;
    data.controlFlag3F9 = Quietly(*this, kAttrControlFlag3F9) != 0;
}
