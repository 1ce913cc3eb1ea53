/*
 * Checks SarvoURL, a sequence of elements joined by backslashes or dots, from text to elements and
 * back, and through its byte form. Shape spells out the parsed structure and Printed gives the
 * text from toString, so the tables can state both as plain strings. The type follows from the
 * start of the text: 1 for two backslashes, 2 for two backslashes and a dot, 3 for one backslash,
 * 4 for none of these. It affects which later forms are legal, how surplus parent elements resolve
 * and how URLs sort.
 */
#include "qv/bxl/SarvoURL.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/SarvoURLParse.h"
#include "tests/qv/bxl/Bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::bxl;
using Element = SarvoURL::Element;

namespace {

std::string Narrow(const WideString& text)
{
    return WideToAnsi(text).c_str();
}

/// Each element as its separator, then ".." or its text in brackets; "!" marks a leading flag that does not match
/// the separator.
std::string Shape(const SarvoURL& url)
{
    std::string shape = std::to_string(url.type()) + ":";
    for (const Element& element : url) {
        shape += ' ';
        if (element.separator())
            shape += char(element.separator());
        shape += element.isDots() ? ".." : "[" + Narrow(element.text()) + "]";
        if (element.isLeading() != (element.separator() == 0))
            shape += '!';
    }
    return shape;
}

std::string Printed(const char16_t* text)
{
    return Narrow(SarvoURL(text).toString());
}

std::vector<char> Bytes(const SarvoURL& url)
{
    std::vector<char> bytes(url.serializationSize());
    // A separate variable, because serialize takes a cursor that it can move.
    char* cursor = bytes.data();
    url.serialize(cursor, bytes.data() + bytes.size());
    return bytes;
}

} // namespace

TEST(SarvoURL, AcceptedTexts)
{
    const struct
    {
        const char16_t* text;
        const char* shape;
    } cases[] = {
        {u"", "4:"},
        {u"\\", "3:"},
        {u"\\\\", "1:"},
        {u"\\\\.", "2:"},
        {u"\\\\.\\", "2:"},
        {u"abc", "4: [abc]"},
        {u"a\\b.c", "4: [a] \\[b] .[c]"},
        {u"..\\..\\a", "4: .. \\.. \\[a]"},
        {u"..\\", "4: .."},
        {u"\\..\\a", "3: .. \\[a]"},
        {u"\\\\m.n\\x\\y.z", "1: [m.n] \\[x] \\[y] .[z]"},
        {u"\\\\.\\a\\b", "2: [a] \\[b]"},
        {u"\\\\10.0.0.1\\x", "1: [10.0.0.1] \\[x]"},
        {u"\\\\m..n", "1: [m..n]"},
        {u"\\\\m\\o\\p.q", "1: [m] \\[o] \\[p] .[q]"},
        {u"'a.b'", "4: [a.b]"},
        {u"'a''b'", "4: [a'b]"},
        {u"a.'b.c'", "4: [a] .[b.c]"},
        {u"'a\\b\r\n'", "4: [a\\b\r\n]"},
        {u"a.", "4: [a.]"},
        {u"'a'.", "4: [a.]"},
        {u"''.", "4: [.]"},
        {u"a\\b\\", "4: [a] \\[b]"},
        {u"a/b c", "4: [a/b c]"},
        {u"\\a", "3: [a]"},
    };
    for (const auto& [text, shape] : cases) {
        EXPECT_TRUE(SarvoURL::isValid(text)) << Narrow(text);
        EXPECT_EQ(Shape(SarvoURL(text)), shape) << Narrow(text);
    }
}

