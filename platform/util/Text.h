// Small operations on narrow text. Case and white space are ASCII's, whatever the locale.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace util {

[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string VPrintf(const char* format, va_list arguments);

std::string ToLower(std::string_view text);
bool EqualsIgnoringCase(std::string_view left, std::string_view right);

/// The text without its leading and trailing white space.
std::string_view Trim(std::string_view text);

/// The non-empty pieces between any of the separators.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators);

} // namespace util
