#include "vexa/source/Kernel/Chips/ChipReaderWriter.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/shared/TimeoutTimer.h"

namespace {

constexpr tBusAccessFlags kReadFlags = kBusAccessFlushPosted | kBusAccessOrdered;
constexpr tBusAccessFlags kWriteFlags = kBusAccessOrdered;

} // namespace

u64 ChipReaderWriter::Read64(uint32_t, int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
    return 0;
}

void ChipReaderWriter::Write64(uint32_t, u64, int32_t& status)
{
    vexa::SetError(status, kErrNotSupported);
}

template <typename T, typename Access>
void ChipReaderWriter::ReadBlock(uint32_t offset, const tMemBlockReferenceTemplate<T>& block, uint32_t count,
                                 int32_t& status, Access read)
{
    if (count == 0 || vexa::Failed(status))
        return;
    tStatus sizeStatus = 0;
    if (count > block.getCount(&sizeStatus) || vexa::Failed(sizeStatus))
        return vexa::SetError(status, kKslStatusOutOfRange);
    for (uint32_t i = 0; i < count; ++i) {
        const T value = read(offset + i * uint32_t(sizeof(T)), status);
        tStatus own = 0;
        if (T* data = block.getPointer(&own); data != nullptr)
            data[i] = value;
    }
}

template <typename T, typename Access>
void ChipReaderWriter::WriteBlock(uint32_t offset, const tMemBlockReferenceTemplate<T>& block, uint32_t count,
                                  int32_t& status, Access write)
{
    if (count == 0 || vexa::Failed(status))
        return;
    tStatus sizeStatus = 0;
    if (count > block.getCount(&sizeStatus) || vexa::Failed(sizeStatus))
        return vexa::SetError(status, kKslStatusOutOfRange);
    for (uint32_t i = 0; i < count; ++i) {
        tStatus own = 0;
        const T* data = block.getPointer(&own);
        write(offset + i * uint32_t(sizeof(T)), data != nullptr ? data[i] : T{}, status);
    }
}

void ChipReaderWriter::ReadBlock8(uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block, uint32_t count,
                                  int32_t& status)
{
    ReadBlock(offset, block, count, status, [this](uint32_t at, int32_t& s) { return Read8(at, s); });
}

void ChipReaderWriter::ReadBlock16(uint32_t offset, tMemBlockReferenceTemplate<uint16_t> block, uint32_t count,
                                   int32_t& status)
{
    ReadBlock(offset, block, count, status, [this](uint32_t at, int32_t& s) { return Read16(at, s); });
}

void ChipReaderWriter::ReadBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t> block, uint32_t count,
                                   int32_t& status)
{
    ReadBlock(offset, block, count, status, [this](uint32_t at, int32_t& s) { return Read32(at, s); });
}

void ChipReaderWriter::ReadBlock64(uint32_t offset, tMemBlockReferenceTemplate<u64> block, uint32_t count,
                                   int32_t& status)
{
    ReadBlock(offset, block, count, status, [this](uint32_t at, int32_t& s) { return Read64(at, s); });
}

void ChipReaderWriter::WriteBlock8(uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block, uint32_t count,
                                   int32_t& status)
{
    WriteBlock(offset, block, count, status, [this](uint32_t at, uint8_t v, int32_t& s) { Write8(at, v, s); });
}

void ChipReaderWriter::WriteBlock16(uint32_t offset, tMemBlockReferenceTemplate<uint16_t> block, uint32_t count,
                                    int32_t& status)
{
    WriteBlock(offset, block, count, status, [this](uint32_t at, uint16_t v, int32_t& s) { Write16(at, v, s); });
}

void ChipReaderWriter::WriteBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t> block, uint32_t count,
                                    int32_t& status)
{
    WriteBlock(offset, block, count, status, [this](uint32_t at, uint32_t v, int32_t& s) { Write32(at, v, s); });
}

void ChipReaderWriter::WriteBlock64(uint32_t offset, tMemBlockReferenceTemplate<u64> block, uint32_t count,
                                    int32_t& status)
{
    WriteBlock(offset, block, count, status, [this](uint32_t at, u64 v, int32_t& s) { Write64(at, v, s); });
}

