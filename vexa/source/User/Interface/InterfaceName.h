// The forms of the name that imgInterfaceOpen is given, taken apart: a prefix and a hexadecimal number, or the name
// of an interface file; each may end in "::" and a unit number.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace InterfaceName {

enum class Form
{
    SerialNumber,
    BoardIndex,
    InterfaceType,
    InterfaceFile,
};

/// The interface-file name buffer holds this many characters with the terminating NUL.
inline constexpr uint32_t kFileNameRoom = 256;
inline constexpr char kDefaultInterface[] = "img0.vif";

/// Returns the unit number of a name and removes its "::" suffix; 0 when it has none or nothing can be read.
uint32_t StripUnitNumber(std::string& name);

/// A whole hexadecimal number of at most 32 bits ("0x" may lead); none for anything else.
std::optional<uint32_t> ParseHex(const std::string& text);

/// The form of a name; for the three prefixed forms `rest` receives the text after the prefix.
Form Classify(const std::string& name, std::string& rest);

/// The lower-cased name with ".vif" appended unless it already holds ".vif"; none when that does not fit the
/// interface-file name buffer.
std::optional<std::string> FileNameOf(const std::string& name);

} // namespace InterfaceName
