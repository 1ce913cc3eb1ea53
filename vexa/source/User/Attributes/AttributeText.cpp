#include "vexa/source/User/Attributes/AttributeText.h"

#include <cinttypes>
#include <cstdlib>
#include <string>

namespace {

constexpr int64_t kMinNumber = INT32_MIN;
constexpr int64_t kMaxNumber = UINT32_MAX;
// Longer than any number the C library writes, short enough to refuse a run of junk quickly.
constexpr size_t kMaxDoubleText = 64;

bool IsWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <uint32_t N>
void WriteVector(FILE* file, const STL::fixed_vector<uint32_t, N>& value)
{
    std::fprintf(file, "%" PRId32, static_cast<int32_t>(N));
    for (uint32_t entry : value)
        std::fprintf(file, " %" PRId32, static_cast<int32_t>(entry));
    std::fputc('\n', file);
}

template <uint32_t N>
bool ReadVector(FILE* file, STL::fixed_vector<uint32_t, N>& value)
{
    AttributeTextReader reader(file);
    int64_t count = 0;
    if (!reader.ReadSigned(count) || count < 0 || count > N)
        return false;
    STL::fixed_vector<uint32_t, N> entries{};
    for (int64_t i = 0; i < count; ++i) {
        if (!reader.ReadNumber(entries[i], AttributeTextReader::Lead::SameLine))
            return false;
    }
    reader.SkipWhiteSpace();
    value = entries;
    return true;
}

} // namespace

int AttributeTextReader::Next()
{
    return std::fgetc(m_file);
}

int AttributeTextReader::Peek()
{
    const int c = std::fgetc(m_file);
    if (c != EOF)
        std::ungetc(c, m_file);
    return c;
}

void AttributeTextReader::SkipWhiteSpace()
{
    while (IsWhiteSpace(Peek()))
        Next();
}

void AttributeTextReader::SkipBlanks()
{
    for (int c = Peek(); c == ' ' || c == '\t' || c == '\r'; c = Peek())
        Next();
}

void AttributeTextReader::Skip(Lead lead)
{
    if (lead == Lead::SameLine)
        SkipBlanks();
    else
        SkipWhiteSpace();
}

void AttributeTextReader::SkipLine()
{
    for (int c = Next(); c != EOF && c != '\n'; c = Next()) {
    }
}

bool AttributeTextReader::Expect(char c)
{
    if (Peek() != static_cast<unsigned char>(c))
        return false;
    Next();
    return true;
}

bool AttributeTextReader::ReadSigned(int64_t& value, Lead lead)
{
    Skip(lead);
    bool negative = false;
    if (Peek() == '-' || Peek() == '+')
        negative = Next() == '-';
    int64_t magnitude = 0;
    bool any = false;
    for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
        Next();
        any = true;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kMaxNumber + 1)
            return false;
    }
    if (!any)
        return false;
    const int64_t result = negative ? -magnitude : magnitude;
    if (result < kMinNumber || result > kMaxNumber)
        return false;
    value = result;
    return true;
}

