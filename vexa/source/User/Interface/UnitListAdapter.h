// A caller's buffer list as an acquisition unit holds it. The unit counts its own references on this face; the face
// holds one reference on the list and gives it back when the unit lets go of the list.
#pragma once

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Buffer/BufferList.h"

#include "platform/ksl/Sync.h"

class UnitListAdapter final : public UnitBufferList
{
public:
    /// Takes a reference on `list`; the caller holds the face's first reference and releases it when done.
    explicit UnitListAdapter(BufferList& list);

    void AddRef() override;
    void Release() override;
    void Dispose(bool freeBuffers) override { m_list.Dispose(freeBuffers); }
    void SetOwner(uint32_t interfaceId) override { m_list.SetOwner(interfaceId); }
    void Validate(VEXAAcqUnit& unit, int32_t& status) override;
    void FillKernelDescription(ImageSpec& spec, int32_t& status) override
    {
        m_list.FillKernelDescription(spec, status);
    }
    uint32_t GetBufferSize() const override { return m_list.GetBufferSize(); }
    uint32_t CountBuffersToAcquire() const override { return m_list.CountBuffersToAcquire(); }
    bool Loops() const override { return m_list.Loops(); }
    uint32_t BufferNumberToIndex(uint32_t ringPosition, int32_t& status) const override
    {
        return m_list.BufferNumberToIndex(ringPosition, status);
    }
    uint32_t GetNumElements() const override { return m_list.GetElementCount(); }
    void* GetElementAddress(uint32_t index) const override;
    bool GetReceivingPosition(uint32_t index, uint32_t& position) const override;

private:
    ~UnitListAdapter();

    BufferList& m_list;
    tSyncAtomicU32 m_references{1};
};
