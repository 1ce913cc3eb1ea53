#include "qv/bxl/CompareText.h"

#include <cstdint>

namespace qv::bxl::osdep {

namespace {

int Value(char c)
{
    return uint8_t(c);
}

int Value(char16_t c)
{
    return uint16_t(c);
}

int Upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int Same(int c)
{
    return c;
}

template <typename C, int (*Map)(int)>
int CompareRanges(const C* first1, const C* last1, const C* first2, const C* last2)
{
    for (; first1 != last1 && first2 != last2; ++first1, ++first2) {
        const int a = Map(Value(*first1));
        const int b = Map(Value(*first2));
        if (a != b)
            return a - b;
    }
    return int(last1 - first1) - int(last2 - first2);
}

/// Stops at the first difference or at the end of either text; the zero that ends one text orders it first. Where a
/// text ends, narrow texts answer the difference of the mapped characters, wide texts that of the characters as they
/// are.
template <typename C, int (*Map)(int)>
int CompareTexts(const C* a, const C* b)
{
    for (;; ++a, ++b) {
        const int x = Value(*a);
        const int y = Value(*b);
        if (x == 0 || y == 0)
            return sizeof(C) == 1 ? Map(x) - Map(y) : x - y;
        if (Map(x) != Map(y))
            return Map(x) - Map(y);
    }
}

} // namespace

int CompareNoCase(const char* a, const char* b)
{
    return CompareTexts<char, Upper>(a, b);
}

int CompareNoCase(const char16_t* a, const char16_t* b)
{
    return CompareTexts<char16_t, Upper>(a, b);
}

int CompareNoCase(const char* first1, const char* last1, const char* first2, const char* last2)
{
    return CompareRanges<char, Upper>(first1, last1, first2, last2);
}

int CompareNoCase(const char16_t* first1, const char16_t* last1, const char16_t* first2, const char16_t* last2)
{
    return CompareRanges<char16_t, Upper>(first1, last1, first2, last2);
}

int CompareExact(const char* a, const char* b)
{
    return CompareTexts<char, Same>(a, b);
}

int CompareExact(const char16_t* a, const char16_t* b)
{
    return CompareTexts<char16_t, Same>(a, b);
}

int CompareExact(const char* first1, const char* last1, const char* first2, const char* last2)
{
    return CompareRanges<char, Same>(first1, last1, first2, last2);
}

int CompareExact(const char16_t* first1, const char16_t* last1, const char16_t* first2, const char16_t* last2)
{
    return CompareRanges<char16_t, Same>(first1, last1, first2, last2);
}

} // namespace qv::bxl::osdep
