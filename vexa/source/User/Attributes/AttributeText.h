// The text forms of attribute values in an attribute file, and the one checked reader for such files.
//
// Each value is one line. Numbers are signed 32-bit decimals (an unsigned 0xFFFFFFFF is written -1); a u64 is two
// groups of eight hexadecimal digits, high first; a double has 17 digits after the point; a Rect is left, top, width
// and height; a text is its length, one blank and its characters; a vector is its full count and every entry.
#pragma once

#include "vexa/source/User/Attributes/AttributeValues.h"

#include <cstdint>
#include <cstdio>

/// Reads the file field by field. Every read says whether its field was there and well formed; a read that fails
/// may have consumed part of its field. It keeps nothing of its own, so several readers may take turns on one file.
class AttributeTextReader
{
public:
    explicit AttributeTextReader(FILE* file) : m_file(file) {}

    /// Where the white space before a field may end: the first field of a value may start on a later line, the
    /// others of the same value stay on its line.
    enum class Lead
    {
        AnyWhiteSpace,
        SameLine,
    };

    /// A signed or unsigned 32-bit decimal, as its 32 bits.
    bool ReadNumber(uint32_t& value, Lead lead = Lead::AnyWhiteSpace);
    /// The same, signed: for counts and lengths.
    bool ReadSigned(int64_t& value, Lead lead = Lead::AnyWhiteSpace);
    /// One to eight hexadecimal digits.
    bool ReadHex(uint32_t& value, Lead lead = Lead::AnyWhiteSpace);
    /// A floating-point number after any white space, as the C library writes one.
    bool ReadDouble(double& value);
    /// Exactly this character next.
    bool Expect(char c);
    /// The next character, or EOF.
    int Next();
    int Peek();
    void SkipWhiteSpace();
    /// Blanks, tabs and carriage returns, but no newline.
    void SkipBlanks();
    /// Up to and including the next newline, or to the end.
    void SkipLine();

private:
    void Skip(Lead lead);

    FILE* m_file;
};

void WriteAttributeText(FILE* file, uint32_t value);
void WriteAttributeText(FILE* file, u64 value);
void WriteAttributeText(FILE* file, double value);
void WriteAttributeText(FILE* file, const Rect& value);
void WriteAttributeText(FILE* file, const KPString& value);
void WriteAttributeText(FILE* file, const AttrVector64& value);
void WriteAttributeText(FILE* file, const AttrVector32& value);

/// False when the text is not a value of the type; `value` is then left as it was.
bool ReadAttributeText(FILE* file, uint32_t& value);
bool ReadAttributeText(FILE* file, u64& value);
bool ReadAttributeText(FILE* file, double& value);
bool ReadAttributeText(FILE* file, Rect& value);
/// A text that ends early, or whose length is negative or not followed by one blank, is refused.
bool ReadAttributeText(FILE* file, KPString& value);
/// A count outside 0 to N is refused; entries past the count are 0.
bool ReadAttributeText(FILE* file, AttrVector64& value);
bool ReadAttributeText(FILE* file, AttrVector32& value);
