// The one reading of the controller's INI texts ("/qv-rt.ini", "/c/qv-rt.ini"): every reader of such a file takes its
// lines through here, so that all take the same lines and name the same ones as left out.
//
//     [section]
//     key=value
//     # a comment
//     ; a comment
//
// A line is trimmed of white space. A header is "[", the section's name and "]", after which only a comment may
// follow; a key line splits at its first "=", the key trimmed and the value as written. A line is either taken as
// written or told to the caller, once, with what is wrong and what is used instead: a header that is not as written
// (white space inside its brackets, text after it, no "]") still opens its section; a header that names none, a key
// outside any section, a line without "=" or without a key, and the earlier line of a key given twice are left out.
// The earlier line of a key given twice is said by the file's readers, who know whether the key is read at all.
// A byte-order mark before a line is not part of it; it is said with whatever else is said of the line, in one line.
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
    /// The earlier lines of the key in its section, first first, whose values this one's replaces.
    std::vector<IniLine> earlier = {};
    /// What was mended in reading the line (a byte-order mark before it), said with whatever else is said of it:
    /// each line is named once (WithNote).
    std::string note = {};
};

/// `why` of `line`, after its note where it has one.
std::string WithNote(const IniLine& line, const std::string& why);

/// The key lines that are taken, in their order, each (section, key) once, names compared without regard to letter
/// case, with the earlier lines of a key given again in `earlier`. Each other line that is not taken as written is
/// told to `named`, with its number and why (util::WhyLineLeftOut for a line holding a control byte); whether the
/// earlier line of a key given again is left out for the later one, or for reasons of its own, only the file's
/// readers know (ReportRepeatedLines).
std::vector<IniLine> ReadIniLines(std::string_view text,
                                  const std::function<void(unsigned number, const std::string& why)>& named);

/// Tells `named` of each earlier line of `line` that the key's last line, `line`, is used in its place, with its note:
///     [sarvoXT] SarvoXT_PortBase is given again on line 3, whose value is used: "SarvoXT_PortBase=1" is left out
void ReportRepeatedLines(const IniLine& line,
                         const std::function<void(unsigned number, const std::string& why)>& named);

/// A stored value as its readers take it: trimmed, and without one pair of enclosing single or double quotes.
std::string_view IniValueText(std::string_view stored);

/// Whether a stored value needs a pair of quotes of its own to read back as it stands through IniValueText.
bool IniValueNeedsQuotes(std::string_view value);

} // namespace util
