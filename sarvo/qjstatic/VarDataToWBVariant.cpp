/*
 * Turns a variant into two parallel outputs, a descriptor of 16-bit words that states the types
 * and big-endian bytes that hold the values. A sizing pass and a writing pass recurse over the
 * same value with the same mode, so a caller can measure, allocate and then write. The two must
 * agree case by case, because the flattened form sizes its descriptor buffer with the first and
 * fills it with the second. In attribute mode a dictionary goes into the data as a flattened
 * variant, which calls back into both passes for its entries.
 */
#include "sarvo/qjstatic/VarDataToWBVariant.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/TextConversion.h"
#include "qv/bxl/VarDataNumbers.h"
#include "sarvo/qjstatic/WBVariantFormat.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using qv::bxl::NarrowString;
using qv::bxl::exception::BufferOverflow;
using qv::bxl::exception::UnableToConvert;
using namespace wbvariant;

namespace {

constexpr const char* kSource = "sarvo/qjstatic/VarDataToWBVariant";

// Where each refusal is reported from.
constexpr uint32_t kLineSizeRepresentation = 325;
constexpr uint32_t kLineSizeEmptySequence = 352;
constexpr uint32_t kLineSizeMixedSequence = 371;
constexpr uint32_t kLineSizeRefusedDictionary = 383;
constexpr uint32_t kLineSizeClusterKey = 398;
constexpr uint32_t kLineSizeOther = 424;
constexpr uint32_t kLineSizeName = 429;
constexpr uint32_t kLineSizeElementLength = 430;
constexpr uint32_t kLineWriteName = 85;
constexpr uint32_t kLineFlattenedSizeKey = 159;
constexpr uint32_t kLineFlattenedWriteKey = 232;
constexpr uint32_t kLineAttributeMissing = 269;
constexpr uint32_t kLineWriteRepresentation = 508;
constexpr uint32_t kLineWriteEmptySequence = 559;
constexpr uint32_t kLineWriteArrayElement = 599;
constexpr uint32_t kLineWriteRefusedDictionary = 609;
constexpr uint32_t kLineWriteClusterKey = 631;
constexpr uint32_t kLineWriteOther = 673;
constexpr uint32_t kLineWriteElementLength = 674;
// Shared by the area tests, which raise BufferOverflow, while the other numbers go with
// UnableToConvert.
constexpr uint32_t kLineAreaFull = 675;

// Being noreturn, it can end a default case in a function that returns a value, as in NumberBytes
// and SizeBody.
[[noreturn]] void Refuse(uint32_t line)
{
    throw UnableToConvert(kSource, line);
}

// A key as the narrow name of an element or attribute; false for a key that is not a text.
bool KeyName(const VarData& key, NarrowString& name)
{
    if (key.typeCode() == k_vtAnsiString) {
        name = key.ansiString();
        return true;
    }
    if (key.typeCode() == k_vtUnicodeString) {
        const qv::bxl::WideString wide = key.unicodeString();
        const auto narrow = qv::bxl::osdep::WideToAnsi(wide.data(), wide.data() + wide.size(), "");
        // The narrow result is given the wide text's length, so this counts on one narrow
        // character for one wide unit.
        name = NarrowString(narrow.get(), wide.size());
        return true;
    }
    return false;
}

// The value as narrow text: wide texts narrowed, byte blocks byte for byte.
std::string NarrowText(const VarData& v)
{
    switch (v.typeCode()) {
    case k_vtAnsiString: {
        const char* text = "";
        v.getAnsi(text);
        // The count sets the length, so a zero character inside the text does not end it.
        return std::string(text, v.count());
    }
    case k_vtUnicodeString: {
        const char16_t* text = u"";
        v.getUnicode(text);
        const uint32_t n = v.count();
        const auto narrow = qv::bxl::osdep::WideToAnsi(text, text + n, "");
        return std::string(narrow.get(), n);
    }
    default: {
        const void* data = nullptr;
        uint32_t n = 0;
        v.getRaw(data, n);
        return n ? std::string(static_cast<const char*>(data), n) : std::string();
    }
    }
}

// Gives the bytes a number takes and is also the test that its representation has a form:
// WriteElement calls it for the refusal and drops the result. The line is an argument so that both
// passes report their own place.
uint32_t NumberBytes(uint32_t representation, uint32_t line)
{
    switch (representation) {
    case k_nrDouble: return 8;
    case k_nrInt8:
    case k_nrUInt8: return 1;
    case k_nrInt16:
    case k_nrUInt16: return 2;
    case k_nrInt32:
    case k_nrUInt32:
    case k_nrSingle:
    case k_nrBits32: return 4;
    default: Refuse(line);
    }
}

// WriteElement calls this after NumberBytes has accepted the representation, so the default stands
// for k_nrUInt32 and k_nrBits32. They share one code, and a k_nrBits32 number therefore reads back
// as k_nrUInt32.
uint8_t NumberCode(uint32_t representation)
{
    switch (representation) {
    case k_nrDouble: return kCodeFloat64;
    case k_nrInt8: return kCodeInt8;
    case k_nrInt16: return kCodeInt16;
    case k_nrInt32: return kCodeInt32;
    case k_nrUInt8: return kCodeUInt8;
    case k_nrUInt16: return kCodeUInt16;
    case k_nrSingle: return kCodeFloat32;
    default: return kCodeUInt32;
    }
}

// The length and the first character share one word and the rest go two to a word, the last padded
// with zero if need be. One character takes 1 word, two or three take 2, four take 3. An unnamed
// element has no name words at all.
uint32_t NameWords(const NarrowString& name)
{
    return name.empty() ? 0 : name.size() / 2 + 1;
}

// Words are 16-bit descriptor units and bytes are data bytes, so in a flattened stream the two
// together take 2 * words + bytes.
struct Size
{
    uint32_t words = 0;
    uint32_t bytes = 0;
};

Size SizeOf(const VarData& v, const NarrowString& name, uint32_t mode);

// Measures an element without its name. A case here has to count exactly what WriteElement puts
// out for the same type and mode, since writeFlattenedVariant places the data 2 * words bytes
// ahead before the descriptor is written.
Size SizeBody(const VarData& v, uint32_t mode)
{
    Size s{kElementHeaderWords, 0};
    switch (v.typeCode()) {
    case k_vtEmpty: return s;
    case k_vtBoolean: s.bytes = 1; return s;
    case k_vtNumber: s.bytes = NumberBytes(v.representation(), kLineSizeRepresentation); return s;
    case k_vtAnsiString:
    case k_vtUnicodeString:
    case k_vtRaw:
        s.words += kStringDimensionWords;
        // Four bytes state the length ahead of the characters, so a text of five characters takes
        // 9 data bytes, with 2 + 2 = 4 descriptor words.
        s.bytes = 4 + uint32_t(NarrowText(v).size());
        return s;
    case k_vtAbsoluteTime: s.bytes = kTimestampBytes; return s;
    case k_vtSequence: {
        const uint32_t n = v.count();
        // An array descriptor needs an element type, and without a first element there is none to
        // take it from.
        if (n == 0)
            Refuse(kLineSizeEmptySequence);
        const VarData first = v.element(0);
        const Size e = SizeOf(first, {}, mode);
        // One element descriptor serves the whole array, so further elements add bytes but no
        // words. Two k_nrInt16 numbers give 2 + 3 + 2 = 7 words and 4 + 2 + 2 = 8 bytes.
        s.words += kArrayDimensionWords + e.words;
        s.bytes = 4 + e.bytes;
        for (uint32_t i = 1; i < n; ++i) {
            const VarData next = v.element(i);
            // Type codes alone are compared here. Two numbers of different representation pass and
            // are refused in WriteSequence, where the finished descriptors are compared.
            if (next.typeCode() != first.typeCode())
                Refuse(kLineSizeMixedSequence);
            s.bytes += SizeOf(next, {}, mode).bytes;
        }
        return s;
    }
    case k_vtDictionary:
        if (mode == k_dictionariesRefused)
            Refuse(kLineSizeRefusedDictionary);
        if (mode == k_dictionariesAsClusters) {
            // The word for the member count is there even when the dictionary has no payload, as
            // in WriteElement.
            s.words += 1;
            if (!v.hasPayload())
                return s;
            for (auto it = v.begin(), end = v.end(); it != end; ++it) {
                NarrowString key;
                if (!KeyName(it.key(), key))
                    Refuse(kLineSizeClusterKey);
                const Size e = SizeOf(it.value(), key, mode);
                s.words += e.words;
                s.bytes += e.bytes;
            }
        } else if (mode == k_dictionariesAsAttributes) {
            // The entries go into the data as attributes of an empty value, so the descriptor
            // stays at its two header words before a name is added.
            s.bytes = flattenedVariantSize(VarData(), v, mode);
        }
        return s;
    default: Refuse(kLineSizeOther);
    }
}

// Adds the name to the body's size and applies the limits. Nested elements come through here too,
// so an inner element that is too long is refused before its container is.
Size SizeOf(const VarData& v, const NarrowString& name, uint32_t mode)
{
    Size s = SizeBody(v, mode);
    if (name.size() > kMaxNameLength)
        Refuse(kLineSizeName);
    s.words += NameWords(name);
    // Word 0 states the element's byte length in 16 bits.
    if (uint64_t(s.words) * 2 > kMaxElementBytes)
        Refuse(kLineSizeElementLength);
    return s;
}

// Cursors over the two areas, each write tested against its end first.
struct Areas
{
    uint16_t* word;
    uint16_t* wordEnd;
    uint8_t* byte;
    uint8_t* byteEnd;

