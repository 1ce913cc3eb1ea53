// Direct register and chip access for diagnostic and configuration tools. A board is named by its serial number; no
// session is opened and nothing is coordinated with acquisitions, so the caller answers for what it writes.
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Interface/DeviceLookup.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

using namespace vexa;

namespace {

/// The configuration ROM: writes to it are bracketed by enabling and disabling them.
constexpr uint32_t kConfigRomChip = 13;

ChipCode Chip(uint32_t code)
{
    return static_cast<ChipCode>(code);
}

/// Enables configuration-ROM writes for as long as it lives, when the chip is the ROM.
class ConfigRomWrites
{
public:
    ConfigRomWrites(VEXADeviceHandle handle, uint32_t chip, int32_t& status)
        : m_handle(handle), m_active(chip == kConfigRomChip), m_status(status)
    {
        if (m_active)
            Kernel::EnableConfigROMWrites(m_handle, m_status);
    }
    ~ConfigRomWrites()
    {
        if (m_active)
            Kernel::DisableConfigROMWrites(m_handle, m_status);
    }
    ConfigRomWrites(const ConfigRomWrites&) = delete;
    ConfigRomWrites& operator=(const ConfigRomWrites&) = delete;

private:
    VEXADeviceHandle m_handle;
    bool m_active;
    int32_t& m_status;
};

/// The caller's buffer as a memory block of `count` elements for one block transfer; the assignment ends with it.
template <typename T>
class CallerBlock
{
public:
    CallerBlock(const void* buffer, uint32_t count, int32_t& status)
    {
        tStatus local = kKslStatusSuccess;
        m_block.assignExternalPointer(count * sizeof(T), const_cast<void*>(buffer), kMemAccessDefault,
                                      kMemAddressOriginUser, &local);
        MergeStatus(status, local);
    }
    ~CallerBlock()
    {
        tStatus local = kKslStatusSuccess;
        m_block.unassignExternalPointer(&local);
    }
    CallerBlock(const CallerBlock&) = delete;
    CallerBlock& operator=(const CallerBlock&) = delete;

    tMemBlockReferenceTemplate<T> reference() const { return tMemBlockReferenceTemplate<T>(m_block); }

private:
    tMemBlockReferenceBase m_block;
};

/// A register value in the width's type, through the caller's untyped pointer.
template <typename T>
void StoreValue(void* value, T word)
{
    std::memcpy(value, &word, sizeof word);
}

template <typename T>
T LoadValue(const void* value)
{
    T word{};
    std::memcpy(&word, value, sizeof word);
    return word;
}

bool IsRegisterWidth(uint32_t width)
{
    return width == 1 || width == 2 || width == 4 || width == 8;
}

/// A read of one register of `width` bytes, stored through `value` in the width's type (also when it failed). A
/// 64-bit value is two 32-bit words in the processor's order, the high word first.
void ReadRegister(VEXADeviceHandle handle, uint32_t chip, uint32_t offset, uint32_t width, void* value, int32_t& status)
{
    switch (width) {
    case 1: return StoreValue(value, Kernel::Read8(handle, Chip(chip), offset, status));
    case 2: return StoreValue(value, Kernel::Read16(handle, Chip(chip), offset, status));
    case 4: return StoreValue(value, Kernel::Read32(handle, Chip(chip), offset, status));
    default: {
        u64 read = 0;
        Kernel::Read64(handle, Chip(chip), offset, read, status);
        const std::array<uint32_t, 2> words = {static_cast<uint32_t>(read >> 32), static_cast<uint32_t>(read)};
        return StoreValue(value, words);
    }
    }
}

void WriteRegister(VEXADeviceHandle handle, uint32_t chip, uint32_t offset, uint32_t width, const void* value,
                   int32_t& status)
{
    switch (width) {
    case 1: Kernel::Write8(handle, Chip(chip), offset, LoadValue<uint8_t>(value), status); return;
    case 2: Kernel::Write16(handle, Chip(chip), offset, LoadValue<uint16_t>(value), status); return;
    case 4: Kernel::Write32(handle, Chip(chip), offset, LoadValue<uint32_t>(value), status); return;
    default: {
        const auto words = LoadValue<std::array<uint32_t, 2>>(value);
        Kernel::Write64(handle, Chip(chip), offset, (u64{words[0]} << 32) | words[1], status);
        return;
    }
    }
}

bool IsBlockWidth(uint32_t width)
{
    return width == 1 || width == 2 || width == 4;
}

enum class Direction
{
    Read,
    Write,
};

/// The kernel's block operation of the element type and direction, over `count` elements of the caller's buffer.
template <Direction direction, typename T>
void TransferBlock(VEXADeviceHandle handle, uint32_t chip, uint32_t offset, uint32_t count, const void* buffer,
                   int32_t& status)
{
    if (count == 0)
        return;
    CallerBlock<T> caller(buffer, count, status);
    if (Failed(status))
        return;
    const tMemBlockReferenceTemplate<T> block = caller.reference();
    constexpr bool reading = direction == Direction::Read;
    if constexpr (std::is_same_v<T, uint8_t>)
        reading ? Kernel::ReadBlock8(handle, Chip(chip), offset, block, count, status)
                : Kernel::WriteBlock8(handle, Chip(chip), offset, block, count, status);
    else if constexpr (std::is_same_v<T, uint16_t>)
        reading ? Kernel::ReadBlock16(handle, Chip(chip), offset, block, count, status)
                : Kernel::WriteBlock16(handle, Chip(chip), offset, block, count, status);
    else
        reading ? Kernel::ReadBlock32(handle, Chip(chip), offset, block, count, status)
                : Kernel::WriteBlock32(handle, Chip(chip), offset, block, count, status);
}

/// A block of elements of `width` bytes (1, 2 or 4), element i at offset + i x width.
template <Direction direction>
void TransferBlock(VEXADeviceHandle handle, uint32_t chip, uint32_t offset, uint32_t width, uint32_t count,
                   const void* buffer, int32_t& status)
{
    switch (width) {
    case 1: return TransferBlock<direction, uint8_t>(handle, chip, offset, count, buffer, status);
    case 2: return TransferBlock<direction, uint16_t>(handle, chip, offset, count, buffer, status);
    default: return TransferBlock<direction, uint32_t>(handle, chip, offset, count, buffer, status);
    }
}

/// The frame of this family: a null pointer first, then the device; `missing` answers for a board that is not there.
template <typename Work>
int32_t WithDevice(uint32_t serialNumber, const void* pointer, int32_t missing, Work&& work)
{
    if (pointer == nullptr)
        return kErrInvalidArgument;
    return vexa::WithDevice(serialNumber, missing, std::forward<Work>(work), Normalization::Normalized);
}

/// The frame of the single-register exports: a board the kernel does not know goes to the older driver by `name`,
/// and only a width of 1, 2, 4 or 8 bytes reaches the kernel.
template <typename Value, typename Work>
int32_t WithRegister(const char* name, uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                     Value* value, Work&& work)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (!IsDevice(handle))
            return OldDriverStatus(CallOldDriver(name, serialNumber, chip, offset, width, value));
        if (!IsRegisterWidth(width))
            return kErrNotSupported;
        work(handle, status);
        return NormalizeStatus(status);
    });
}

} // namespace

