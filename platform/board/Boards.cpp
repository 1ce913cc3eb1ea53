#include "platform/board/Boards.h"

#include "platform/board/BoardSupport.h"
#include "platform/util/StateRoot.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace board {

namespace {

std::string Trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

/// A number in C notation ("0x9560", "12"); `fallback` unless the whole text is one.
uint32_t Number(const std::string& text, uint32_t fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > UINT32_MAX || text[0] == '-')
        return fallback;
    return static_cast<uint32_t>(value);
}

struct Peripherals
{
    std::mutex mutex;
    double temperature = 38.5;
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
    std::vector<std::unique_ptr<BoardModel>> models;
    std::vector<BoardModel*> pointers;
};

BoardSet& TheBoards()
{
    static BoardSet* boards = [] {
        auto* set = new BoardSet;
        set->settings = ReadBoardSettings();
        for (uint32_t i = 0; i < set->settings.count; ++i) {
            BoardIdentity identity;
            identity.product = set->settings.product;
            identity.serial = set->settings.serial + i;
            identity.busIndex = i;
            set->models.push_back(std::make_unique<BoardModel>(identity));
            set->pointers.push_back(set->models.back().get());
        }
        return set;
    }();
    return *boards;
}

} // namespace

BoardSettings ReadBoardSettings()
{
    BoardSettings settings;
    std::ifstream file(util::StateRoot() / "platform.ini");
    std::string line;
    bool inBoard = false;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            inBoard = line == "[board]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inBoard || equals == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "count")
            settings.count = std::min(Number(value, settings.count), kMaxBoards);
        else if (key == "product")
            settings.product = Number(value, settings.product);
        else if (key == "serial")
            settings.serial = Number(value, settings.serial);
    }
    return settings;
}

std::span<BoardModel* const> Boards()
{
    return TheBoards().pointers;
}

BoardModel* FindBoard(const void* device)
{
    const auto boards = Boards();
    if (device == nullptr)
        return boards.empty() ? nullptr : boards.front();
    for (BoardModel* board : boards)
        if (board == device)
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
    if (destination == nullptr || offset > eeprom::kSize || count > eeprom::kSize - offset)
        return kError;
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = offset + i;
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