    // Words keep the machine's byte order here; writeFlattenedVariant converts them when they go
    // into a byte stream.
    void putWord(uint16_t w)
    {
        if (word == wordEnd)
            throw BufferOverflow(kSource, kLineAreaFull);
        *word++ = w;
    }
    // The type of the argument decides how many bytes are written, so it is part of the format:
    // uint32_t(5) gives 00 00 00 05.
    template <typename T>
    void putBig(T v)
    {
        if (size_t(byteEnd - byte) < sizeof(T))
            throw BufferOverflow(kSource, kLineAreaFull);
        boost::endian::endian_store<T, sizeof(T), boost::endian::order::big>(byte, v);
        byte += sizeof(T);
    }
    void putBytes(const void* data, size_t n)
    {
        if (size_t(byteEnd - byte) < n)
            throw BufferOverflow(kSource, kLineAreaFull);
        // memcpy must not be given a null pointer, even for zero bytes.
        if (n)
            std::memcpy(byte, data, n);
        byte += n;
    }
};

void WriteElement(const VarData& v, const NarrowString& name, uint32_t mode, Areas& a);

// Writes the value in the width of its representation, which must match NumberBytes. Signed values
// keep their two's complement bits through the unsigned cast, so -2 as k_nrInt8 becomes 0xFE.
void WriteNumber(const VarData& v, Areas& a)
{
    const double d = v.toDouble();
    switch (v.representation()) {
    case k_nrDouble: {
        uint64_t bits;
        // Copying the bits lets putBig order them as an integer without reading a double through a
        // pointer of another type.
        std::memcpy(&bits, &d, sizeof bits);
        a.putBig(bits);
        break;
    }
    case k_nrInt8:
    case k_nrUInt8: a.putBig(uint8_t(qv::bxl::TruncateToInt32(d))); break;
    case k_nrInt16:
    case k_nrUInt16: a.putBig(uint16_t(qv::bxl::TruncateToInt32(d))); break;
    case k_nrInt32: a.putBig(uint32_t(qv::bxl::TruncateToInt32(d))); break;
    case k_nrSingle: {
        const float f = float(d);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        a.putBig(bits);
        break;
    }
    default: a.putBig(qv::bxl::TruncateToUInt32(d)); break;
    }
}

// The first element's descriptor goes into the real area. The others are written in full to
// scratch, which is compared with the first and then dropped, while their data runs on in the
// caller's byte area.
void WriteSequence(const VarData& v, uint32_t mode, Areas& a)
{
    const uint32_t n = v.count();
    if (n == 0)
        Refuse(kLineWriteEmptySequence);
    a.putWord(1);
    a.putWord(kVariableDimension);
    a.putWord(kVariableDimension);
    a.putBig(n);
    const uint16_t* firstDescriptor = a.word;
    WriteElement(v.element(0), {}, mode, a);
    const auto firstWords = size_t(a.word - firstDescriptor);
    // Reused for the further elements. A shorter descriptor would leave words of the one before at
    // the end, so the word count is compared as well as the content.
    std::vector<uint16_t> scratch(firstWords);
    for (uint32_t i = 1; i < n; ++i) {
        // The word cursor starts over in scratch, but the byte cursor carries on from the element
        // before and is handed back below.
        Areas further{scratch.data(), scratch.data() + scratch.size(), a.byte, a.byteEnd};
        WriteElement(v.element(i), {}, mode, further);
        a.byte = further.byte;
        // Every element of an array shares the first one's descriptor.
        if (size_t(further.word - scratch.data()) != firstWords ||
            !std::equal(scratch.begin(), scratch.end(), firstDescriptor))
            Refuse(kLineWriteArrayElement);
    }
}

// Writes the two header words, the body and the name, then goes back to fill in the length, which
// is known once nested elements are done. Output is written as it goes, so a refusal partway
// leaves the areas partly filled.
void WriteElement(const VarData& v, const NarrowString& name, uint32_t mode, Areas& a)
{
    uint16_t* start = a.word;
    a.putWord(0);
    a.putWord(name.empty() ? 0 : kNamedFlag);
    // The cases below add their code to the name flag already stored here. k_vtEmpty adds nothing,
    // as kCodeVoid is 0.
    uint16_t& code = start[1];
    switch (v.typeCode()) {
    case k_vtEmpty: break;
    case k_vtBoolean:
        code |= kCodeBoolean;
        a.putBig(uint8_t(v.toBool() ? 1 : 0));
        break;
    case k_vtNumber:
        NumberBytes(v.representation(), kLineWriteRepresentation);
        code |= NumberCode(v.representation());
        WriteNumber(v, a);
        break;
    case k_vtAnsiString:
    case k_vtUnicodeString:
    case k_vtRaw: {
        code |= kCodeString;
        a.putWord(kVariableDimension);
        a.putWord(kVariableDimension);
        const std::string text = NarrowText(v);
        a.putBig(uint32_t(text.size()));
        a.putBytes(text.data(), text.size());
        break;
    }
    case k_vtAbsoluteTime: {
        code |= kCodeTimestamp;
        qv::bxl::AbsTime t;
        v.getAbsoluteTime(t);
        // The integer part takes 8 bytes. The fraction takes the width of the type that
        // fractionBits returns, which must be 8 as well to fill kTimestampBytes.
        a.putBig(uint64_t(t.integerPart()));
        a.putBig(t.fractionBits());
        break;
    }
    case k_vtSequence:
        code |= kCodeArray;
        WriteSequence(v, mode, a);
        break;
    case k_vtDictionary:
        if (mode == k_dictionariesRefused)
            Refuse(kLineWriteRefusedDictionary);
        if (mode == k_dictionariesAsClusters) {
            code |= kCodeCluster;
            // A count beyond 16 bits cannot occur: the element's length, tested below, would exceed its word first.
            a.putWord(uint16_t(v.count()));
            if (v.hasPayload())
                for (auto it = v.begin(), end = v.end(); it != end; ++it) {
                    NarrowString key;
                    if (!KeyName(it.key(), key))
                        Refuse(kLineWriteClusterKey);
                    // The key becomes the member's name, which is stored at the end of the
                    // member's own descriptor element.
                    WriteElement(it.value(), key, mode, a);
                }
        } else if (mode == k_dictionariesAsAttributes) {
            code |= kCodeVariant;
            // The byte cursor goes in by reference and ends up behind the flattened variant. The
            // descriptor words of the entries land in the data, not in this element's descriptor.
            writeFlattenedVariant(VarData(), v, mode, a.byte, a.byteEnd);
        }
        break;
    default: Refuse(kLineWriteOther);
    }
    if (!name.empty()) {
        if (name.size() > kMaxNameLength)
            Refuse(kLineWriteName);
        // Read as unsigned, since a negative char would spread its sign bits over the length in
        // the high byte.
        const auto* c = reinterpret_cast<const uint8_t*>(name.data());
        // The name abc gives 0x0361 0x6263 and ab gives 0x0261 0x6200. The limit of 255 keeps the
        // length within the high byte.
        a.putWord(uint16_t((name.size() << 8) | c[0]));
        for (uint32_t i = 1; i < name.size(); i += 2)
            a.putWord(uint16_t((c[i] << 8) | (i + 1 < name.size() ? c[i + 1] : 0)));
    }
    // Runs from word 0 to the end of the name, nested descriptors included, and is stated in
    // bytes.
    const auto length = size_t(a.word - start) * 2;
    if (length > kMaxElementBytes)
        Refuse(kLineWriteElementLength);
    start[0] = uint16_t(length);
}

/// Bytes compared as unsigned characters, a name that is a prefix of another first.
bool StringExactCompare(const NarrowString& a, const NarrowString& b)
{
    return a.compareExact(b) < 0;
}

// The attribute entries' names, each with the key's narrow text, in the order they are written.
std::vector<NarrowString> SortedNames(const VarData& attributes, uint32_t line)
{
    std::vector<NarrowString> names;
    // Without a dictionary that has a payload there are no attributes, so callers pass a default
    // VarData for none.
    if (attributes.typeCode() != k_vtDictionary || !attributes.hasPayload())
        return names;
    for (auto it = attributes.begin(), end = attributes.end(); it != end; ++it) {
        NarrowString name;
        if (!KeyName(it.key(), name))
            Refuse(line);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), StringExactCompare);
    return names;
}

} // namespace