TEST(SarvoURL, RejectedTextsThrowWithTheText)
{
    // Parent elements belong at the front, and a URL with one leading backslash takes a single
    // one. Under a host or the local form a dot may not follow the first name: \\m\o\p.q is
    // accepted above, \\m\o.p is not. A quote must open at the start of a name and close at its
    // end, and line breaks need quotes.
    for (const char16_t* text :
         {u"..",          u".a",       u"a..b",       u"a\\.b",     u"a.\\b",      u"a\\\\b", u"\\\\\\a",   u"\\..",
          u"\\..\\..\\a", u"a\\..\\b", u"\\\\m\\o.p", u"\\\\m\\o.", u"\\\\.\\a.b", u"\\\\.x", u"\\\\m\\..", u"\\\\'m'",
          u"\\\\m n\\x",  u"'abc",     u"'a'b",       u"a'b",       u"a\rb",       u"a\nb",   u"a.\n"}) {
        EXPECT_FALSE(SarvoURL::isValid(text)) << Narrow(text);
        try {
            SarvoURL url(text);
            ADD_FAILURE() << Narrow(text);
        } catch (const exception::SyntaxError& e) {
            EXPECT_EQ(std::string(e.what()), "SyntaxError: " + Narrow(text));
        }
    }
    // The grammar takes an empty quoted name, but no element can hold it.
    EXPECT_TRUE(SarvoURL::isValid(u"a\\''"));
    try {
        SarvoURL url(u"a\\''");
        ADD_FAILURE();
    } catch (const exception::SyntaxError& e) {
        // This error is thrown without the URL's text, unlike the grammar errors above.
        EXPECT_STREQ(e.what(), "SyntaxError");
    }
}

TEST(SarvoURL, PrintingGivesTheTextBack)
{
    // These texts are already in the form that toString gives, so parsing and printing have to
    // cancel out exactly.
    for (const char16_t* text :
         {u"abc", u"a\\b.c", u"..\\..\\a", u"\\..\\a", u"\\\\m.n\\x\\y.z", u"\\\\.\\a\\b", u"'a.b'", u"'a''b'",
          u"a.'b.c'", u"a/b c", u"\\\\1.2.3.4\\x\\y.z", u"\\\\.\\'a.b'", u"\\\\", u"\\", u"\\\\.\\", u""})
        EXPECT_EQ(Printed(text), Narrow(text));

    // Quotes are decided anew when printing: "a." needs them because of its dot, and ab loses the
    // ones it came with.
    EXPECT_EQ(Printed(u"a."), "'a.'");
    EXPECT_EQ(Printed(u"'ab'"), "ab");
    EXPECT_EQ(Printed(u"a\\b\\"), "a\\b");
    // Trailing ".." elements keep the backslash that makes them elements.
    EXPECT_EQ(Printed(u"..\\"), "..\\");
    EXPECT_EQ(Printed(u"..\\..\\"), "..\\..\\");
    EXPECT_EQ(Printed(u"\\..\\"), "\\..\\");
    EXPECT_EQ(Printed(u"\\\\m\\'x.y'"), "\\\\m\\'x.y'");

    SarvoURL url;
    url.append(Element(0, u"it's"));
    // A line break is legal inside an element, but its name has to be quoted to be parsed again.
    url.append(Element(u'\\', u"line\nfeed"));
    EXPECT_EQ(Narrow(url.toString()), "'it''s'\\'line\nfeed'");
    // Type 7 has no prefix to print, so ERROR takes its place and the elements follow as usual.
    url.setType(7);
    EXPECT_EQ(Narrow(url.toString()), "ERROR'it''s'\\'line\nfeed'");
}

