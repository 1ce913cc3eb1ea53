/*
 * Builds the configured boards once per process and answers the board-support calls from them. The
 * first call that needs a board or the product number reads the settings and makes one device per
 * configured board; later calls share that set. Building does not put the devices into the device
 * tree: that is a separate step, run once. Lookups by tree device go through the bus location,
 * which has to match the one given to the board when it was made. Temperature, LED states and the
 * blink count live apart from the boards, in one set for the whole controller.
 */
#include "platform/board/Boards.h"

#include "platform/board/BoardDevice.h"
#include "platform/board/BoardSupport.h"
#include "platform/ksl/BusDevice.h"
#include "platform/ksl/DeviceTree.h"
#include "platform/os/Log.h"
#include "platform/os/PlatformSettings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace board {

namespace {

/// PCI bus 1, device `index`, function 0.
uint32_t BusLocation(uint32_t index)
{
    // Bus number from bit 8, device number from bit 3, function in the low three bits: index 2
    // gives 0x100 | 0x10 = 0x110.
    return 1u << 8 | index << 3;
}

/// What the temperature sensor reads until a test sets it, in degrees Celsius.
constexpr double kIdleTemperature = 38.5;

// The mutex guards the temperature and the LED states; the blink count is atomic and is used
// without it.
struct Peripherals
{
    std::mutex mutex;
    double temperature = kIdleTemperature;
    std::array<int32_t, 2> leds{};
    std::atomic<uint64_t> blinks{0};
};

Peripherals& ThePeripherals()
{
    static Peripherals peripherals;
    return peripherals;
}

constexpr int32_t kFirstLed = 2;
constexpr int32_t kOnStates[] = {1, 2}; // of LED 2 and LED 3
constexpr int32_t kOk = 0;
constexpr int32_t kError = -1;

struct BoardSet
{
    BoardSettings settings;
    std::vector<std::shared_ptr<BoardDevice>> devices;
    // Raw pointers to the models of the devices above, in the same order; they rely on `devices`
    // keeping its entries.
    std::vector<BoardModel*> models;
    std::once_flag inserted;
};

BoardSet& TheBoards()
{
    // Never destroyed: the device tree keeps the boards until the process ends.
    static BoardSet* boards = [] {
        // Filled completely inside the static's initializer, so threads that race for the first
        // use wait for a finished set. Nothing changes the settings or the lists afterwards, which
        // is why readers take no lock.
        auto* set = new BoardSet;
        set->settings = ReadBoardSettings();
        for (uint32_t i = 0; i < set->settings.count; ++i) {
            BoardIdentity identity;
            identity.product = set->settings.product;
            identity.serial = set->settings.serial + i;
            identity.busIndex = BusLocation(i);
            set->devices.push_back(BoardDevice::Make(identity));
            set->models.push_back(&set->devices.back()->Model());
        }
        return set;
    }();
    return *boards;
}

} // namespace

BoardSettings ReadBoardSettings()
{
    BoardSettings settings;
    try {
        const os::Settings file = os::PlatformSettings();
        // A count beyond the bus is cut to what fits; an identity beyond its range is no identity, so the default
        // stands in for it.
        settings.count = static_cast<uint32_t>(
            os::NumberSetting(file, kBoardSection, kBoardCountKey, settings.count, 0, kMaxBoards));
        const auto identity = [&](const char* key, uint32_t fallback) {
            return static_cast<uint32_t>(os::NumberSetting(file, kBoardSection, key, fallback, 0, UINT32_MAX,
                                                           os::Beyond::fallback, os::Notation::hexadecimal));
        };
        settings.product = identity("product", settings.product);
        // Each further board takes the next serial number; one that wraps round to 0 is a board without a number.
        settings.serial = identity("serial", settings.serial);
    } catch (const os::SettingsError& error) {
        logMsg("%s: the boards keep their defaults\n", error.what());
    }
    return settings;
}

std::span<BoardModel* const> Boards()
{
    return TheBoards().models;
}

void InsertBoards()
{
    BoardSet& boards = TheBoards();
    // A concurrent caller waits here until the insertion has finished, so every return means the
    // devices are in the tree. Should an insertion throw, the flag stays unset and the next call
    // runs the loop again from the first device.
    std::call_once(boards.inserted, [&] {
        for (const auto& device : boards.devices)
            device->Insert();
    });
}

} // namespace board

// Defined outside namespace board because a member of ksl cannot be defined from within another
// namespace.
void ksl::InsertFittedDevices()
{
    board::InsertBoards();
}

