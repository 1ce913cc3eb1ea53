/*
 * Rebuilds a variant from a descriptor of 16-bit words with big-endian data, or from one byte
 * stream that holds both. A Reader made for one call carries the mode, the text width and two
 * counters through the recursion. Its element method walks descriptor and data side by side and
 * hands a variant code to flattened, which turns the descriptor in the stream back into words and
 * calls element for the value. Lengths and counts come from the input, so they are tested against
 * what is left of the area, or run into its end, as reading goes on.
 */
#include "sarvo/qjstatic/WBVariantToVarData.h"

#include "qv/bxl/Exception.h"
#include "sarvo/qjstatic/WBVariantFormat.h"

#include <boost/endian/conversion.hpp>

#include <cstring>
#include <string>
#include <vector>

using qv::bxl::NarrowString;
using qv::bxl::exception::SyntaxError;
using qv::bxl::exception::UnableToConvert;
using namespace wbvariant;

namespace {

constexpr const char* kSource = "sarvo/qjstatic/WBVariantToVarData";

constexpr uint32_t kLineRead = 40;
constexpr uint32_t kLineZeroLength = 140;
constexpr uint32_t kLineBeyondArea = 476;
constexpr uint32_t kLineBeyondLength = 479;
constexpr uint32_t kLineValueAndAttributes = 241;
constexpr uint32_t kLineStringDimension = 319;
constexpr uint32_t kLineArrayDimensions = 339;
constexpr uint32_t kLineArrayDimension = 348;
constexpr uint32_t kLineUnnamedElement = 392;
constexpr uint32_t kLineClusterMode = 406;
constexpr uint32_t kLineVariantNotDictionary = 436;
constexpr uint32_t kLineVariantMode = 444;
constexpr uint32_t kLineOtherCode = 448;
constexpr uint32_t kLineNesting = 450;
constexpr uint32_t kLineDataless = 451;
constexpr uint32_t kLineTotalLength = 230;

/// Elements that take no data bytes (void, empty clusters) that one call converts: the input cannot bound them.
constexpr uint32_t kMaxDatalessElements = 65536;

// For input that ends too early, contradicts its own lengths or exceeds a limit. Refuse is for
// input that can be followed but has no form in a variant or under the mode.
[[noreturn]] void Malformed(uint32_t line)
{
    throw SyntaxError(kSource, line, u"");
}

[[noreturn]] void Refuse(uint32_t line)
{
    throw UnableToConvert(kSource, line);
}

// The public functions set mode and wide, and the counters start at zero for each of their calls.
struct Reader
{
    uint32_t mode;
    bool wide;
    uint32_t depth = 0;
    // Runs up over the whole call and, unlike depth, does not go back when an element ends.
    uint32_t dataless = 0;