TEST(SarvoURL, Elements)
{
    EXPECT_THROW(Element(u'/'), exception::SyntaxError);
    try {
        Element(u'/', u"a");
        ADD_FAILURE();
    } catch (const exception::SyntaxError& e) {
        EXPECT_STREQ(e.what(), "SyntaxError: /");
    }
    EXPECT_THROW(Element(u'.', u""), exception::SyntaxError);
    // An element built without text is a parent element. It has no name, so asking for one throws.
    const Element dots;
    EXPECT_TRUE(dots.isDots() && dots.isLeading() && dots.separator() == 0);
    EXPECT_THROW(dots.text(), exception::SyntaxError);

    Element element(u'.', u"x");
    EXPECT_FALSE(element.isLeading());
    element.setLeading(true);
    EXPECT_EQ(element.separator(), 0);
    // The former separator is not remembered. Becoming leading sets it to 0, and leaving that
    // state gives a backslash, not the dot it was built with.
    element.setLeading(false);
    EXPECT_EQ(element.separator(), u'\\');
    Element renamed;
    renamed.setText(u"named");
    EXPECT_FALSE(renamed.isDots());

    // Equality and order ignore the separator and the letter case, and parent elements come before
    // names.
    EXPECT_EQ(Element(0, u"A"), Element(u'.', u"a"));
    EXPECT_FALSE(Element(0, u"A") < Element(0, u"a"));
    EXPECT_LT(Element(u'\\'), Element(0, u"a"));
    EXPECT_FALSE(Element(u'\\') < Element());

    const SarvoURL url(u"a\\b.c\\d");
    // find gives the first element with that separator: d also has a backslash, but b at index 1
    // comes before it.
    EXPECT_EQ(url.find(u'.') - url.begin(), 2);
    EXPECT_EQ(url.find(u'\\') - url.begin(), 1);
    const SarvoURL single(u"a");
    EXPECT_EQ(single.find(u'\\'), single.end());
    // 0 marks a leading element and is not a separator that can be searched for.
    EXPECT_THROW(url.find(0), exception::SyntaxError);
    EXPECT_THROW(url.at(4), exception::OutOfRange);
    EXPECT_EQ(Narrow(url.at(3).text()), "d");
    // The end iterator is excluded, so elements 0 and 1 remain. In the range below, b becomes the
    // first element and loses its backslash.
    EXPECT_EQ(Shape(SarvoURL(url, url.begin() + 2)), "4: [a] \\[b]");
    EXPECT_EQ(Shape(SarvoURL(url.begin() + 1, url.end(), 3)), "3: [b] .[c] \\[d]");
}

TEST(SarvoURL, TypeAndAddingElements)
{
    SarvoURL url(u"a");
    EXPECT_THROW(url.setType(0), exception::InvalidArgument);
    EXPECT_EQ(url.type(), 4);

    SarvoURL empty;
    // The first element of a URL has no separator, so the dot is dropped. Once there is one, a
    // further element must bring its separator, and a parent element is refused.
    empty.append(Element(u'.', u"x"));
    EXPECT_EQ(Shape(empty), "4: [x]");
    EXPECT_THROW(empty.append(Element(0, u"y")), exception::SyntaxError);
    EXPECT_THROW(empty.append(Element(u'\\')), exception::SyntaxError);
    empty.append(Element(u'.', u"y"));
    EXPECT_EQ(Narrow(empty.toString()), "x.y");

    SarvoURL local(u"\\\\.\\b");
    // The type changes before the host goes in front. Under type 2 a prepended name is an ordinary
    // element, as stillLocal shows. In both cases the element that was first gains a backslash.
    local.setType(1);
    local.prepend(Element(0, u"localhost"));
    EXPECT_EQ(Narrow(local.toString()), "\\\\localhost\\b");
    SarvoURL stillLocal(u"\\\\.\\b");
    stillLocal.prepend(Element(u'.', u"a"));
    EXPECT_EQ(Shape(stillLocal), "2: [a] \\[b]");
    // The local form refuses a parent element in front, while the relative URL below takes one.
    EXPECT_THROW(stillLocal.prepend(Element()), exception::SyntaxError);
    SarvoURL relative(u"a");
    relative.prepend(Element());
    EXPECT_EQ(Narrow(relative.toString()), "..\\a");
}

