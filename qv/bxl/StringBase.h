// The support library's narrow and wide strings: a standard string underneath, 32-bit positions, case-blind ordering.
#pragma once

#include "qv/bxl/CompareText.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/TextConversion.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::bxl {

/// The shared step of the narrow string's converting members: a wide range in the default encoding, '?' for what
/// the narrow side cannot hold.
inline std::string WideToAnsiConvert(const char16_t* first, const char16_t* last)
{
    if (!first || first == last)
        return {};
    return std::string(osdep::WideToAnsi(first, last, "").get(), size_t(last - first));
}

/// The same step of the wide string's members: each byte becomes the character of its value.
inline std::u16string AnsiToWideConvert(const char* first, const char* last)
{
    if (!first || first == last)
        return {};
    return std::u16string(osdep::AnsiToWide(first, last, "").get(), size_t(last - first));
}

namespace detail {
// Kept out of line so that this header need not see the exception classes, which hold strings themselves.
[[noreturn]] void ThrowStringOffsetOutOfRange(uint32_t line);
[[noreturn]] void ThrowStringTooLarge(uint32_t line);
[[noreturn]] void ThrowStringDeserializationError(uint32_t line);

// Source lines that the string's exceptions report.
inline constexpr uint32_t kLineSubstring = 548;
inline constexpr uint32_t kLineCopy = 905;
inline constexpr uint32_t kLineErase = 1065;
inline constexpr uint32_t kLineReplacePosition = 1099;
inline constexpr uint32_t kLineReplaceLength = 1105;
inline constexpr uint32_t kLineNarrowTerminator = 1290;
} // namespace detail

/// C is the character type, O the other width's, W the wide type. Positions and counts are 32-bit on every build, and
/// `npos` means "not found" as a result and "up to the end" as a count. Equality and ordering ignore letter case;
/// every search is case-sensitive (map keys, user names and host entries rely on both).
template <typename C, typename O, typename W>
class StringBase
{
public:
    using value_type = C;
    using size_type = uint32_t;
    static constexpr size_type npos = 0xFFFFFFFFu;

    StringBase() = default;
    StringBase(const C* text) : m_text(text ? text : Empty()) {}
    StringBase(const C* text, size_type count) : m_text(text, count) {}
    StringBase(const C* first, const C* last) : m_text(first, last) {}
    StringBase(size_type count, C c) : m_text(count, c) {}
    StringBase(const StringBase&) = default;
    StringBase(StringBase&&) noexcept = default;
    StringBase(const StringBase& s, size_type pos, size_type count)
    {
        if (pos > s.size())
            detail::ThrowStringOffsetOutOfRange(detail::kLineSubstring);
        m_text.assign(s.m_text, pos, std::min(count, s.size() - pos));
    }
    StringBase(const StringBase& a, const StringBase& b)
    {
        m_text.reserve(size_t(a.size()) + b.size());
        m_text.append(a.m_text).append(b.m_text);
    }
    explicit StringBase(std::basic_string_view<C> text) : m_text(text) {}

    // From the other width, in the default encoding.
    StringBase(const O* text) : StringBase(text, text + Length(text)) {}
    StringBase(const O* text, size_type count) : StringBase(text, text + count) {}
    StringBase(const O* first, const O* last) : m_text(Convert(first, last)) {}
    StringBase(const StringBase<O, C, W>& s) : StringBase(s.begin(), s.end()) {}

    ~StringBase() = default;

    StringBase& operator=(const StringBase& s)
    {
        if (&s != this)
            m_text = s.m_text;
        return *this;
    }
    StringBase& operator=(StringBase&&) noexcept = default;
    StringBase& operator=(const C* text)
    {
        if (text != m_text.data())
            m_text = text ? text : Empty();
        return *this;
    }
    StringBase& operator=(const O* text)
    {
        m_text = Convert(text, text + Length(text));
        return *this;
    }
    StringBase& assign(const C* text, size_type count)
    {
        m_text.assign(text, count);
        return *this;
    }
    void swap(StringBase& s) noexcept { m_text.swap(s.m_text); }

    StringBase& append(const StringBase& s, size_type pos, size_type count)
    {
        m_text.append(s.m_text, pos, std::min(count, s.size() - pos));
        return *this;
    }
    StringBase& append(const StringBase& s) { return append(s, 0, npos); }
    StringBase& append(const C* text) { return text ? (m_text.append(text), *this) : *this; }
    /// At most `count` characters, stopping at the text's zero.
    StringBase& append(const C* text, size_type count)
    {
        if (text)
            m_text.append(text, std::find(text, text + count, C{}) - text);
        return *this;
    }
    StringBase& append(size_type count, C c)
    {
        m_text.append(count, c);
        return *this;
    }
    void push_back(C c) { m_text.push_back(c); }

