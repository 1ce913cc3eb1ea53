#include "platform/util/IniLines.h"

#include "platform/util/Text.h"

#include <map>
#include <utility>

namespace util {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsComment(std::string_view line)
{
    return line.starts_with('#') || line.starts_with(';');
}

/// A header line, "[" already seen: the section it opens, and what is wrong with it when it is not as written.
struct Header
{
    std::string name;
    std::string wrong;
};

Header ReadHeader(std::string_view line)
{
    const size_t close = line.find(']');
    const std::string_view inside = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
    Header header{std::string(Trim(inside)), {}};
    if (close == std::string_view::npos) {
        header.wrong = "has no closing \"]\"";
        return header;
    }
    const std::string_view after = Trim(line.substr(close + 1));
    if (!after.empty() && !IsComment(after))
        header.wrong = "has text after its \"]\"";
    else if (header.name != inside)
        header.wrong = "has white space inside its brackets";
    return header;
}

} // namespace

std::vector<IniLine> ReadIniLines(std::string_view text,
                                  const std::function<void(unsigned number, const std::string& why)>& named)
{
    const auto tell = [&](unsigned number, const std::string& why) {
        if (named)
            named(number, why);
    };
    std::vector<IniLine> lines;
    // Where each (section, key) is in `lines`, by the names in lower case.
    std::map<std::pair<std::string, std::string>, size_t> taken;
    // The section that key lines go to; empty before the first header and after one that is left out.
    std::string current;
    // Why there is no section, for the key lines that find none.
    std::string noSection = "is before any section header";
    size_t start = 0;
    for (unsigned number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;

        // Some editors save a byte-order mark before the first line, and a file put together from two may hold one
        // further on. Only the first line's first mark is what it should be.
        size_t marks = 0;
        while (line.starts_with(kByteOrderMark)) {
            line = Trim(line.substr(kByteOrderMark.size()));
            ++marks;
        }
        std::string note;
        if (marks > (number == 1 ? 1u : 0u))
            note = Printf("the line begins with %s, which %s ignored",
                          marks == 1 ? "a byte-order mark" : Printf("%zu byte-order marks", marks).c_str(),
                          marks == 1 ? "is" : "are");
        // The one thing said of a line that is not a key: its note, with why it is not as written.
        const auto tellLine = [&](const std::string& why) {
            tell(number, note.empty() ? why : note + "; " + why);
            note.clear();
        };
        const auto tellNote = [&] {
            if (!note.empty())
                tell(number, note);
        };
        if (line.empty() || IsComment(line)) {
            tellNote();
            continue;
        }
        if (const auto why = WhyLineLeftOut(line)) {
            tellLine(*why);
            if (line.front() == '[') {
                current.clear();
                noSection = Printf("is under the header on line %u, which is left out", number);
            }
            continue;
        }
        if (line.front() == '[') {
            const Header header = ReadHeader(line);
            if (header.name.empty()) {
                tellLine("the header " + Quoted(line) + " names no section and is left out, with the keys below it");
                current.clear();
                noSection = Printf("is under the header on line %u, which is left out", number);
                continue;
            }
            if (!header.wrong.empty())
                tellLine("the header " + Quoted(line) + " " + header.wrong + ": it is read as [" +
                         Escaped(header.name) + "]");
            tellNote();
            current = header.name;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            tellLine("the line " + Quoted(line) + " is no header, comment or key (it has no \"=\") and is left out");
            continue;
        }
        std::string key(Trim(line.substr(0, equals)));
        if (key.empty()) {
            tellLine("the line " + Quoted(line) + " has no key before its \"=\" and is left out");
            continue;
        }
        if (current.empty()) {
            tellLine("the line " + Quoted(line) + " " + noSection + ", so it is in no section and is left out");
            continue;
        }
        // A key line's note is said by whoever says what becomes of the line.
        IniLine taken_line{current, std::move(key), std::string(line.substr(equals + 1)), number, {}, std::move(note)};
        const auto [at, fresh] =
            taken.try_emplace({ToLower(taken_line.section), ToLower(taken_line.key)}, lines.size());
        if (fresh) {
            lines.push_back(std::move(taken_line));
            continue;
        }
        // The last line of a key holds its value; the earlier one is left out. The entry keeps its first spelling.
        IniLine& entry = lines[at->second];
        entry.earlier.push_back(
            IniLine{entry.section, entry.key, std::move(entry.value), entry.number, {}, std::move(entry.note)});
        entry.value = std::move(taken_line.value);
        entry.number = number;
        entry.note = std::move(taken_line.note);
    }
    return lines;
}

void ReportRepeatedLines(const IniLine& line, const std::function<void(unsigned number, const std::string& why)>& named)
{
    // Only the last line's value is used, so each earlier line names that one, not merely the next.
    for (const IniLine& earlier : line.earlier)
        named(earlier.number,
              WithNote(earlier, "[" + Escaped(line.section) + "] " + Escaped(line.key) +
                                    Printf(" is given again on line %u, whose value is used: ", line.number) +
                                    Quoted(line.key + "=" + earlier.value) + " is left out"));
}

std::string WithNote(const IniLine& line, const std::string& why)
{
    return line.note.empty() ? why : line.note + "; " + why;
}

std::string_view IniValueText(std::string_view stored)
{
    std::string_view text = Trim(stored);
    if (text.size() > 1 &&
        ((text.front() == '\'' && text.back() == '\'') || (text.front() == '"' && text.back() == '"')))
        text = text.substr(1, text.size() - 2);
    return text;
}

bool IniValueNeedsQuotes(std::string_view value)
{
    return IniValueText(value) != value;
}

} // namespace util
