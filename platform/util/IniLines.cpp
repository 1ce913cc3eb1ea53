#include "platform/util/IniLines.h"

#include "platform/util/Text.h"

namespace util {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string_view TrimAll(std::string_view text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

} // namespace

std::vector<IniLine> ReadIniLines(std::string_view text,
                                  const std::function<void(unsigned number, const std::string& why)>& leftOut)
{
    // Some editors save a byte-order mark before the first line.
    text = WithoutByteOrderMark(text);
    std::vector<IniLine> lines;
    std::string current;
    size_t start = 0;
    for (unsigned number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimAll(text.substr(start, end - start));
        start = end + 1;

        if (line.empty())
            continue;
        if (const auto why = WhyLineLeftOut(line)) {
            if (leftOut)
                leftOut(number, *why);
            if (line.front() == '[')
                current.clear();
            continue;
        }
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            current = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        if (current.empty() || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key(TrimAll(line.substr(0, equals)));
        if (key.empty())
            continue;
        lines.push_back(IniLine{current, std::move(key), std::string(line.substr(equals + 1)), number});
    }
    return lines;
}

std::string_view IniValueText(std::string_view stored)
{
    std::string_view text = TrimAll(stored);
    if (text.size() > 1 &&
        ((text.front() == '\'' && text.back() == '\'') || (text.front() == '"' && text.back() == '"')))
        text = text.substr(1, text.size() - 2);
    return text;
}

} // namespace util
