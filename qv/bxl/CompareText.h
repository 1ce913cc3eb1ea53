// Three-way comparison of narrow and wide texts, with and without regard to letter case.
#pragma once

namespace qv::bxl::osdep {

// Narrow characters count as unsigned 8-bit values, wide ones as unsigned 16-bit values. Letter case is that of the
// "C" locale: only a to z map to A to Z. A zero inside a range is an ordinary character.

int CompareNoCase(const char* a, const char* b);
int CompareNoCase(const char16_t* a, const char16_t* b);
int CompareNoCase(const char* first1, const char* last1, const char* first2, const char* last2);
int CompareNoCase(const char16_t* first1, const char16_t* last1, const char16_t* first2, const char16_t* last2);

int CompareExact(const char* a, const char* b);
int CompareExact(const char16_t* a, const char16_t* b);
int CompareExact(const char* first1, const char* last1, const char* first2, const char* last2);
int CompareExact(const char16_t* first1, const char16_t* last1, const char16_t* first2, const char16_t* last2);

} // namespace qv::bxl::osdep
