// The text forms of camera-file values: the indentation of a block, how a text is written between the parentheses
// of a statement so that it reads back, how a real number is written and how a decimal number in a file is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

/// The blanks by which each nesting level of a camera-file block is indented.
inline constexpr uint32_t kIndentBlanks = 3;

/// Writes `level` indents, each blank a write of its own.
void PrintIndent(std::FILE* file, uint32_t level);

/// A ")" without a backslash before it gets one, so that it does not end the text; a final backslash gets a blank
/// after it, so that it does not escape the closing parenthesis. The scanner keeps escapes as they are, so a text
/// read from a file is written back unchanged.
std::string EscapeCameraFileText(std::string_view text);

/// Writes `text` escaped between parentheses, byte for byte: the scanner takes any byte into a text, a NUL too, so
/// the escape is decided on the bytes that are written and the text reads back as it was.
void PrintCameraFileText(std::FILE* file, std::string_view text);

/// Writes `keyword (text)`, the text as PrintCameraFileText writes it.
void PrintTextStatement(std::FILE* file, const char* keyword, std::string_view text);

/// A real number as a camera file holds it: with six decimals, as "%f" writes it, whenever that reads back as the same
/// number, so a file keeps the bytes it has always been written with; otherwise in the shortest form that reads back
/// as the number (1e-07, 0.1234567), which the scanner takes too. Six decimals alone would save a small or finely
/// set value as another one.
std::string CameraFileReal(double value);

/// A decimal number as the target's 32-bit strtol and atoi read it: leading white space, an optional sign, the digits
/// up to the first other character, 0 when there are none. Beyond 32 bits the value is the nearer limit, so that
/// every build reads a file alike.
int32_t ReadDecimal32(const char* text);