    VarData element(const uint16_t*& d, const uint16_t* dEnd, const uint8_t*& b, const uint8_t* bEnd,
                    NarrowString& name);
    VarData flattened(const uint8_t*& cursor, const uint8_t* end);
    VarData text(const uint8_t* chars, uint32_t n) const
    {
        if (!wide)
            return VarData(reinterpret_cast<const char*>(chars), n);
        // Widens byte by byte without a code page. The source is unsigned, so 0xE9 becomes the
        // unit 0x00E9 and not 0xFFE9.
        std::u16string w(chars, chars + n);
        return VarData(w.data(), n);
    }
    // Keys from element names take the same width as text values, so that a dictionary does not
    // mix the two.
    VarData key(const NarrowString& name) const
    {
        return text(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    }
    void enter()
    {
        // Elements and flattened variants nest as deep as the byte forms accept: the outermost is at depth 0.
        if (depth > VarData::k_maxNesting)
            Malformed(kLineNesting);
        ++depth;
    }
};

uint16_t Word(const uint16_t*& d, const uint16_t* dEnd)
{
    if (d == dEnd)
        Malformed(kLineRead);
    return *d++;
}

// Compares with the space left instead of forming b + n, which could point beyond the area for a
// large n. It expects b not to be past bEnd.
void Need(size_t n, const uint8_t* b, const uint8_t* bEnd)
{
    if (size_t(bEnd - b) < n)
        Malformed(kLineRead);
}

// The cursor moves after the test has passed. Callers read unsigned types and cast afterwards, so
// the byte 0xFF becomes -1 for kCodeInt8.
template <typename T>
T Big(const uint8_t*& b, const uint8_t* bEnd)
{
    Need(sizeof(T), b, bEnd);
    const T v = boost::endian::endian_load<T, sizeof(T), boost::endian::order::big>(b);
    b += sizeof(T);
    return v;
}

VarData Number(double d, uint32_t representation)
{
    return VarData(d, representation);
}

// The depth goes back when an element is done, whichever way it ends.
struct Level
{
    // If enter throws, the destructor does not run, which fits because enter has not yet counted
    // the level.
    explicit Level(Reader& r) : reader(r) { reader.enter(); }
    ~Level() { --reader.depth; }
    Reader& reader;
};

// Works on local cursors and hands them back at the end, so the caller's positions are unchanged
// when it throws. Word reads are bounded by the end of the area; the element's own length is
// tested once body and name are done.
VarData Reader::element(const uint16_t*& dOut, const uint16_t* dEnd, const uint8_t*& bOut, const uint8_t* bEnd,
                        NarrowString& nameOut)
{
    Level level(*this);
    const uint16_t* start = dOut;
    const uint16_t* d = dOut;
    const uint8_t* b = bOut;
    // Word 0 counts bytes, so a length of 8 means 4 words. The shift drops the last bit of an odd
    // length.
    const uint32_t lengthWords = uint32_t(Word(d, dEnd)) >> 1;
    if (lengthWords == 0)
        Malformed(kLineZeroLength);
    if (size_t(dEnd - start) < lengthWords)
        Malformed(kLineBeyondArea);
    // Bits other than the name flag and the code are ignored.
    const uint16_t header = Word(d, dEnd);
    const bool named = header & kNamedFlag;
    const uint8_t code = uint8_t(header & kCodeMask);
    const uint8_t* dataStart = b;

    VarData result;
    switch (code) {
    case kCodeVoid: break;
    case kCodeInt8: result = Number(int8_t(Big<uint8_t>(b, bEnd)), k_nrInt8); break;
    case kCodeInt16: result = Number(int16_t(Big<uint16_t>(b, bEnd)), k_nrInt16); break;
    case kCodeInt32: result = Number(int32_t(Big<uint32_t>(b, bEnd)), k_nrInt32); break;
    case kCodeUInt8: result = Number(Big<uint8_t>(b, bEnd), k_nrUInt8); break;
    case kCodeUInt16: result = Number(Big<uint16_t>(b, bEnd), k_nrUInt16); break;
    case kCodeUInt32: result = Number(Big<uint32_t>(b, bEnd), k_nrUInt32); break;
    case kCodeFloat32: {
        const uint32_t bits = Big<uint32_t>(b, bEnd);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        result = Number(f, k_nrSingle);
        break;
    }
    case kCodeFloat64: {
        const uint64_t bits = Big<uint64_t>(b, bEnd);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        result = Number(v, k_nrDouble);
        break;
    }
    case kCodeBoolean: result = Big<uint8_t>(b, bEnd) != 0; break;
    case kCodeString: {
        const uint16_t first = Word(d, dEnd);
        const uint16_t second = Word(d, dEnd);
        if (first != kVariableDimension || second != kVariableDimension)
            Refuse(kLineStringDimension);
        const uint32_t n = Big<uint32_t>(b, bEnd);
        // The length comes from the input, so it is tested before that many bytes are copied.
        Need(n, b, bEnd);
        result = text(b, n);
        b += n;
        break;
    }
    case kCodeArray: {
        if (Word(d, dEnd) != 1)
            Refuse(kLineArrayDimensions);
        const uint16_t first = Word(d, dEnd);
        const uint16_t second = Word(d, dEnd);
        if (first != kVariableDimension || second != kVariableDimension)
            Refuse(kLineArrayDimension);
        const uint32_t n = Big<uint32_t>(b, bEnd);
        // The items share one descriptor, so it is read again from here for each of them while the
        // data cursor moves on.
        const uint16_t* elementStart = d;
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t* e = elementStart;
            // A name in the item descriptor has no place in a sequence and is discarded.
            NarrowString dropped;
            const VarData item = element(e, dEnd, b, bEnd, dropped);
            result.setElement(i, item);
            d = e;
        }
        break;
    }
    case kCodeCluster: {
        if (mode != k_dictionariesAsClusters)
            Refuse(kLineClusterMode);
        // Made before the loop, so a cluster without members gives an empty dictionary and not an
        // empty value.
        result = VarData::NewDictionary();
        const uint16_t n = Word(d, dEnd);
        for (uint16_t i = 0; i < n; ++i) {
            // Declared inside the loop because element leaves it untouched for an unnamed member,
            // and a name left from the member before would hide that.
            NarrowString elementName;
            const VarData item = element(d, dEnd, b, bEnd, elementName);
            if (elementName.empty())
                Refuse(kLineUnnamedElement);
            result[key(elementName)] = item;
        }
        break;
    }
    case kCodeVariant:
        if (mode != k_dictionariesAsAttributes)
            Refuse(kLineVariantMode);
        // Moves the data cursor past the nested stream. This mode uses the code for dictionaries,
        // so a plain value in it is refused below.
        result = flattened(b, bEnd);
        if (result.typeCode() != k_vtDictionary)
            Refuse(kLineVariantNotDictionary);
        break;
    case kCodeTimestamp: {
        // Four statements and not four arguments, because the order in which arguments are
        // evaluated is unspecified and the words must be read in stream order.
        const uint32_t w0 = Big<uint32_t>(b, bEnd);
        const uint32_t w1 = Big<uint32_t>(b, bEnd);
        const uint32_t w2 = Big<uint32_t>(b, bEnd);
        const uint32_t w3 = Big<uint32_t>(b, bEnd);
        result = qv::bxl::AbsTime(w0, w1, w2, w3);
        break;
    }
    default: Refuse(kLineOtherCode);
    }
    // Four bytes of array count can ask for over four billion void items without another data
    // byte, so such elements are counted. The 65536th still passes and the next one fails. A
    // cluster of three void members counts as four.
    if (b == dataStart && ++dataless > kMaxDatalessElements)
        Malformed(kLineDataless);

