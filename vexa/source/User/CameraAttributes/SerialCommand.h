// The byte forms of a camera's serial command: the camera file's escapes, the one value a command may carry, the
// command checksum, and the readable form of bytes in an error report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SerialCommand {

/// The bytes of an escaped text: \r \n \\ \( \) and \xHH; another escape drops both characters, a final backslash is
/// dropped, and \x with fewer than two characters after it ends the text there.
std::string DecodeEscapes(std::string_view text);

/// `format` with `value` put in: %% gives one percent sign, and at most one conversion of d, i, u, o, x, X or c with
/// flags, width, precision and h or l may take the value. Anything else, or a result longer than the format plus
/// 256 bytes, gives no text.
std::optional<std::string> InsertValue(std::string_view format, uint32_t value);

/// The 16-bit check value of a command: each bit of each byte from the lowest, shifting before the bit is tested.
uint16_t Checksum(std::string_view bytes);

/// Control bytes as \r, \n and \xhh, a backslash doubled; bytes from 20 to 126 as they are.
std::string Readable(std::string_view bytes);

} // namespace SerialCommand