// Both results are set after sizing has succeeded, so a refusal leaves them as they were.
void VarDataToWBVariantSize(const VarData& value, const NarrowString& name, uint32_t mode, uint32_t& words,
                            uint32_t& bytes)
{
    const Size s = SizeOf(value, name, mode);
    words = s.words;
    bytes = s.bytes;
}

// Does not measure first and does not report how much it wrote. Size the areas with
// VarDataToWBVariantSize for the same value, name and mode.
void VarDataToWBVariant(const VarData& value, const NarrowString& name, uint32_t mode, uint16_t* descriptorFirst,
                        uint16_t* descriptorEnd, uint8_t* dataFirst, uint8_t* dataEnd)
{
    Areas a{descriptorFirst, descriptorEnd, dataFirst, dataEnd};
    WriteElement(value, name, mode, a);
}

// Adds four bytes for the total, two for each descriptor word, the data, and four for the
// attribute count. An empty value without attributes takes 4 + 4 + 0 + 4 = 12. One attribute named
// a that holds a boolean adds 4 + 1 for the name and 13 for its own variant, which makes 30.
uint32_t flattenedVariantSize(const VarData& value, const VarData& attributes, uint32_t mode)
{
    const Size s = SizeOf(value, {}, mode);
    uint32_t size = 4 + 2 * s.words + s.bytes + 4;
    if (attributes.typeCode() != k_vtDictionary || !attributes.hasPayload())
        return size;
    for (auto it = attributes.begin(), end = attributes.end(); it != end; ++it) {
        NarrowString name;
        if (!KeyName(it.key(), name))
            Refuse(kLineFlattenedSizeKey);
        size += 4 + name.size();
        const VarData& entry = it.value();
        // A dictionary entry becomes the attributes of an empty value, whatever the mode says; the
        // mode governs dictionaries inside sequences. writeFlattenedVariant must make the same
        // choice.
        size += entry.typeCode() == k_vtDictionary ? flattenedVariantSize(VarData(), entry, mode)
                                                   : flattenedVariantSize(entry, VarData(), mode);
    }
    return size;
}