    friend StringBase operator+(const StringBase& a, const StringBase& b) { return StringBase(a, b); }

    StringBase& erase(size_type pos, size_type count)
    {
        if (pos > size())
            detail::ThrowStringOffsetOutOfRange(detail::kLineErase);
        m_text.erase(pos, std::min(count, size() - pos));
        return *this;
    }
    /// Answers the same position in the block that the string holds afterwards. A template, so that `erase(0, 0)`
    /// means positions.
    template <std::same_as<C*> Pointer>
    Pointer erase(Pointer first, Pointer last)
    {
        const auto pos = size_type(first - begin());
        erase(pos, size_type(last - first));
        return begin() + pos;
    }

    StringBase& replace(size_type pos1, size_type len1, const StringBase& s, size_type pos2, size_type len2)
    {
        if (pos1 > size() || pos2 > s.size())
            detail::ThrowStringOffsetOutOfRange(detail::kLineReplacePosition);
        const size_type cut = std::min(len1, size() - pos1);
        const size_type put = std::min(len2, s.size() - pos2);
        if (size() - cut >= size_type(~put))
            detail::ThrowStringTooLarge(detail::kLineReplaceLength);
        if (&s == this) {
            const StringBase source(s.m_text.substr(pos2, put));
            m_text.replace(pos1, cut, source.m_text);
        } else {
            m_text.replace(pos1, cut, s.m_text, pos2, put);
        }
        return *this;
    }
    StringBase& replace(size_type pos1, size_type len1, const StringBase& s) { return replace(pos1, len1, s, 0, npos); }

    /// Writes no terminator.
    size_type copy(C* dest, size_type count, size_type pos) const
    {
        if (pos > size())
            detail::ThrowStringOffsetOutOfRange(detail::kLineCopy);
        return size_type(m_text.copy(dest, std::min(count, size() - pos), pos));
    }
    /// `pos` <= `size()` is the caller's duty; the substring constructor is the checked form.
    StringBase substr(size_type pos, size_type count = npos) const
    {
        return StringBase(m_text.substr(pos, std::min(count, size() - pos)));
    }
    void resize(size_type count, C c = C{})
    {
        if (count < size())
            erase(count, size());
        else if (count > size())
            append(count - size(), c);
    }
    void clear() noexcept { m_text.clear(); }
    void reserve(size_type count) { m_text.reserve(count); }

    size_type find(C c, size_type pos = 0) const { return pos >= size() ? npos : Position(m_text.find(c, pos)); }
    /// Even an empty pattern is not found at or beyond the end.
    size_type find(const StringBase& s, size_type pos = 0) const
    {
        return pos >= size() ? npos : Position(m_text.find(s.m_text, pos));
    }
    size_type rfind(C c, size_type pos = npos) const { return Position(m_text.rfind(c, Wide(pos))); }
    size_type rfind(const StringBase& s, size_type pos = npos) const
    {
        return Position(m_text.rfind(s.m_text, Wide(pos)));
    }
    size_type find_first_of(const StringBase& set, size_type pos = 0) const
    {
        return Position(m_text.find_first_of(set.m_text, pos));
    }
    size_type find_first_not_of(const StringBase& set, size_type pos = 0) const
    {
        return Position(m_text.find_first_not_of(set.m_text, pos));
    }
    size_type find_last_of(const StringBase& set, size_type pos = npos) const
    {
        return Position(m_text.find_last_of(set.m_text, Wide(pos)));
    }
    size_type find_last_not_of(const StringBase& set, size_type pos = npos) const
    {
        return Position(m_text.find_last_not_of(set.m_text, Wide(pos)));
    }
    size_type find_last_of(C c, size_type pos = npos) const { return Position(m_text.find_last_of(c, Wide(pos))); }
    size_type find_last_not_of(C c, size_type pos = npos) const
    {
        return Position(m_text.find_last_not_of(c, Wide(pos)));
    }

    /// Ignores letter case.
    int compare(const StringBase& s) const { return osdep::CompareNoCase(begin(), end(), s.begin(), s.end()); }
    int compareExact(const StringBase& s) const { return osdep::CompareExact(begin(), end(), s.begin(), s.end()); }
    friend bool operator==(const StringBase& a, const StringBase& b) { return a.compare(b) == 0; }
    friend bool operator!=(const StringBase& a, const StringBase& b) { return a.compare(b) != 0; }
    friend bool operator<(const StringBase& a, const StringBase& b) { return a.compare(b) < 0; }
    friend bool operator>(const StringBase& a, const StringBase& b) { return a.compare(b) > 0; }

