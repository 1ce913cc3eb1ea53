// The character sets of the Sarvo URL text form, and quoting and unquoting of its names.
#pragma once

#include "qv/bxl/StringBase.h"

namespace qv::bxl::surlparse {

template <typename C>
struct PathSeparator;

template <>
struct PathSeparator<char16_t>
{
    /// Root, machine prefix and element separator.
    static constexpr const char16_t* slashes_ = u"\\";
    /// Element separator and the ".." element.
    static constexpr const char16_t* dots_ = u".";
    /// Opens and closes a quoted name.
    static constexpr const char16_t* quote_ = u"'";
    /// What a plain name may not hold.
    static constexpr const char16_t* special_ = u"\\.'\r\n";
    /// What a machine name may not hold; the full stop is allowed after its first character.
    static constexpr const char16_t* badMachine_ = u"\\.'\r\n/ \t";
};

template <typename C>
struct CSingleQuote;

template <>
struct CSingleQuote<char16_t>
{
    static constexpr char16_t quote_ = u'\'';
    /// The characters that make the printer quote a name.
    static constexpr const char16_t* special_ = u"\\.'\r\n";
};

/// Full stop and backslash only.
bool isSeparator(char16_t c);

/// Outside quotes an apostrophe opens them; inside, a doubled apostrophe stands for one and a single one closes.
WideString unquote(const char16_t* first, const char16_t* last);
/// The text as it is unless it starts with an apostrophe.
WideString unquoteIfQuoted(const WideString& text);
/// Whether the text begins with a plain name or a complete quoted one.
bool startsWithName(const WideString& text);

/// Every apostrophe doubled, inside apostrophes when `outerQuotes`.
WideString quote(const WideString& text, bool outerQuotes);
/// Quoted only when the text holds a character that would end or split a plain name.
WideString quoteIfNeeded(const WideString& text, bool outerQuotes);

} // namespace qv::bxl::surlparse