namespace board {

BoardModel* FindBoard(const void* device)
{
    const auto boards = Boards();
    if (device == nullptr)
        return boards.empty() ? nullptr : boards.front();
    tStatus status = 0;
    const uint32_t location = static_cast<const iDevice*>(device)->getAttribute(kDevAttrBusIndex, &status);
    // Only a negative status ends the search; zero and positive ones let the location count.
    if (status < 0)
        return nullptr;
    for (BoardModel* board : boards)
        if (board->Identity().busIndex == location)
            return board;
    return nullptr;
}

void SetTemperature(double celsius)
{
    std::lock_guard lock(ThePeripherals().mutex);
    ThePeripherals().temperature = celsius;
}

uint64_t LedBlinks()
{
    return ThePeripherals().blinks.load();
}

} // namespace board

using namespace board;

extern "C" {

int32_t sysGetProductName(char* buffer, uint32_t* length)
{
    if (length == nullptr)
        return kError;
    const std::string name = ProductName(TheBoards().settings.product);
    if (buffer == nullptr) {
        *length = static_cast<uint32_t>(name.size());
        return kOk;
    }
    // A buffer of 4 for a name of 9 characters receives the first 4, and *length stays 4; a longer
    // buffer gets *length lowered to 9.
    const uint32_t count = std::min<uint32_t>(*length, static_cast<uint32_t>(name.size()));
    std::memcpy(buffer, name.data(), count);
    *length = count;
    return kOk;
}

uint32_t sysGetProductNumber(void)
{
    return TheBoards().settings.product;
}

int32_t sysEEPROMRead(void* destination, uint32_t count, uint32_t offset)
{
    // The offset is tested first so that the subtraction cannot wrap, and no sum of offset and
    // count is formed that could overflow. An empty range right at the end passes.
    if (destination == nullptr || offset > eeprom::kSize || count > eeprom::kSize - offset)
        return kError;
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = offset + i;
        // Clearing bit 0 gives the word that holds the byte: byte 5 comes from the word at 4, and
        // being odd it is the low half.
        const uint16_t word = eeprom::WordAt(at & ~1u);
        bytes[i] = static_cast<uint8_t>(at % 2 == 0 ? word >> 8 : word);
    }
    return kOk;
}

int32_t sysBootROMRead(const void* device, void* destination, uint32_t count, uint32_t offset)
{
    const BoardModel* board = FindBoard(device);
    if (board == nullptr || destination == nullptr || offset > bootrom::kSize || count > bootrom::kSize - offset)
        return kError;
    const uint32_t words[][2] = {
        {bootrom::kSerialNumberOffset, board->Identity().serial},
        {bootrom::kFirstCapabilityOffset, bootrom::kCapabilityPresent},
        {bootrom::kSecondCapabilityOffset, bootrom::kCapabilityPresent},
    };
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = offset + i;
        // Every byte starts as erased and is overwritten only if it falls inside one of the three
        // words, so a range may begin or end in the middle of a word.
        bytes[i] = bootrom::kErased;
        for (const auto& [wordOffset, value] : words)
            if (at >= wordOffset && at < wordOffset + 4)
                bytes[i] = static_cast<uint8_t>(value >> (8 * (3 - (at - wordOffset))));
    }
    return kOk;
}

int32_t sysLEDSetState(int32_t led, int32_t state)
{
    const int32_t index = led - kFirstLed;
    // The index is checked before it selects the on state. LED 2 takes 0 or 1 and LED 3 takes 0 or
    // 2; a refused call leaves the stored state as it was.
    if (index < 0 || index >= 2 || (state != 0 && state != kOnStates[index]))
        return kError;
    std::lock_guard lock(ThePeripherals().mutex);
    ThePeripherals().leds[static_cast<size_t>(index)] = state;
    return kOk;
}

int32_t sysLEDGetState(int32_t led, int32_t* state)
{
    const int32_t index = led - kFirstLed;
    if (index < 0 || index >= 2 || state == nullptr)
        return kError;
    std::lock_guard lock(ThePeripherals().mutex);
    *state = ThePeripherals().leds[static_cast<size_t>(index)];
    return kOk;
}

void sysLEDBlinkTrigger(void)
{
    ++ThePeripherals().blinks;
}

double sysTempRead(void)
{
    std::lock_guard lock(ThePeripherals().mutex);
    return ThePeripherals().temperature;
}

} // extern "C"
