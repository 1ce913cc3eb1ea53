#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnit.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

#include <cstring>

AcqTransUnit::AcqTransUnit(uint32_t acqUnit) : AcqUnitFunctionalUnit(acqUnit) {}

// The device unlocks the buffers before it deletes its units; what is left is only forgotten.
AcqTransUnit::~AcqTransUnit() = default;

void AcqTransUnit::ConfigureBoard(ImageSpec&, AcquisitionData&, ConfigurationData&, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (m_locked.empty())
        vexa::SetError(status, kErrNoBuffersLocked);
}

void AcqTransUnit::ConfigureAcquisition(int32_t&) {}
void AcqTransUnit::Run(int32_t&) {}
void AcqTransUnit::Stop(int32_t&) {}
void AcqTransUnit::ResetAcquisition(int32_t&) {}
void AcqTransUnit::UnconfigureBoard(int32_t&) {}

void AcqTransUnit::LockOne(void* address, uint32_t size, const ImageSpec& spec, int32_t& status)
{
    tMemBlockReferenceExPartitioned buffer;
    const tMemAccessFlags access = spec.direct ? kMemAccessDirect : kMemAccessDefault;
    buffer.assignExternalPointer(size, address, access, kMemAddressOriginUser, spec.direct, status, nullptr);
    buffer.lockBlock(status);
    if (vexa::Failed(status)) {
        int32_t cleanup = 0;
        buffer.unassignExternalPointer(cleanup);
        return;
    }
    if (!m_locked.Append(buffer)) {
        int32_t cleanup = 0;
        buffer.unlockBlock(cleanup);
        buffer.unassignExternalPointer(cleanup);
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void AcqTransUnit::LockImageBuffers(ImageSpec& spec, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (!m_locked.empty())
        return vexa::SetError(status, kErrBuffersAlreadyLocked);

    if (spec.bufferListFlag) {
        int32_t local = 0;
        const uint32_t size = spec.bufferList.getBlockSize(&local);
        const uint8_t* list = spec.bufferList.getPointer(&local);
        const uint32_t candidates = list != nullptr ? size / BufferListElementLayout::kSize : 0;
        for (uint32_t i = 0; i < candidates && !vexa::Failed(status); ++i) {
            const uint8_t* element = list + i * BufferListElementLayout::kSize;
            if (element[BufferListElementLayout::kReceivesDataOffset] == 0)
                continue;
            void* address = nullptr;
            static_assert(sizeof(void*) <= BufferListElementLayout::kReceivesDataOffset);
            std::memcpy(&address, element, sizeof(address));
            LockOne(address, spec.bufferSize, spec, status);
        }
    } else {
        LockOne(spec.holdingBuffer, spec.holdingBufferSize, spec, status);
    }

    if (vexa::Failed(status))
        UnlockImageBuffers(status);
}

void AcqTransUnit::UnlockImageBuffers(int32_t& status)
{
    int32_t local = 0;
    for (tMemBlockReferenceExPartitioned& buffer : m_locked) {
        buffer.unlockBlock(local);
        buffer.unassignExternalPointer(local);
    }
    m_locked.Clear();
    vexa::MergeStatus(status, local);
}
