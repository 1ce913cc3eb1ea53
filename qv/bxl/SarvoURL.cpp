#include "qv/bxl/SarvoURL.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/SarvoURLParse.h"

#include <string_view>

namespace qv::bxl {

namespace {

constexpr const char* kSource = "qv/bxl/SarvoURL";
constexpr char16_t kBackslash = u'\\';
constexpr char16_t kDot = u'.';
constexpr char16_t kQuote = u'\'';
constexpr uint8_t kFormat = 1;

// Element flags of the byte form.
constexpr uint8_t kFlagDots = 0x01;
constexpr uint8_t kFlagLeading = 0x02;
constexpr uint8_t kFlagSeparator = 0x04;

bool In(const char16_t* set, char16_t c)
{
    return std::u16string_view(set).find(c) != std::u16string_view::npos;
}

bool IsSpecial(char16_t c)
{
    return In(surlparse::PathSeparator<char16_t>::special_, c);
}

bool IsBadMachine(char16_t c)
{
    return In(surlparse::PathSeparator<char16_t>::badMachine_, c);
}

[[noreturn]] void ThrowSyntax(uint32_t line, const WideString& message = WideString())
{
    throw exception::SyntaxError(kSource, line, message);
}

void CheckSeparator(char16_t separator)
{
    if (separator != 0 && separator != kBackslash && separator != kDot)
        ThrowSyntax(__LINE__, WideString(1, separator));
}

int32_t TypeOf(std::u16string_view text)
{
    const auto at = [&](size_t i) { return i < text.size() ? text[i] : char16_t{}; };
    if (at(0) != kBackslash)
        return SarvoURL::k_relative;
    if (at(1) != kBackslash)
        return SarvoURL::k_rooted;
    return at(2) == kDot ? SarvoURL::k_localMachine : SarvoURL::k_machine;
}

/// One pass over the grammar. Without a target it only decides whether the text is a URL, allocating nothing; with
/// one it appends the elements as it goes.
class Scanner
{
public:
    Scanner(std::u16string_view text, SarvoURL::ElementList* out) : m_text(text), m_out(out) {}

    bool Run()
    {
        if (Peek(0) == kBackslash && Peek(1) == kBackslash)
            return Machine();
        if (Peek(0) == kBackslash) {
            m_pos = 1;
            DotsGroups(1);
            return Names(false);
        }
        DotsGroups(m_text.size());
        return Names(false);
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char16_t Peek(size_t ahead) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : char16_t{}; }

    bool Machine()
    {
        m_pos = 2;
        if (AtEnd())
            return true;
        const char16_t first = m_text[m_pos];
        if (first == kBackslash)
            return false;
        if (first == kDot) {
            ++m_pos;
            if (AtEnd())
                return true;
            if (m_text[m_pos] != kBackslash)
                return false;
            ++m_pos;
            return Names(true);
        }
        if (IsBadMachine(first))
            return false;
        const size_t start = m_pos++;
        while (!AtEnd() && (!IsBadMachine(m_text[m_pos]) || m_text[m_pos] == kDot))
            ++m_pos;
        // The machine name stands as written.
        if (m_out)
            Add(SarvoURL::Element(0, WideString(m_text.substr(start, m_pos - start))));
        if (AtEnd())
            return true;
        if (m_text[m_pos] != kBackslash)
            return false;
        ++m_pos;
        m_separator = kBackslash;
        return Names(true);
    }

    /// Groups of "..\" at most `limit` times.
    void DotsGroups(size_t limit)
    {
        for (size_t groups = 0; groups < limit && Peek(0) == kDot && Peek(1) == kDot && Peek(2) == kBackslash;
             ++groups) {
            if (m_out)
                Add(SarvoURL::Element(Separator()));
            m_pos += 3;
            m_separator = kBackslash;
        }
    }

    /// Names joined by separators. In a machine path the first name may not be followed by a full stop.
    bool Names(bool machinePath)
    {
        for (bool first = true; !AtEnd(); first = false) {
            const size_t start = m_pos;
            if (!Name())
                return false;
            const size_t nameEnd = m_pos;
            if (AtEnd())
                return AddName(start, nameEnd);
            const char16_t next = m_text[m_pos++];
            if (next == kDot && machinePath && first)
                return false;
            if (next != kDot && next != kBackslash)
                return false;
            if (AtEnd()) // a trailing backslash adds nothing; a trailing full stop is part of the name
                return AddName(start, next == kDot ? m_pos : nameEnd);
            AddName(start, nameEnd);
            m_separator = next;
        }
        return true;
    }

