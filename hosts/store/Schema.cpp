#include "hosts/store/Schema.h"

#include <map>

namespace store {

namespace {

using qv::bxl::Guid;

constexpr Guid::Tail kTail{0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7};
constexpr Guid kRovovaBase{0x284BBA63, 0x196C, 0x11DA, kTail};
constexpr Guid kNode{0xF9415CC0, 0x196C, 0x11DA, kTail};
constexpr Guid kFolder{0xB8EBABE4, 0x196E, 0x11DA, kTail};
constexpr Guid kMonad{0xD2E05ACF, 0x196E, 0x11DA, kTail};
constexpr Guid kProcess{0x948640E0, 0x196D, 0x11DA, kTail};
constexpr Guid kConnection{0xF7A523BB, 0x196F, 0x11DA, kTail};
constexpr Guid kClass{0x6FAC02D3, 0x196C, 0x11DA, kTail};
constexpr Guid kClassConfiguration{0x33E1A2DF, 0x196C, 0x11DA, kTail};
constexpr Guid kProject{0x8D1327E0, 0x1970, 0x11DA, kTail};
constexpr Guid kSerialPort{0xCE5509E7, 0x1970, 0x11DA, kTail};
constexpr Guid kRovova{0x619299C0, 0x1973, 0x11DA, kTail};

/// Each class with its direct base.
const std::map<Guid, Guid>& Bases()
{
    static const std::map<Guid, Guid> bases{
        {kNode, kRovovaBase},
        {kFolder, kNode},
        {kMonad, kNode},
        {kProcess, kNode},
        {kConnection, kRovovaBase},
        {kClass, kRovovaBase},
        {kClassConfiguration, kRovovaBase},
        {kProject, kRovovaBase},
        {kSerialPort, kRovovaBase},
        {kRovova, kRovovaBase},
    };
    return bases;
}

constexpr uint32_t kListBit = 0x8000;

} // namespace

Kind KindOf(uint32_t property)
{
    switch (property >> 24) {
    case 0x5A: return Kind::I32;
    case 0x58: return Kind::U32;
    case 0x68: return Kind::F64;
    case 0xB8: return Kind::Text;
    case 0x20: return Kind::Reference;
    case 0xEE: return Kind::ReferenceArray;
    case 0xE2: return (property & kListBit) ? Kind::TextArray : Kind::Blob;
    case 0xE0: return property == kClassProperty ? Kind::ClassId : Kind::None;
    default: return Kind::None;
    }
}

bool IsKindOf(const Guid& classId, const Guid& base)
{
    // The hierarchy is shallow and has no cycles, so the walk ends at the root.
    Guid current = classId;
    while (true) {
        if (current == base)
            return true;
        const auto found = Bases().find(current);
        if (found == Bases().end())
            return false;
        current = found->second;
    }
}

} // namespace store