MemoryMappedReaderWriter::MemoryMappedReaderWriter(iBus& bus, int32_t& status, tBusWindowType windowType,
                                                   tBusAddressSpace addressSpace, uint32_t windowStart,
                                                   uint32_t windowSize, uint32_t postWriteDelayMs)
    : m_windowSize(windowSize), m_postWriteDelayMs(postWriteDelayMs), m_bus(bus)
{
    m_window = m_bus.mapWindow(windowType, addressSpace, windowStart, &status);
    if (m_window == nullptr)
        vexa::SetError(status, kKslStatusOutOfMemory);
}

MemoryMappedReaderWriter::~MemoryMappedReaderWriter()
{
    if (m_window != nullptr)
        m_bus.releaseWindow(&m_window);
}

bool MemoryMappedReaderWriter::InBounds(uint32_t offset, uint32_t width, int32_t& status) const
{
    if (vexa::Failed(status))
        return false;
    if (m_windowSize < width || offset > m_windowSize - width) {
        vexa::SetError(status, kKslStatusOutOfRange);
        return false;
    }
    if (m_window == nullptr) {
        vexa::SetError(status, kKslStatusOutOfMemory);
        return false;
    }
    return true;
}

void MemoryMappedReaderWriter::AfterWrite()
{
    if (m_postWriteDelayMs != 0)
        TimeoutTimer<tTimerTimebaseEfficient>(m_postWriteDelayMs, kTimerUnitMilliseconds, true).waitUntilExpired();
}

uint8_t MemoryMappedReaderWriter::Read8(uint32_t offset, int32_t& status)
{
    return InBounds(offset, 1, status) ? m_bus.read8(m_window, offset, kReadFlags) : 0;
}

uint16_t MemoryMappedReaderWriter::Read16(uint32_t offset, int32_t& status)
{
    return InBounds(offset, 2, status) ? m_bus.read16(m_window, offset, kReadFlags) : 0;
}

uint32_t MemoryMappedReaderWriter::Read32(uint32_t offset, int32_t& status)
{
    return InBounds(offset, 4, status) ? m_bus.read32(m_window, offset, kReadFlags) : 0;
}

u64 MemoryMappedReaderWriter::Read64(uint32_t offset, int32_t& status)
{
    if (InBounds(offset, 8, status))
        vexa::SetError(status, kErrNotSupported);
    return 0;
}

void MemoryMappedReaderWriter::Write8(uint32_t offset, uint8_t value, int32_t& status)
{
    if (!InBounds(offset, 1, status))
        return;
    m_bus.write8(m_window, offset, value, kWriteFlags);
    AfterWrite();
}

void MemoryMappedReaderWriter::Write16(uint32_t offset, uint16_t value, int32_t& status)
{
    if (!InBounds(offset, 2, status))
        return;
    m_bus.write16(m_window, offset, value, kWriteFlags);
    AfterWrite();
}

void MemoryMappedReaderWriter::Write32(uint32_t offset, uint32_t value, int32_t& status)
{
    if (!InBounds(offset, 4, status))
        return;
    m_bus.write32(m_window, offset, value, kWriteFlags);
    AfterWrite();
}

void MemoryMappedReaderWriter::Write64(uint32_t offset, u64, int32_t& status)
{
    if (!InBounds(offset, 8, status))
        return;
    vexa::SetError(status, kErrNotSupported);
    AfterWrite();
}

ChipStorage::ChipStorage(iBus& bus, uint32_t windowStart, uint32_t windowSize, int32_t& status)
    : m_readerWriter(std::make_unique<MemoryMappedReaderWriter>(bus, status, kBusWindowMemoryMapped,
                                                                kBusAddressSpaceBar0, windowStart, windowSize, 0))
{}

BAR::BAR(iBus& bus, ChipCode code, uint32_t windowSize, int32_t& status)
    : ChipStorage(bus, 0, windowSize, status), m_code(code)
{}

uint32_t ReadHelper(ChipReaderWriter& access, uint32_t offset)
{
    int32_t own = 0;
    return access.Read32(offset, own);
}
