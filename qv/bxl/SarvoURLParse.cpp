#include "qv/bxl/SarvoURLParse.h"

#include <string_view>

namespace qv::bxl::surlparse {

namespace {

constexpr char16_t kQuote = CSingleQuote<char16_t>::quote_;

bool IsSpecial(char16_t c)
{
    return std::u16string_view(PathSeparator<char16_t>::special_).find(c) != std::u16string_view::npos;
}

} // namespace

bool isSeparator(char16_t c)
{
    return c == u'.' || c == u'\\';
}

WideString unquote(const char16_t* first, const char16_t* last)
{
    WideString result;
    bool inside = false;
    for (const char16_t* at = first; at != last; ++at) {
        if (*at != kQuote) {
            result.push_back(*at);
        } else if (!inside) {
            inside = true;
        } else if (at + 1 != last && at[1] == kQuote) {
            result.push_back(kQuote);
            ++at;
        } else {
            inside = false;
        }
    }
    return result;
}

WideString unquoteIfQuoted(const WideString& text)
{
    if (text.empty() || text[0] != kQuote)
        return text;
    return unquote(text.begin(), text.end());
}

bool startsWithName(const WideString& text)
{
    const std::u16string_view view = text.view();
    if (view.empty())
        return false;
    if (view[0] != kQuote)
        return !IsSpecial(view[0]);
    for (size_t at = 1; at < view.size(); ++at) {
        if (view[at] != kQuote)
            continue;
        if (at + 1 < view.size() && view[at + 1] == kQuote)
            ++at;
        else
            return true;
    }
    return false;
}

WideString quote(const WideString& text, bool outerQuotes)
{
    WideString result;
    if (outerQuotes)
        result.push_back(kQuote);
    for (char16_t c : text.view()) {
        result.push_back(c);
        if (c == kQuote)
            result.push_back(kQuote);
    }
    if (outerQuotes)
        result.push_back(kQuote);
    return result;
}

WideString quoteIfNeeded(const WideString& text, bool outerQuotes)
{
    if (text.empty())
        return text;
    const std::u16string_view special(CSingleQuote<char16_t>::special_);
    for (char16_t c : text.view()) {
        if (special.find(c) != std::u16string_view::npos)
            return quote(text, outerQuotes);
    }
    return text;
}

} // namespace qv::bxl::surlparse