    NarrowString name;
    if (named) {
        const uint16_t first = Word(d, dEnd);
        const uint32_t length = first >> 8;
        // Tests the words behind the first at once, so the loop can read without a test. A length
        // of 3 needs 3 / 2 = 1 more word, and 0x0361 0x6263 gives abc.
        if (size_t(dEnd - d) < length / 2)
            Malformed(kLineRead);
        std::string chars(1, char(first & 0xFF));
        for (uint32_t i = 1; i < length; i += 2) {
            const uint16_t w = *d++;
            chars.push_back(char(w >> 8));
            if (i + 1 < length)
                chars.push_back(char(w & 0xFF));
        }
        name = NarrowString(chars.data(), uint32_t(chars.size()));
    }
    // The reads above may have run past this element's stated length while still inside the area,
    // which the test below catches. The caller goes on at the stated end, not where reading
    // stopped.
    const uint16_t* elementEnd = start + lengthWords;
    if (d > elementEnd)
        Malformed(kLineBeyondLength);
    dOut = elementEnd;
    bOut = b;
    if (named)
        nameOut = name;
    return result;
}

// Works on the caller's cursor directly, so it may have moved when this throws. A value and
// attributes exclude each other: a value that is not empty is returned as it is, and an empty one
// gives a dictionary, without entries if the count is 0.
VarData Reader::flattened(const uint8_t*& cursor, const uint8_t* end)
{
    Level level(*this);
    const uint32_t total = Big<uint32_t>(cursor, end);
    if (total < 4)
        Malformed(kLineTotalLength);
    // The total counts its own four bytes, which are already read, and the test above keeps the
    // subtraction from wrapping.
    Need(total - 4, cursor, end);

    // The descriptor's first word is its byte length; it must lie within the input before it is copied.
    Need(2, cursor, end);
    // Looks at the word without moving the cursor, since the loop below reads it again as word 0
    // of the descriptor.
    const uint32_t words = boost::endian::endian_load<uint16_t, 2, boost::endian::order::big>(cursor) / 2;
    Need(size_t(words) * 2, cursor, end);
    std::vector<uint16_t> descriptor(words);
    // element expects words in the machine's byte order, so they are converted while being copied.
    for (auto& w : descriptor)
        w = Big<uint16_t>(cursor, end);
    const uint16_t* d = descriptor.data();
    NarrowString ignored;
    // The cursor stands at the data by now, and element moves it on to the attribute count.
    const VarData value = element(d, descriptor.data() + descriptor.size(), cursor, end, ignored);

    const uint32_t count = Big<uint32_t>(cursor, end);
    if (value.type != k_vtEmpty) {
        if (count != 0)
            Refuse(kLineValueAndAttributes);
        return value;
    }
    VarData result = VarData::NewDictionary();
    // The count needs no limit of its own: an attribute takes at least four bytes, so a count that
    // is too high runs into the end of the input.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = Big<uint32_t>(cursor, end);
        Need(n, cursor, end);
        const VarData k = text(cursor, n);
        cursor += n;
        // An attribute is a complete flattened variant with its own total, one level deeper for
        // the nesting limit.
        result[k] = flattened(cursor, end);
    }
    return result;
}

} // namespace

// The area pointers are copies, so words or bytes left over behind the element are neither
// reported nor refused.
VarData WBVariantToVarData(const uint16_t* descriptorFirst, const uint16_t* descriptorEnd, const uint8_t* dataFirst,
                           const uint8_t* dataEnd, uint32_t mode, NarrowString& name, bool wideStrings)
{
    Reader reader{mode, wideStrings};
    return reader.element(descriptorFirst, descriptorEnd, dataFirst, dataEnd, name);
}

VarData readFlattenedVariant(const uint8_t*& cursor, const uint8_t* end, uint32_t mode, bool wideStrings)
{
    Reader reader{mode, wideStrings};
    return reader.flattened(cursor, end);
}

// A WB variant is read with narrow texts and its name is dropped. Dictionaries are refused, so a
// cluster or a nested variant in it raises UnableToConvert. Flex data without a payload ends in
// the type error, like the remaining types.
VarData VarData::toVarData() const
{
    if (typeCode() == k_vtWBVariant) {
        const uint16_t* descriptor = nullptr;
        const uint8_t* data = nullptr;
        uint32_t words = 0;
        uint32_t bytes = 0;
        getWBVariantParts(descriptor, words, data, bytes);
        NarrowString name;
        return WBVariantToVarData(descriptor, descriptor + words, data, data + bytes, k_dictionariesRefused, name,
                                  false);
    }
    if (typeCode() == k_vtFlexData && hasPayload())
        return Adopt(static_cast<wirebench::IVarDataFlexData*>(value.guts)->content());
    throw TypeErrorException();
}
