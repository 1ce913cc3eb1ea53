// The address of an item reached over the Sarvo XT protocol: an optional machine followed by a path of names, with
// a wide text form and a little-endian byte form.
#pragma once

#include "qv/bxl/StringBase.h"
#include "qv/bxl/Vector.h"

#include <cstdint>

namespace qv::bxl {

class SarvoURL
{
public:
    /// How the path is anchored; other values print as "ERROR".
    enum Type : int32_t
    {
        k_machine = 1,      ///< "\\machine\path": the first element names the machine
        k_localMachine = 2, ///< "\\.\path": the machine the code runs on
        k_rooted = 3,       ///< "\path"
        k_relative = 4,     ///< "path"
    };

    /// One name of the path, or "..", with the separator written in front of it.
    class Element
    {
    public:
        /// A ".." element, first of its URL.
        Element() = default;
        /// A ".." element; the separator is 0, backslash or full stop, else `SyntaxError`.
        explicit Element(char16_t separator);
        /// A name, which may not be empty.
        Element(char16_t separator, const WideString& text);

        /// `SyntaxError` for a ".." element.
        const WideString& text() const;
        void setText(const WideString& text);
        char16_t separator() const noexcept { return m_separator; }
        bool isDots() const noexcept { return m_dots; }
        bool isLeading() const noexcept { return m_leading; }
        bool hasText() const noexcept { return !m_text.empty(); }
        /// Leading elements have no separator; one that stops leading gets a backslash unless it has a separator.
        void setLeading(bool leading);
        void swap(Element& other) noexcept;

        /// ".." elements are equal and come first; names compare ignoring letter case. Separators do not count.
        friend bool operator==(const Element& a, const Element& b);
        friend bool operator<(const Element& a, const Element& b);

        /// Flags, the separator when there is one, then the text as a UTF-8 count and bytes.
        uint32_t serializationSize() const;
        void serialize(char*& cursor, char* end) const;
        /// Takes the values as they are, without checking them against the rules of a parsed URL.
        void deserialize(const char*& cursor, const char* end);

    private:
        friend class SarvoURL;

        WideString m_text;
        char16_t m_separator = 0;
        bool m_dots = true;
        bool m_leading = true;
    };

    using ElementList = Vector<Element>;
    using iterator = ElementList::iterator;
    using const_iterator = ElementList::const_iterator;

    /// An empty relative URL.
    SarvoURL() = default;
    /// Parses the text up to its first zero; `SyntaxError` when it is not a URL.
    SarvoURL(const char16_t* text);
    SarvoURL(const WideString& text);
    SarvoURL(const SarvoURL& other) = default;
    SarvoURL& operator=(const SarvoURL& other) = default;
    /// The elements before `position`, with the same type.
    SarvoURL(const SarvoURL& url, const_iterator position);
    /// Copies of the range, the first made leading.
    SarvoURL(const_iterator first, const_iterator last, int32_t type);

    /// Whether the text is a URL; allocates nothing and throws nothing.
    static bool isValid(const WideString& text);
    /// The type that the first characters announce.
    static int32_t typeOf(const char16_t* text);
    static int32_t typeOf(const WideString& text);

    int32_t type() const noexcept { return m_type; }
    /// Any value but 0, which raises `InvalidArgument`. The elements stay as they are.
    void setType(int32_t type);

    uint32_t size() const noexcept { return m_elements.size(); }
    iterator begin() noexcept { return m_elements.begin(); }
    iterator end() noexcept { return m_elements.end(); }
    const_iterator begin() const noexcept { return m_elements.begin(); }
    const_iterator end() const noexcept { return m_elements.end(); }
    /// `OutOfRange` beyond the last element.
    Element& at(uint32_t index) { return m_elements.at(index); }
    const Element& at(uint32_t index) const { return m_elements.at(index); }
    /// The first element with that separator, a full stop or a backslash; `SyntaxError` for any other.
    iterator find(char16_t separator);
    const_iterator find(char16_t separator) const;

    void swap(SarvoURL& other) noexcept;

    /// Not a ".." element; after the first, only one with a separator.
    void append(const Element& element);
    /// Puts the element first; ".." only at the front of a relative URL.
    void prepend(const Element& element);
    /// Appends the other URL's elements, resolving ".." against what is already here; the first appended element
    /// takes the separator. The other URL's type does not count.
    void append(const SarvoURL& other, char16_t separator);
    /// Appends the elements of a relative path text in the same way.
    void append(const WideString& text, char16_t separator);
    friend SarvoURL operator+(const SarvoURL& a, const SarvoURL& b);

    WideString toString() const;
    static WideString prefix(int32_t type);

    /// By type, then by elements.
    friend bool operator<(const SarvoURL& a, const SarvoURL& b);

    /// A format byte 1, the type, the count, then each element.
    uint32_t serializationSize() const;
    /// Checks that the whole form fits before it writes anything.
    void serialize(char*& cursor, char* end) const;
    /// Changes neither this URL nor the cursor unless the whole form was read.
    void deserialize(const char*& cursor, const char* end);

private:
    void parse(const WideString& text);
    void Add(const Element& element, bool firstOfOther, char16_t separator);

    ElementList m_elements;
    int32_t m_type = k_relative;
};

} // namespace qv::bxl