extern "C" {

int32_t imgRead(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, void* value)
{
    return WithRegister(
        "imgRead", serialNumber, chip, offset, width, value,
        [&](VEXADeviceHandle handle, int32_t& status) { ReadRegister(handle, chip, offset, width, value, status); });
}

int32_t imgWrite(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, const void* value)
{
    return WithRegister("imgWrite", serialNumber, chip, offset, width, value,
                        [&](VEXADeviceHandle handle, int32_t& status) {
                            ConfigRomWrites bracket(handle, chip, status);
                            WriteRegister(handle, chip, offset, width, value, status);
                        });
}

int32_t qvvexauReadBlock(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, uint32_t count,
                         void* buffer)
{
    return WithDevice(serialNumber, buffer, kErrInvalidInterfaceOrSession,
                      [&](VEXADeviceHandle handle, int32_t& status) {
                          if (!IsBlockWidth(width))
                              return SetError(status, kErrResourceUnavailable);
                          TransferBlock<Direction::Read>(handle, chip, offset, width, count, buffer, status);
                      });
}

int32_t qvvexauWriteBlock(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, uint32_t count,
                          const void* buffer)
{
    return WithDevice(serialNumber, buffer, kErrInvalidInterfaceOrSession,
                      [&](VEXADeviceHandle handle, int32_t& status) {
                          ConfigRomWrites bracket(handle, chip, status);
                          if (!IsBlockWidth(width))
                              return SetError(status, kErrResourceUnavailable);
                          TransferBlock<Direction::Write>(handle, chip, offset, width, count, buffer, status);
                      });
}

int32_t qvvexauIsChipPresent(uint32_t serialNumber, uint32_t chip, uint32_t* present)
{
    if (present != nullptr)
        *present = 0;
    return WithDevice(serialNumber, present, kErrInvalidInterfaceOrSession,
                      [&](VEXADeviceHandle handle, int32_t& status) {
                          *present = Kernel::IsChipPresent(handle, Chip(chip), status) != 0 ? 1 : 0;
                      });
}

int32_t qvvexauReadPCIBridge(uint32_t serialNumber, uint32_t value16a, uint32_t value16b, uint32_t value32a,
                             uint32_t value32b, uint32_t* value)
{
    return WithDevice(serialNumber, value, kErrNotSupported, [&](VEXADeviceHandle handle, int32_t& status) {
        *value = Kernel::ReadPCIBridge(handle, static_cast<uint16_t>(value16a), static_cast<uint16_t>(value16b),
                                       value32a, value32b, status);
    });
}

int32_t qvvexauGetSerialNumber(uint32_t* serialNumbers, uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& status) {
        *count = serialNumbers == nullptr ? Kernel::GetDeviceCount(status)
                                          : Kernel::GetSerialNumbers(serialNumbers, *count, status);
    });
}

int32_t qvvexauGetConfigurationInfo(uint32_t serialNumber, ConfigurationInfo* info)
{
    if (info == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& status) {
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (IsDevice(handle))
            Kernel::GetConfigurationInfo(handle, *info, status);
    });
}

} // extern "C"