    const C* c_str() const noexcept { return m_text.c_str(); }
    const C* data() const noexcept { return m_text.data(); }
    C* begin() noexcept { return m_text.data(); }
    C* end() noexcept { return m_text.data() + m_text.size(); }
    const C* begin() const noexcept { return m_text.data(); }
    const C* end() const noexcept { return m_text.data() + m_text.size(); }
    /// An index equal to `size()` reads the terminator; a larger one is the caller's fault.
    C& operator[](size_type i) noexcept { return m_text.data()[i]; }
    const C& operator[](size_type i) const noexcept { return m_text.data()[i]; }
    size_type size() const noexcept { return size_type(m_text.size()); }
    size_type length() const noexcept { return size(); }
    bool empty() const noexcept { return m_text.empty(); }
    bool containsNul() const noexcept { return m_text.find(C{}) != m_text.npos; }
    std::basic_string_view<C> view() const noexcept { return m_text; }

    /// Wide: a 32-bit little-endian count of UTF-8 bytes, then those bytes. Narrow: the count of characters plus one,
    /// the characters and a zero byte.
    size_type serializedSize() const;
    void serialize(char*& cursor, char* end) const;
    /// Keeps the old content and the caller's cursor when the input is short or malformed.
    void deserialize(const char*& cursor, const char* end);

private:
    static const C* Empty() noexcept { return &kZero; }
    static size_t Length(const O* text) { return text ? std::char_traits<O>::length(text) : 0; }
    static size_type Position(size_t found) { return found == std::basic_string<C>::npos ? npos : size_type(found); }
    static size_t Wide(size_type pos) { return pos == npos ? std::basic_string<C>::npos : pos; }
    static std::basic_string<C> Convert(const O* first, const O* last);

    static constexpr C kZero{};
    std::basic_string<C> m_text;
};

template <typename C, typename O, typename W>
std::basic_string<C> StringBase<C, O, W>::Convert(const O* first, const O* last)
{
    if constexpr (sizeof(C) == 1)
        return WideToAnsiConvert(first, last);
    else
        return AnsiToWideConvert(first, last);
}

template <typename C, typename O, typename W>
uint32_t StringBase<C, O, W>::serializedSize() const
{
    if constexpr (sizeof(C) == 1)
        return size() + 5;
    else
        return getUTF8Length(begin(), end()) + 4;
}

template <typename C, typename O, typename W>
void StringBase<C, O, W>::serialize(char*& cursor, char* end) const
{
    char* at = cursor;
    if constexpr (sizeof(C) == 1) {
        bxl::serialize(uint32_t(size() + 1), at, end);
        checkWriteBounds(size_t(size()) + 1, at, end);
        at = std::copy(this->begin(), this->end(), at);
        *at++ = 0;
    } else {
        const uint32_t bytes = getUTF8Length(begin(), this->end());
        checkWriteBounds(size_t(bytes) + 4, at, end);
        bxl::serialize(bytes, at, end);
        if (bytes) {
            const auto utf8 = WideToUtf8(begin(), this->end());
            at = std::copy(utf8.get(), utf8.get() + bytes, at);
        }
    }
    cursor = at;
}

template <typename C, typename O, typename W>
void StringBase<C, O, W>::deserialize(const char*& cursor, const char* end)
{
    const char* at = cursor;
    uint32_t count = 0;
    bxl::deserialize(count, at, end);
    checkReadBounds(count, at, end);
    if constexpr (sizeof(C) == 1) {
        if (count == 0 || at[count - 1] != 0)
            detail::ThrowStringDeserializationError(detail::kLineNarrowTerminator);
        m_text.assign(at, count - 1);
    } else {
        // Decoding checks the whole text before anything is replaced.
        const size_t units = getWideLengthOfUTF8(at, count);
        const auto wide = Utf8ToWide(at, count);
        m_text.assign(wide.get(), units);
    }
    cursor = at + count;
}

/// The narrow string: 8-bit characters, compared as unsigned values.
using NarrowString = StringBase<char, char16_t, char16_t>;
/// The wide string: 16-bit code units.
using WideString = StringBase<char16_t, char, char16_t>;

/// Conversions in the default encoding.
WideString AnsiToWide(const char* text);
WideString AnsiToWide(const NarrowString& text);
NarrowString WideToAnsi(const WideString& text);
NarrowString WideToAnsi(const char16_t* text);

} // namespace qv::bxl