bool AttributeTextReader::ReadNumber(uint32_t& value, Lead lead)
{
    int64_t number = 0;
    if (!ReadSigned(number, lead))
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

bool AttributeTextReader::ReadHex(uint32_t& value, Lead lead)
{
    Skip(lead);
    uint32_t result = 0;
    int digits = 0;
    for (int digit = HexDigit(Peek()); digit >= 0 && digits < 8; digit = HexDigit(Peek())) {
        Next();
        result = result << 4 | static_cast<uint32_t>(digit);
        ++digits;
    }
    if (digits == 0)
        return false;
    value = result;
    return true;
}

bool AttributeTextReader::ReadDouble(double& value)
{
    SkipWhiteSpace();
    std::string text;
    for (int c = Peek(); c != EOF && !IsWhiteSpace(c); c = Peek()) {
        if (text.size() == kMaxDoubleText)
            return false;
        text.push_back(static_cast<char>(Next()));
    }
    if (text.empty())
        return false;
    char* end = nullptr;
    const double result = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return false;
    value = result;
    return true;
}

void WriteAttributeText(FILE* file, uint32_t value)
{
    std::fprintf(file, "%" PRId32 "\n", static_cast<int32_t>(value));
}

void WriteAttributeText(FILE* file, u64 value)
{
    std::fprintf(file, "%08" PRIX32 ":%08" PRIX32 "\n", static_cast<uint32_t>(value >> 32),
                 static_cast<uint32_t>(value));
}

void WriteAttributeText(FILE* file, double value)
{
    std::fprintf(file, "%.*e\n", 17, value);
}

void WriteAttributeText(FILE* file, const Rect& value)
{
    std::fprintf(file, "%" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 "\n", value.left, value.top, value.width,
                 value.height);
}

void WriteAttributeText(FILE* file, const KPString& value)
{
    // The length decides what is read back, so characters after a NUL are written too.
    const uint32_t length = value.c_str() == nullptr ? 0 : value.length();
    std::fprintf(file, "%" PRId32 " ", static_cast<int32_t>(length));
    if (length != 0)
        std::fwrite(value.c_str(), 1, length, file);
    std::fputc('\n', file);
}

void WriteAttributeText(FILE* file, const AttrVector64& value)
{
    WriteVector(file, value);
}

void WriteAttributeText(FILE* file, const AttrVector32& value)
{
    WriteVector(file, value);
}

bool ReadAttributeText(FILE* file, uint32_t& value)
{
    AttributeTextReader reader(file);
    if (!reader.ReadNumber(value))
        return false;
    reader.SkipWhiteSpace();
    return true;
}

bool ReadAttributeText(FILE* file, u64& value)
{
    AttributeTextReader reader(file);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!reader.ReadHex(high) || !reader.Expect(':') || !reader.ReadHex(low, AttributeTextReader::Lead::SameLine))
        return false;
    reader.SkipWhiteSpace();
    value = u64{high} << 32 | low;
    return true;
}

bool ReadAttributeText(FILE* file, double& value)
{
    AttributeTextReader reader(file);
    if (!reader.ReadDouble(value))
        return false;
    reader.SkipWhiteSpace();
    return true;
}

bool ReadAttributeText(FILE* file, Rect& value)
{
    AttributeTextReader reader(file);
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    constexpr auto sameLine = AttributeTextReader::Lead::SameLine;
    if (!reader.ReadNumber(left) || !reader.ReadNumber(top, sameLine) || !reader.ReadNumber(width, sameLine) ||
        !reader.ReadNumber(height, sameLine))
        return false;
    reader.SkipWhiteSpace();
    value = Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                 static_cast<int32_t>(height));
    return true;
}

bool ReadAttributeText(FILE* file, KPString& value)
{
    AttributeTextReader reader(file);
    int64_t length = 0;
    if (!reader.ReadSigned(length) || length < 0)
        return false;
    // An empty text may have lost its blank to an editor.
    if (!reader.Expect(' ') && !(length == 0 && reader.Peek() == '\n'))
        return false;
    // Grows with what the file really holds, however large a length it claims.
    std::string text;
    for (int64_t i = 0; i < length; ++i) {
        const int c = reader.Next();
        if (c == EOF)
            return false;
        text.push_back(static_cast<char>(c));
    }
    reader.Expect('\r');
    if (!reader.Expect('\n') && reader.Peek() != EOF)
        return false;
    KPString result;
    result.assign(static_cast<uint32_t>(text.size()), '\0');
    if (result.failed())
        return false;
    if (!text.empty())
        text.copy(result.data(), text.size());
    value = result;
    return true;
}

bool ReadAttributeText(FILE* file, AttrVector64& value)
{
    return ReadVector(file, value);
}

bool ReadAttributeText(FILE* file, AttrVector32& value)
{
    return ReadVector(file, value);
}
