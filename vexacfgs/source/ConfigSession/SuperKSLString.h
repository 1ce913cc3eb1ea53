// The configuration server's string, with its byte-stream form: a 32-bit length and the characters, no terminator.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"

#include <compare>
#include <string>
#include <string_view>

/// The text is what lies before the first NUL, so a buffer from `Reserve` that the driver wrote into reads rightly as
/// it stands; `Remeasure` gives back the room after the text.
class SuperKSLString
{
public:
    SuperKSLString() = default;
    SuperKSLString(const char* text) : m_text(text ? text : "") {}
    SuperKSLString(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

    const char* c_str() const { return m_text.c_str(); }
    std::string_view View() const;
    size_t Length() const { return View().size(); }
    bool Empty() const { return Length() == 0; }

    /// A writable buffer of at least `bytes` bytes that holds the text and zeros after it.
    char* Reserve(size_t bytes);
    /// Takes the text as what now lies before the first NUL of the buffer.
    void Remeasure();

    /// The length and the characters of the text.
    ConfigStatus Save(ByteStream_struct& stream) const;
    /// A length of 0 gives the empty text; otherwise the text is the characters before a NUL among the next `length`
    /// bytes, and the cursor moves past all of them. A short stream leaves the text as it was.
    ConfigStatus Load(ByteStream_struct& stream);

    /// Byte-wise, as unsigned characters; letter case counts.
    friend bool operator==(const SuperKSLString& left, const SuperKSLString& right)
    {
        return left.View() == right.View();
    }
    friend std::strong_ordering operator<=>(const SuperKSLString& left, const SuperKSLString& right)
    {
        return left.View().compare(right.View()) <=> 0;
    }

private:
    std::string m_text;
};
