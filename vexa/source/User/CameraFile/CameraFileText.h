// How a text value is written between the parentheses of a camera-file statement so that it reads back.
#pragma once

#include <string>
#include <string_view>

/// A ")" without a backslash before it gets one, so that it does not end the text; a final backslash gets a blank
/// after it, so that it does not escape the closing parenthesis. The scanner keeps escapes as they are, so a text
/// read from a file is written back unchanged.
std::string EscapeCameraFileText(std::string_view text);