TEST(SarvoURL, AppendingResolvesParentElements)
{
    // Each .. on the right removes the last element on the left, however it was joined: a.b and
    // ..\c give a\c. A surplus .. is kept by a relative URL and discarded by the local form. In
    // \..\a the .. already present absorbs the surplus one. In \\m\a the host is removed as well,
    // so c takes its place. The right side's own type is ignored, so \\m\b adds plain names.
    const struct
    {
        const char16_t* left;
        const char16_t* right;
        const char* result;
    } cases[] = {
        {u"a\\b", u"..\\c", "a\\c"},
        {u"a.b", u"..\\c", "a\\c"},
        {u"a", u"..\\..\\c", "..\\c"},
        {u"\\a", u"..\\..\\c", "\\..\\c"},
        {u"\\\\m\\a", u"..\\..\\c", "\\\\c"},
        {u"\\\\.\\a", u"..\\..\\c", "\\\\.\\c"},
        {u"a", u"\\\\m\\b", "a\\m\\b"},
        {u"a", u"b.c", "a\\b.c"},
        {u"", u"b.c", "b.c"},
        {u"\\..\\a", u"..\\..\\c", "\\..\\c"},
    };
    for (const auto& [left, right, result] : cases)
        EXPECT_EQ(Narrow((SarvoURL(left) + SarvoURL(right)).toString()), result)
            << Narrow(left) << " + " << Narrow(right);

    SarvoURL dotted(u"a");
    // The separator argument joins the first new element; c after it keeps its own backslash.
    dotted.append(SarvoURL(u"b\\c"), u'.');
    EXPECT_EQ(Narrow(dotted.toString()), "a.b\\c");
    // The text form is parsed and resolved in the same way: .. removes c, then d is joined to b.
    dotted.append(WideString(u"..\\d"), u'\\');
    EXPECT_EQ(Narrow(dotted.toString()), "a.b\\d");
    // Appending a URL to itself must use the three elements it had at the start, although the list
    // grows meanwhile. The result has six.
    dotted.append(dotted, u'.');
    EXPECT_EQ(Narrow(dotted.toString()), "a.b\\d.a.b\\d");
}

TEST(SarvoURL, Ordering)
{
    // Types are compared before names, so z under type 1 sorts ahead of a relative a.
    EXPECT_LT(SarvoURL(u"\\\\z"), SarvoURL(u"a"));
    EXPECT_LT(SarvoURL(u"\\\\z"), SarvoURL(u"\\\\.\\a"));
    EXPECT_LT(SarvoURL(u"..\\a"), SarvoURL(u"a"));
    EXPECT_LT(SarvoURL(u"a"), SarvoURL(u"a\\b"));
    EXPECT_LT(SarvoURL(u"a"), SarvoURL(u"b"));
    EXPECT_FALSE(SarvoURL(u"A") < SarvoURL(u"a"));
    EXPECT_FALSE(SarvoURL(u"a") < SarvoURL(u"A"));
    // Neither is less than the other, so a sorted container would take a\b and a.b as the same key
    // although they print differently.
    EXPECT_FALSE(SarvoURL(u"a\\b") < SarvoURL(u"a.b"));
    EXPECT_FALSE(SarvoURL(u"a.b") < SarvoURL(u"a\\b"));
}

TEST(SarvoURL, ByteForm)
{
    EXPECT_EQ(Bytes(SarvoURL()), test::Chars("01 04 00 00 00 00 00 00 00"));
    EXPECT_EQ(Bytes(SarvoURL(u"a\\b")),
              test::Chars("01 04 00 00 00 02 00 00 00 02 01 00 00 00 61 04 5c 00 01 00 00 00 62"));
    EXPECT_EQ(Bytes(SarvoURL(u"a")).size(), 15u);
    const auto dots = Bytes(SarvoURL(u"..\\a"));
    ASSERT_EQ(dots.size(), 22u);
    EXPECT_EQ(std::vector<char>(dots.begin() + 9, dots.begin() + 14), test::Chars("03 00 00 00 00"));

    for (const char16_t* text : {u"\\\\m\\x\\y.z", u"\\\\.\\'a.b'\\c", u"..\\..\\d\u20ac", u"\\..\\a"}) {
        const SarvoURL url(text);
        const auto bytes = Bytes(url);
        // Holds an element beforehand, to show that reading replaces the old content and does not
        // add to it.
        SarvoURL read(u"old");
        const char* cursor = bytes.data();
        read.deserialize(cursor, bytes.data() + bytes.size());
        EXPECT_EQ(cursor, bytes.data() + bytes.size());
        EXPECT_EQ(Shape(read), Shape(url)) << Narrow(text);
    }

    // One byte short of the 15 that this URL needs. The failed call must leave the cursor at the
    // start.
    std::vector<char> small(14);
    char* out = small.data();
    EXPECT_THROW(SarvoURL(u"a").serialize(out, small.data() + small.size()), exception::BufferOverflow);
    EXPECT_EQ(out, small.data());
}

