// Who a smart-camera board is: its bus identity, product, serial number, and what its EEPROM and boot ROM hold.
#pragma once

#include <cstdint>
#include <string>

namespace board {

inline constexpr uint16_t kPciVendorId = 0x5156;
inline constexpr uint16_t kPciDeviceId = 0x71EC;
inline constexpr uint32_t kDefaultProduct = 0x9560;
inline constexpr uint32_t kDefaultSerial = 0x01A2B3C4;

struct BoardIdentity
{
    uint32_t product = kDefaultProduct;
    uint32_t serial = kDefaultSerial;
    /// The bus index the board sits at; the first board is 0.
    uint32_t busIndex = 0;
};

/// "QV 9560" for product 0x9560.
std::string ProductName(uint32_t product);

/// The EEPROM: big-endian 16-bit words at even byte offsets; an erased word reads 0xFFFF.
namespace eeprom {
inline constexpr uint32_t kSize = 0x100;
inline constexpr uint16_t kErased = 0xFFFF;
struct Word
{
    uint32_t offset;
    uint16_t value;
};
/// Lighting ramp-up, limits and delays, the gain offset, the data width, the sensor code and the sensor offsets.
inline constexpr Word kContents[] = {
    {4, 200}, {6, 1000}, {8, 10}, {10, 32}, {12, 8}, {14, 50}, {48, 0}, {50, 156}, {52, 0}, {54, 0},
};
inline constexpr uint32_t kSensorCodeOffset = 48;

/// The word at `offset`, or kErased.
constexpr uint16_t WordAt(uint32_t offset)
{
    for (const Word& word : kContents)
        if (word.offset == offset)
            return word.value;
    return kErased;
}

constexpr uint16_t SensorCode()
{
    return WordAt(kSensorCodeOffset);
}
} // namespace eeprom

/// The boot ROM: big-endian words; bytes nobody wrote read 0xFF.
namespace bootrom {
inline constexpr uint32_t kSize = 0x40000;
inline constexpr uint8_t kErased = 0xFF;
inline constexpr uint32_t kSerialNumberOffset = 0x20000;
/// The two capability words; kCapabilityPresent in both gives the lighting modes and the encoder.
inline constexpr uint32_t kFirstCapabilityOffset = 0x20030;
inline constexpr uint32_t kSecondCapabilityOffset = 0x20034;
inline constexpr uint32_t kCapabilityPresent = 0xA100B100;
} // namespace bootrom

/// The sensor: 8 bits a pixel.
namespace sensor {
inline constexpr uint32_t kColumns = 640;
inline constexpr uint32_t kLines = 480;
} // namespace sensor

} // namespace board
