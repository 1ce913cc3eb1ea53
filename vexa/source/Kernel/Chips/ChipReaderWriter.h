// Register access of a chip: single 8- to 64-bit accesses and blocks, bounded by the chip's window.
#pragma once

#include "vexa/source/Kernel/Interface/DeviceLayer.h"

#include "platform/ksl/Bus.h"

#include <cstdint>
#include <memory>

/// The whole access set of a chip. The 64-bit accesses are refused unless a reader/writer has them, and the blocks
/// are loops over the single accesses.
class ChipReaderWriter : public RegisterReaderWriter
{
public:
    virtual ~ChipReaderWriter() = default;

    virtual uint8_t Read8(uint32_t offset, int32_t& status) = 0;
    virtual uint16_t Read16(uint32_t offset, int32_t& status) = 0;
    virtual u64 Read64(uint32_t offset, int32_t& status);
    virtual void Write8(uint32_t offset, uint8_t value, int32_t& status) = 0;
    virtual void Write16(uint32_t offset, uint16_t value, int32_t& status) = 0;
    virtual void Write64(uint32_t offset, u64 value, int32_t& status);

    // A count that does not fit the block (the count may come from a peer) is refused with -50007 before any
    // access; otherwise every element is visited, and once the status holds an error reads store 0.
    void ReadBlock8(uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block, uint32_t count,
                    int32_t& status) override;
    void ReadBlock16(uint32_t offset, tMemBlockReferenceTemplate<uint16_t> block, uint32_t count,
                     int32_t& status) override;
    void ReadBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t> block, uint32_t count,
                     int32_t& status) override;
    virtual void ReadBlock64(uint32_t offset, tMemBlockReferenceTemplate<u64> block, uint32_t count, int32_t& status);
    void WriteBlock8(uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block, uint32_t count,
                     int32_t& status) override;
    void WriteBlock16(uint32_t offset, tMemBlockReferenceTemplate<uint16_t> block, uint32_t count,
                      int32_t& status) override;
    void WriteBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t> block, uint32_t count,
                      int32_t& status) override;
    virtual void WriteBlock64(uint32_t offset, tMemBlockReferenceTemplate<u64> block, uint32_t count, int32_t& status);

private:
    template <typename T, typename Access>
    void ReadBlock(uint32_t offset, const tMemBlockReferenceTemplate<T>& block, uint32_t count, int32_t& status,
                   Access read);
    template <typename T, typename Access>
    void WriteBlock(uint32_t offset, const tMemBlockReferenceTemplate<T>& block, uint32_t count, int32_t& status,
                    Access write);
};

/// Access through one window of the device's bus object. The bus is the device's and outlives the reader/writer.
class MemoryMappedReaderWriter final : public ChipReaderWriter
{
public:
    /// A window the bus cannot map leaves -50352 in the status; every access is then refused by that status.
    MemoryMappedReaderWriter(iBus& bus, int32_t& status, tBusWindowType windowType, tBusAddressSpace addressSpace,
                             uint32_t windowStart, uint32_t windowSize, uint32_t postWriteDelayMs);
    ~MemoryMappedReaderWriter() override;
    MemoryMappedReaderWriter(const MemoryMappedReaderWriter&) = delete;
    MemoryMappedReaderWriter& operator=(const MemoryMappedReaderWriter&) = delete;

    uint8_t Read8(uint32_t offset, int32_t& status) override;
    uint16_t Read16(uint32_t offset, int32_t& status) override;
    uint32_t Read32(uint32_t offset, int32_t& status) override;
    u64 Read64(uint32_t offset, int32_t& status) override;
    void Write8(uint32_t offset, uint8_t value, int32_t& status) override;
    void Write16(uint32_t offset, uint16_t value, int32_t& status) override;
    void Write32(uint32_t offset, uint32_t value, int32_t& status) override;
    void Write64(uint32_t offset, u64 value, int32_t& status) override;

private:
    bool InBounds(uint32_t offset, uint32_t width, int32_t& status) const;
    void AfterWrite();

    uint32_t m_windowSize;
    u64 m_postWriteDelayMs;
    iBus& m_bus;
    tBusWindow* m_window = nullptr;
};

/// A reader/writer with no registers behind it: reads answer 0, writes are dropped and the status is never touched.
/// Wider and block accesses are the base's, over these.
class NoOpReaderWriter final : public ChipReaderWriter
{
public:
    uint8_t Read8(uint32_t, int32_t&) override { return 0; }
    uint16_t Read16(uint32_t, int32_t&) override { return 0; }
    uint32_t Read32(uint32_t, int32_t&) override { return 0; }
    void Write8(uint32_t, uint8_t, int32_t&) override {}
    void Write16(uint32_t, uint16_t, int32_t&) override {}
    void Write32(uint32_t, uint32_t, int32_t&) override {}
};

/// What every chip of the device layer holds: its reader/writer.
class ChipStorage
{
public:
    ChipReaderWriter& Access() { return *m_readerWriter; }

protected:
    /// Maps the chip's window on the device's bus: window type 3 in the first address space.
    ChipStorage(iBus& bus, uint32_t windowStart, uint32_t windowSize, int32_t& status);
    ~ChipStorage() = default;

private:
    std::unique_ptr<ChipReaderWriter> m_readerWriter;
};

/// The device's register space as one chip.
class BAR final : public Chip, public ChipStorage
{
public:
    BAR(iBus& bus, ChipCode code, uint32_t windowSize, int32_t& status);
    ChipCode GetChipCode() const override { return m_code; }
    RegisterReaderWriter& GetReaderWriter() override { return Access(); }

private:
    ChipCode m_code;
};

/// Read32 with a status of its own, for code that has none to give.
uint32_t ReadHelper(ChipReaderWriter& access, uint32_t offset);