// The order is total length, descriptor, data and attribute count, then for each attribute its
// name length, name and own flattened variant. The caller's cursor is set in the last step, so it
// is unchanged if something throws on the way.
void writeFlattenedVariant(const VarData& value, const VarData& attributes, uint32_t mode, uint8_t*& cursor,
                           uint8_t* end)
{
    uint8_t* start = cursor;
    Areas out{nullptr, nullptr, cursor, end};
    // Holds the place of the total, which is stored through start once the end is known.
    out.putBig(uint32_t(0));

    const Size s = SizeOf(value, {}, mode);
    // Tested before element is set up, because its byte pointer is placed 2 * words beyond the
    // current position.
    if (size_t(out.byteEnd - out.byte) < size_t(2) * s.words + s.bytes)
        throw BufferOverflow(kSource, kLineAreaFull);
    // The descriptor goes into the byte stream word by word, big-endian, with the data right behind it.
    std::vector<uint16_t> descriptor(s.words);
    uint8_t* descriptorBytes = out.byte;
    Areas element{descriptor.data(), descriptor.data() + descriptor.size(), out.byte + 2 * s.words, out.byteEnd};
    WriteElement(value, {}, mode, element);
    for (uint16_t w : descriptor) {
        boost::endian::endian_store<uint16_t, 2, boost::endian::order::big>(descriptorBytes, w);
        descriptorBytes += 2;
    }
    // Moves past both the descriptor and the data that WriteElement placed behind it.
    out.byte = element.byte;

    const std::vector<NarrowString> names = SortedNames(attributes, kLineFlattenedWriteKey);
    out.putBig(uint32_t(names.size()));
    for (const NarrowString& name : names) {
        out.putBig(uint32_t(name.size()));
        out.putBytes(name.data(), name.size());
        const VarData* entry = nullptr;
        try {
            // The sorted names are narrow whatever the key was, so a key stored as wide text needs
            // the second lookup with the name widened.
            entry = attributes.lookup(VarData(name));
        } catch (const wirebench::KeyErrorException&) {
            try {
                entry = attributes.lookup(VarData(qv::bxl::WideString(name)));
            } catch (const wirebench::KeyErrorException&) {
                Refuse(kLineAttributeMissing);
            }
        }
        if (entry->typeCode() == k_vtDictionary)
            writeFlattenedVariant(VarData(), *entry, mode, out.byte, out.byteEnd);
        else
            writeFlattenedVariant(*entry, VarData(), mode, out.byte, out.byteEnd);
    }
    // The total includes its own four bytes.
    boost::endian::endian_store<uint32_t, 4, boost::endian::order::big>(start, uint32_t(out.byte - start));
    cursor = out.byte;
}