TEST(SarvoURL, HostileBytesLeaveTargetAndCursorAlone)
{
    const char* records[] = {
        "01 04 00 00 00 01 00 00 00",                   // one element announced, none there
        "01 04 00 00 00 ff ff ff ff 00 00 00 00 00",    // a count beyond the bytes
        "01 04 00 00 00 01 00 00 00 04 5c",             // a separator cut short
        "01 04 00 00 00 01 00 00 00 00 ff ff ff 7f 61", // a text longer than the bytes
        "01 04 00 00 00 01 00 00 00 00 01 00 00 00 ff", // a text that is not UTF-8
        "01 04 00 00",
    };
    for (const char* hex : records) {
        const auto bytes = test::Chars(hex);
        // Begins with a different type and two elements, so a read that gave up halfway would show
        // in the printed text.
        SarvoURL url(u"\\\\m\\kept");
        const char* cursor = bytes.data();
        // The exception type is left open for the table; the check after the loop names it for the
        // first record.
        EXPECT_ANY_THROW(url.deserialize(cursor, bytes.data() + bytes.size())) << hex;
        EXPECT_EQ(cursor, bytes.data());
        EXPECT_EQ(Narrow(url.toString()), "\\\\m\\kept");
    }
    const auto bytes = test::Chars("01 04 00 00 00 01 00 00 00");
    SarvoURL url;
    const char* cursor = bytes.data();
    EXPECT_THROW(url.deserialize(cursor, bytes.data() + bytes.size()), exception::DeserializationError);
}

TEST(SarvoURL, Quoting)
{
    // With false the inner quotes are doubled, but none are put around the text.
    EXPECT_EQ(Narrow(surlparse::quote(u"it's", false)), "it''s");
    // Slash, space and tab do not call for quotes, so the text comes back unchanged.
    EXPECT_EQ(Narrow(surlparse::quoteIfNeeded(u"a/b c\t", true)), "a/b c\t");
    EXPECT_TRUE(surlparse::quoteIfNeeded(u"", true).empty());
    EXPECT_EQ(Narrow(surlparse::unquoteIfQuoted(u"plain'")), "plain'");
    // The quoted part may end before the text does: a''b yields a'b, and the c after the closing
    // quote is kept. Without an opening quote nothing changes.
    EXPECT_EQ(Narrow(surlparse::unquoteIfQuoted(u"'a''b'c")), "a'bc");
    EXPECT_TRUE(surlparse::startsWithName(u"a\\"));
    EXPECT_TRUE(surlparse::startsWithName(u"'a''b'.x"));
    // An unclosed quote does not make a name, because the doubled quote inside stands for a
    // character and closes nothing.
    EXPECT_FALSE(surlparse::startsWithName(u"'a''b"));
    EXPECT_FALSE(surlparse::startsWithName(u".a"));
    EXPECT_FALSE(surlparse::startsWithName(u""));
    EXPECT_TRUE(surlparse::isSeparator(u'.') && surlparse::isSeparator(u'\\') && !surlparse::isSeparator(u'/'));
    // typeOf goes by the prefix alone: this text gets type 2 although isValid refuses it above. A
    // null text counts as relative.
    EXPECT_EQ(SarvoURL::typeOf(u"\\\\.x"), 2);
    EXPECT_EQ(SarvoURL::typeOf(static_cast<const char16_t*>(nullptr)), 4);
}
