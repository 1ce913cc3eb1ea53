// The reading of an INI text whose values keep their text as written, as the controller's "/c/qv-rt.ini" is read:
// every reader of such a file takes its lines through here, so that all take the same lines and leave out the same.
//
//     [section]
//     key=value
//     # a comment
//
// A line is trimmed of white space; a header is "[" to a final "]", its name exactly as written; a key line splits
// at its first "=", the key trimmed and the value as written. Lines outside a named section, lines without "=" and
// lines with an empty key are skipped. A byte-order mark before the first line is not part of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

struct IniLine
{
    std::string section;
    std::string key;
    std::string value; ///< as written after the "="
    unsigned number;
};

/// The key lines of the text, in their order. A line that holds a control byte other than a tab is left out and told
/// to `leftOut` with its number and why (util::WhyLineLeftOut); a header left out leaves its keys without a section.
std::vector<IniLine> ReadIniLines(std::string_view text,
                                  const std::function<void(unsigned number, const std::string& why)>& leftOut);

/// A stored value as its readers take it: trimmed, and without one pair of enclosing single or double quotes.
std::string_view IniValueText(std::string_view stored);

} // namespace util