    bool Name()
    {
        if (AtEnd())
            return false;
        if (m_text[m_pos] == kQuote) {
            for (++m_pos; !AtEnd(); ++m_pos) {
                if (m_text[m_pos] != kQuote)
                    continue;
                if (Peek(1) != kQuote) {
                    ++m_pos;
                    return true;
                }
                ++m_pos;
            }
            return false;
        }
        const size_t start = m_pos;
        while (!AtEnd() && !IsSpecial(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }

    bool AddName(size_t start, size_t end)
    {
        if (!m_out)
            return true;
        const std::u16string_view name = m_text.substr(start, end - start);
        const WideString text =
            name.front() == kQuote ? surlparse::unquote(name.data(), name.data() + name.size()) : WideString(name);
        Add(SarvoURL::Element(Separator(), text));
        return true;
    }

    char16_t Separator() const { return m_out->empty() ? char16_t{} : m_separator; }
    void Add(const SarvoURL::Element& element) { m_out->push_back(element); }

    std::u16string_view m_text;
    SarvoURL::ElementList* m_out;
    size_t m_pos = 0;
    char16_t m_separator = 0;
};

} // namespace

SarvoURL::Element::Element(char16_t separator) : m_separator(separator), m_leading(separator == 0)
{
    CheckSeparator(separator);
}

SarvoURL::Element::Element(char16_t separator, const WideString& text)
    : m_text(text), m_separator(separator), m_dots(false), m_leading(separator == 0)
{
    CheckSeparator(separator);
    if (text.empty())
        ThrowSyntax(__LINE__);
}

const WideString& SarvoURL::Element::text() const
{
    if (m_dots)
        ThrowSyntax(__LINE__);
    return m_text;
}

void SarvoURL::Element::setText(const WideString& text)
{
    if (text.empty())
        ThrowSyntax(__LINE__);
    m_text = text;
    m_dots = false;
}

void SarvoURL::Element::setLeading(bool leading)
{
    m_leading = leading;
    if (leading)
        m_separator = 0;
    else if (m_separator == 0)
        m_separator = kBackslash;
}

void SarvoURL::Element::swap(Element& other) noexcept
{
    m_text.swap(other.m_text);
    std::swap(m_separator, other.m_separator);
    std::swap(m_dots, other.m_dots);
    std::swap(m_leading, other.m_leading);
}

bool operator==(const SarvoURL::Element& a, const SarvoURL::Element& b)
{
    if (a.m_dots || b.m_dots)
        return a.m_dots == b.m_dots;
    return a.m_text.compare(b.m_text) == 0;
}

bool operator<(const SarvoURL::Element& a, const SarvoURL::Element& b)
{
    if (a.m_dots || b.m_dots)
        return a.m_dots && !b.m_dots;
    return a.m_text.compare(b.m_text) < 0;
}

uint32_t SarvoURL::Element::serializationSize() const
{
    return 1 + (m_separator ? 2 : 0) + m_text.serializedSize();
}

void SarvoURL::Element::serialize(char*& cursor, char* end) const
{
    checkWriteBounds(serializationSize(), cursor, end);
    const uint8_t flags =
        (m_dots ? kFlagDots : 0) | (m_leading ? kFlagLeading : 0) | (m_separator ? kFlagSeparator : 0);
    bxl::serialize(flags, cursor, end);
    if (m_separator)
        bxl::serialize(uint16_t(m_separator), cursor, end);
    m_text.serialize(cursor, end);
}

void SarvoURL::Element::deserialize(const char*& cursor, const char* end)
{
    const char* at = cursor;
    Element fresh;
    uint8_t flags = 0;
    bxl::deserialize(flags, at, end);
    fresh.m_dots = (flags & kFlagDots) != 0;
    fresh.m_leading = (flags & kFlagLeading) != 0;
    if (flags & kFlagSeparator) {
        uint16_t separator = 0;
        bxl::deserialize(separator, at, end);
        fresh.m_separator = char16_t(separator);
    }
    fresh.m_text.deserialize(at, end);
    swap(fresh);
    cursor = at;
}

SarvoURL::SarvoURL(const char16_t* text) : SarvoURL(WideString(text)) {}

SarvoURL::SarvoURL(const WideString& text)
{
    parse(text);
}

SarvoURL::SarvoURL(const SarvoURL& url, const_iterator position)
    : m_elements(url.m_elements.begin(), position), m_type(url.m_type)
{}

SarvoURL::SarvoURL(const_iterator first, const_iterator last, int32_t type) : m_elements(first, last), m_type(type)
{
    if (!m_elements.empty())
        m_elements.front().setLeading(true);
}

void SarvoURL::parse(const WideString& text)
{
    // The text up to its first zero is the URL.
    const std::u16string_view view(text.c_str());
    if (!Scanner(view, nullptr).Run())
        ThrowSyntax(__LINE__, text);
    SarvoURL fresh;
    fresh.m_type = TypeOf(view);
    Scanner(view, &fresh.m_elements).Run();
    swap(fresh);
}

bool SarvoURL::isValid(const WideString& text)
{
    return Scanner(std::u16string_view(text.c_str()), nullptr).Run();
}

int32_t SarvoURL::typeOf(const char16_t* text)
{
    return TypeOf(text ? std::u16string_view(text) : std::u16string_view());
}

int32_t SarvoURL::typeOf(const WideString& text)
{
    return TypeOf(text.view());
}

void SarvoURL::setType(int32_t type)
{
    if (type == 0)
        throw exception::InvalidArgument(kSource, __LINE__);
    m_type = type;
}

SarvoURL::iterator SarvoURL::find(char16_t separator)
{
    const auto found = std::as_const(*this).find(separator);
    return m_elements.begin() + (found - m_elements.begin());
}

SarvoURL::const_iterator SarvoURL::find(char16_t separator) const
{
    if (separator != kDot && separator != kBackslash)
        ThrowSyntax(__LINE__, WideString(1, separator));
    for (auto at = m_elements.begin(); at != m_elements.end(); ++at) {
        if (at->separator() == separator)
            return at;
    }
    return m_elements.end();
}

void SarvoURL::swap(SarvoURL& other) noexcept
{
    m_elements.swap(other.m_elements);
    std::swap(m_type, other.m_type);
}

void SarvoURL::append(const Element& element)
{
    if (element.isDots())
        ThrowSyntax(__LINE__);
    if (m_elements.empty()) {
        Element first(element);
        first.setLeading(true);
        m_elements.push_back(first);
        return;
    }
    if (element.separator() == 0)
        ThrowSyntax(__LINE__);
    m_elements.push_back(element);
}

void SarvoURL::prepend(const Element& element)
{
    if (element.isDots() && m_type != k_relative)
        ThrowSyntax(__LINE__);
    Element first(element);
    first.setLeading(true);
    if (!m_elements.empty())
        m_elements.front().setLeading(false);
    m_elements.insert(m_elements.begin(), first);
}

void SarvoURL::Add(const Element& element, bool firstOfOther, char16_t separator)
{
    m_elements.push_back(element);
    Element& added = m_elements.back();
    if (m_elements.size() == 1) {
        added.setLeading(true);
    } else if (firstOfOther) {
        added.m_separator = separator;
        added.m_leading = false;
    }
}

void SarvoURL::append(const SarvoURL& other, char16_t separator)
{
    const ElementList elements(other.m_elements); // `other` may be this URL
    for (uint32_t i = 0; i < elements.size(); ++i) {
        const Element& element = elements[i];
        if (element.isDots()) {
            if (!m_elements.empty()) {
                const bool lastIsDots = m_elements.back().isDots();
                if (m_type == k_rooted && lastIsDots)
                    continue; // a rooted URL keeps at most one leading ".."
                if (!lastIsDots) {
                    m_elements.pop_back();
                    continue;
                }
            } else if (m_type == k_machine || m_type == k_localMachine) {
                continue;
            }
        }
        Add(element, i == 0, separator);
    }
}

void SarvoURL::append(const WideString& text, char16_t separator)
{
    append(SarvoURL(text), separator);
}

SarvoURL operator+(const SarvoURL& a, const SarvoURL& b)
{
    SarvoURL result(a);
    result.append(b, kBackslash);
    return result;
}

WideString SarvoURL::prefix(int32_t type)
{
    switch (type) {
    case k_machine: return u"\\\\";
    case k_localMachine: return u"\\\\.\\";
    case k_rooted: return u"\\";
    case k_relative: return WideString();
    default: return u"ERROR";
    }
}

WideString SarvoURL::toString() const
{
    WideString text = prefix(m_type);
    for (const Element& element : m_elements) {
        if (element.separator())
            text.push_back(element.separator());
        if (element.isDots())
            text.append(u"..");
        else if (element.isLeading() && m_type == k_machine)
            text.append(element.m_text);
        else
            text.append(surlparse::quoteIfNeeded(element.m_text, true));
    }
    // ".." is an element only with the backslash that ends it: without one the text would be no URL.
    if (!m_elements.empty() && m_elements.back().isDots())
        text.push_back(kBackslash);
    return text;
}

bool operator<(const SarvoURL& a, const SarvoURL& b)
{
    if (a.m_type != b.m_type)
        return a.m_type < b.m_type;
    return a.m_elements < b.m_elements;
}

uint32_t SarvoURL::serializationSize() const
{
    uint32_t size = 1 + 4 + 4;
    for (const Element& element : m_elements)
        size += element.serializationSize();
    return size;
}

void SarvoURL::serialize(char*& cursor, char* end) const
{
    checkWriteBounds(serializationSize(), cursor, end);
    bxl::serialize(kFormat, cursor, end);
    bxl::serialize(m_type, cursor, end);
    bxl::serialize(m_elements.size(), cursor, end);
    for (const Element& element : m_elements)
        element.serialize(cursor, end);
}

void SarvoURL::deserialize(const char*& cursor, const char* end)
{
    const char* at = cursor;
    SarvoURL fresh;
    uint8_t format = 0;
    bxl::deserialize(format, at, end);
    bxl::deserialize(fresh.m_type, at, end);
    uint32_t count = 0;
    bxl::deserialize(count, at, end);
    checkReadBounds(count, at, end);
    // Grown by the elements actually read, so a large count costs no more than the bytes that carry it.
    for (uint32_t i = 0; i < count; ++i) {
        Element element;
        element.deserialize(at, end);
        fresh.m_elements.push_back(element);
    }
    swap(fresh);
    cursor = at;
}

} // namespace qv::bxl
