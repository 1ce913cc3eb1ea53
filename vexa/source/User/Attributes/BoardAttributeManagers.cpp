/*
 * Gets board attribute values from the kernel, the EEPROM, the boot ROM, the LEDs, the temperature
 * sensor or another attribute. BoardAttribute checks its flags and then calls a manager's Get or
 * Set, while Bind runs when a copy is made for a board. Data width and PCI location are therefore
 * fetched in Bind and only repeated by Get, the capability words are worked out on the first Get
 * and kept, and the rest is fetched anew on each call. Managers that use the board accept null,
 * because a prototype has none.
 */
#include "vexa/source/User/Attributes/BoardAttributeManagers.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "platform/board/BoardSupport.h"

#include <boost/endian/conversion.hpp>

namespace AttributeManagers {

namespace {

// Where the board-support data sit.
constexpr uint32_t kEepromDataWidthOffset = 12;
constexpr uint32_t kBootRomFirstCapabilityOffset = 0x20030;
constexpr uint32_t kBootRomSecondCapabilityOffset = 0x20034;
// A boot-ROM word that says the capability is fitted.
constexpr uint32_t kCapabilityPresent = 0xA100B100;
constexpr uint32_t kFirstCapabilityBit = 0x1;
constexpr uint32_t kSecondCapabilityBit = 0x2;

// The state that switches LED 2 and LED 3 on.
constexpr std::array<int32_t, 2> onStatesByType = {1, 2};
constexpr int32_t kFirstLed = 2;

uint32_t ReadBootRomWord(const void* device, uint32_t offset)
{
    // Zeroed first, so a read that stores nothing gives 0, which differs from kCapabilityPresent
    // and counts as not fitted.
    uint8_t bytes[4] = {};
    sysBootROMRead(device, bytes, sizeof(bytes), offset);
    return boost::endian::load_big_u32(bytes);
}

} // namespace

uint32_t NumAcqUnits::Get(BoardAttributeOwner* board, int32_t&) const
{
    if (board == nullptr || board->GetDeviceHandle() == Globals::SpecialNonExistantDeviceId)
        return fallback;
    return board->GetConfigurationInfo().numAcqUnits;
}

void ZavennaDataWidth::Bind(BoardAttributeOwner*)
{
    // If the EEPROM read fails, width keeps the value copied from the prototype. The bytes are
    // big-endian: 0x00 0x10 gives 16.
    uint8_t bytes[2] = {};
    if (sysEEPROMRead(bytes, sizeof(bytes), kEepromDataWidthOffset) == 0)
        width = boost::endian::load_big_u16(bytes);
}

uint32_t PCILocation::Get(BoardAttributeOwner*, int32_t&) const
{
    switch (index) {
    case Bus: return bus;
    case Device: return device;
    case Function: return function;
    default: return 0;
    }
}

void PCILocation::Bind(BoardAttributeOwner* board)
{
    // Cleared first, since the copy constructor brings along whatever location its source held.
    bus = 0;
    device = 0;
    function = 0;
    if (board == nullptr)
        return;
    // A location the kernel cannot give stays 0; it is not the copy's error.
    int32_t own = 0;
    Kernel::GetPCILocation(board->GetDeviceHandle(), bus, device, function, own);
}

std::array<uint32_t, 2> ComputeZavennaCapabilities(uint32_t boardType, uint32_t firstWord, uint32_t secondWord)
{
    // Bits 4 to 7 of the identifier pick the bases. 0x32 gives family 3 and bases 6 and 5, which
    // fitted capabilities raise to 7 and 7; 0x42 gives family 4, whose bases of 7 already contain
    // both bits.
    const uint32_t family = (boardType >> 4) & 0xF;
    const uint32_t firstBase = family <= 3 ? 6 : 7;
    const uint32_t secondBase = family <= 3 ? 5 : 7;
    return {firstWord == kCapabilityPresent ? firstBase | kFirstCapabilityBit : firstBase,
            secondWord == kCapabilityPresent ? secondBase | kSecondCapabilityBit : secondBase};
}

uint32_t ZavennaCapabilities::Get(BoardAttributeOwner* board, int32_t& status) const
{
    // Without a board nothing is cached, so copies of a prototype start fresh. Both words are
    // computed together, though index selects one.
    if (cached == 0 && board != nullptr) {
        TypedAttribute<uint32_t>* type = board->GetAttributeMap().LookupTyped<uint32_t>(kAttrBoardType);
        const uint32_t boardType = type == nullptr ? 0 : type->Get(status);
        const void* device = board->GetBusDevice();
        const auto capabilities =
            ComputeZavennaCapabilities(boardType, ReadBootRomWord(device, kBootRomFirstCapabilityOffset),
                                       ReadBootRomWord(device, kBootRomSecondCapabilityOffset));
        first = capabilities[0];
        second = capabilities[1];
        cached = 1;
    }
    switch (index) {
    case 0: return first;
    case 1: return second;
    default: return 0;
    }
}

uint32_t ZavennaLED::Get(BoardAttributeOwner*, int32_t& status) const
{
    int32_t state = 0;
    if (sysLEDGetState(static_cast<int32_t>(ledNumber), &state) != 0) {
        vexa::SetError(status, kErrNotSupported);
        return 0;
    }
    // The on state differs by LED, 1 or 2, so any nonzero state reads as 1.
    return state != 0 ? 1 : 0;
}

void ZavennaLED::Set(BoardAttributeOwner*, const uint32_t& value, int32_t& status)
{
    if (value > 1)
        return vexa::SetError(status, kErrBadLedValue);
    const auto led = static_cast<int32_t>(ledNumber);
    // Unsigned, so a number below kFirstLed wraps to a huge type and fails the size check. LED 3
    // is type 1, with on state 2; switching off needs no table entry.
    const uint32_t type = ledNumber - kFirstLed;
    if (value == 1 && type >= onStatesByType.size())
        return vexa::SetError(status, kErrNotSupported);
    const int32_t state = value == 0 ? 0 : onStatesByType[type];
    if (sysLEDSetState(led, state) != 0)
        vexa::SetError(status, kErrNotSupported);
}

double ZavennaTemperature::Get(BoardAttributeOwner*, int32_t&) const
{
    return sysTempRead();
}

KPString InterfaceName::Get(BoardAttributeOwner* board, int32_t&) const
{
    if (board == nullptr)
        return KPString();
    const KPString name = board->GetAssociatedInterfaceFilename();
    const char* text = name.c_str();
    uint32_t length = text == nullptr ? 0 : name.length();
    // Searches from the end, so only the last extension goes: "a.b.c" becomes "a.b", and a name
    // without a dot stays whole.
    for (uint32_t i = length; i > 0; --i) {
        if (text[i - 1] == '.') {
            length = i - 1;
            break;
        }
    }
    KPString result;
    if (length != 0)
        result.assign(text, length);
    return result;
}

uint32_t BoardRedirect::Get(BoardAttributeOwner* board, int32_t& status) const
{
    if (board == nullptr)
        return 0;
    TypedAttribute<uint32_t>* target = board->GetAttributeMap().LookupTyped<uint32_t>(targetId);
    if (target == nullptr)
        return 0;
    const uint32_t value = target->Get(status);
    return invert != 0 ? (value == 0 ? 1 : 0) : value;
}

void BoardRedirect::Set(BoardAttributeOwner* board, const uint32_t& value, int32_t& status)
{
    if (board == nullptr)
        return;
    TypedAttribute<uint32_t>* target = board->GetAttributeMap().LookupTyped<uint32_t>(targetId);
    if (target == nullptr)
        return;
    // The target applies its own write check and reports through status. Inverted, 0 is written as
    // 1 and 5 as 0.
    target->Set(invert != 0 ? (value == 0 ? 1 : 0) : value, status);
}

} // namespace AttributeManagers
