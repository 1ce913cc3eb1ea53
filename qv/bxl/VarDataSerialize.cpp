// The byte forms of a variant: the store form and the compact form of the protocol, each optionally framed by a length.

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/VarData.h"

#include <cstring>
#include <string>

using namespace wirebench;
using qv::bxl::exception::BufferOverflow;
using qv::bxl::exception::DeserializationError;

namespace {

// This name and the small numbers below go into the exceptions to tell the places that throw
// apart. `kLineHostForm` serves both writing and reading of host-defined forms.
constexpr const char* kSource = "qv/bxl/VarDataSerialize";
constexpr uint32_t kLineNesting = 1;
constexpr uint32_t kLineBlockSize = 2;
constexpr uint32_t kLineHostForm = 3;

// The type word before each value. `serializedSize` does not count a value's own, so whoever
// embeds a value adds it.
constexpr uint32_t kHeaderSize = 4;
constexpr uint32_t kLengthSize = 4;
constexpr uint32_t kValueFieldSize = 8;
constexpr uint32_t kTimeSize = 16;
constexpr uint32_t kCellNumbersSize = 4;
constexpr uint32_t kCode32CompactSize = 4;

// Low half first, so 0x0000000100000002 is written as 2 and then 1. The check for all eight bytes
// comes first so that a short buffer never receives only one half.
void WriteU64(uint64_t v, char*& cursor, char* end)
{
    qv::bxl::checkWriteBounds(8, cursor, end);
    qv::bxl::serialize(uint32_t(v), cursor, end);
    qv::bxl::serialize(uint32_t(v >> 32), cursor, end);
}

uint64_t ReadU64(const char*& cursor, const char* end)
{
    qv::bxl::checkReadBounds(8, cursor, end);
    uint32_t low = 0;
    uint32_t high = 0;
    qv::bxl::deserialize(low, cursor, end);
    qv::bxl::deserialize(high, cursor, end);
    return (uint64_t(high) << 32) | low;
}

uint32_t ReadU32(const char*& cursor, const char* end)
{
    uint32_t v = 0;
    qv::bxl::deserialize(v, cursor, end);
    return v;
}

// Empty data may come with a null pointer, which `memcpy` must not be given even for zero bytes.
void WriteBytes(const void* data, uint32_t size, char*& cursor, char* end)
{
    qv::bxl::checkWriteBounds(size, cursor, end);
    if (size)
        std::memcpy(cursor, data, size);
    cursor += size;
}

// The fraction goes before the seconds, the reverse of the order in `TimeValue`; `ReadTime` relies
// on it. Seconds become unsigned before the shift, so negative values split into their two's
// complement halves.
void WriteTime(const TimeValue& t, char*& cursor, char* end)
{
    qv::bxl::checkWriteBounds(kTimeSize, cursor, end);
    qv::bxl::serialize(uint32_t(t.fraction), cursor, end);
    qv::bxl::serialize(uint32_t(t.fraction >> 32), cursor, end);
    qv::bxl::serialize(uint32_t(uint64_t(t.seconds)), cursor, end);
    qv::bxl::serialize(uint32_t(uint64_t(t.seconds) >> 32), cursor, end);
}

TimeValue ReadTime(const char*& cursor, const char* end)
{
    const uint64_t fraction = ReadU64(cursor, end);
    const uint64_t seconds = ReadU64(cursor, end);
    // The two reads are separate statements above because their order is the order of the bytes,
    // while the result lists the seconds first.
    return {int64_t(seconds), fraction};
}

// These codes keep their own type word when written, unlike other codes without a row, which turn
// into `k_vtEmpty`.
bool IsValueless(uint16_t code)
{
    return code == k_vtMarker0 || code == k_vtEmpty || code == k_vtMarker8 || code == k_vtMarker11;
}

// Whether the code has a row of its own in the byte form; the others are written as empty values.
bool IsWritten(const VarData& v)
{
    // `serializedSize` and `serialize` both ask this first, which keeps the announced and the
    // written size in step. A code added here needs a case in both.
    switch (v.typeCode()) {
    case k_vtBoolean:
    case k_vtNumber:
    case k_vtTimeNs:
    case k_vtInt64:
    case k_vtCode32:
    case k_vtAnsiString:
    case k_vtUnicodeString:
    case k_vtRaw:
    case k_vtCell:
    case k_vtDictionary:
    case k_vtAbsoluteTime:
    case k_vtRelativeTime:
    case k_vtSequence: return true;
    case k_vtWBVariant:
    case k_vtFlexData:
        // Their form is the payload's; without one there is nothing to write.
        return v.hasPayload();
    // `k_vtBlock` ends up here too: the reader accepts one, but none is ever written.
    default: return false;
    }
}

} // namespace

uint32_t VarData::serializedSize(bool compact) const
{
    // The store form still has its eight-byte value field, filled with zeros; the compact form has
    // the type word alone.
    if (!IsWritten(*this))
        return compact ? 0 : kValueFieldSize;
    switch (typeCode()) {
    // One byte in both forms; the store form does not widen it.
    case k_vtBoolean: return 1;
    case k_vtNumber:
    case k_vtTimeNs:
    case k_vtInt64: return kValueFieldSize;
    case k_vtCode32: return compact ? kCode32CompactSize : kValueFieldSize;
    case k_vtAnsiString:
    case k_vtRaw: return kLengthSize + count();
    case k_vtUnicodeString: return kLengthSize + 2 * count();
    case k_vtCell: {
        // The result of `getCell` is not tested, so the locals start out initialized. `serialize`
        // does the same, so both work from the same values.
        uint16_t first = 0;
        uint16_t second = 0;
        VarData nested;
        getCell(first, second, nested);
        return kCellNumbersSize + kHeaderSize + nested.serializedSize(compact);
    }
    case k_vtDictionary: {
        uint32_t size = kLengthSize;
        if (!hasPayload())
            return size;
        // Mirrors the writer: every key and every value carries its own type word.
        for (Iterator it = begin(), last = end(); it != last; ++it)
            size += kHeaderSize + it.key().serializedSize(compact) + kHeaderSize + it.value().serializedSize(compact);
        return size;
    }
    case k_vtAbsoluteTime:
    case k_vtRelativeTime: return kTimeSize;
    // The pointer can be used without a test here and in the next case, because `IsWritten` has
    // already required a payload.
    case k_vtWBVariant: return static_cast<IVarDataWBVariant*>(value.guts)->serializedSize();
    case k_vtFlexData: return static_cast<IVarDataFlexData*>(value.guts)->serializedSize();
    case k_vtSequence: {
        uint32_t size = kLengthSize;
        for (uint32_t i = 0, n = count(); i < n; ++i)
            size += kHeaderSize + element(i).serializedSize(compact);
        return size;
    }
    default: return 0;
    }
}

void VarData::serialize(char*& cursor, char* end, bool compact) const
{
    // Covers the type word and the whole nested value, so a buffer that is too small is refused
    // before the first byte is written. Nested values check again for themselves.
    qv::bxl::checkWriteBounds(size_t(serializedSize(compact)) + kHeaderSize, cursor, end);
    if (!IsWritten(*this)) {
        // Value-less and unknown codes carry no value: zeros stand in for whatever the field held.
        qv::bxl::serialize(IsValueless(typeCode()) ? type : uint32_t(k_vtEmpty), cursor, end);
        if (!compact)
            WriteU64(0, cursor, end);
        return;
    }
    // The whole word is written, not just the code, so a number keeps its representation bits.
    qv::bxl::serialize(type, cursor, end);
    switch (typeCode()) {
    case k_vtBoolean: qv::bxl::serialize(uint8_t(value.boolean ? 1 : 0), cursor, end); break;
    // The field's 64 bits are copied as they are, so a double travels as its bit pattern.
    case k_vtNumber:
    case k_vtTimeNs:
    case k_vtInt64: WriteU64(value.u64, cursor, end); break;
    case k_vtCode32:
        // The store form widens the code with its sign: 0xFFFFFFFF becomes eight 0xFF bytes. The
        // reader keeps the low half, so the code comes back unchanged.
        if (compact)
            qv::bxl::serialize(value.word, cursor, end);
        else
            WriteU64(uint64_t(int64_t(int32_t(value.word))), cursor, end);
        break;
    case k_vtAnsiString: {
        const char* text = "";
        getAnsi(text);
        const uint32_t n = count();
        qv::bxl::serialize(n, cursor, end);
        WriteBytes(text, n, cursor, end);
        break;
    }
    case k_vtUnicodeString: {
        const char16_t* text = u"";
        getUnicode(text);
        const uint32_t n = count();
        qv::bxl::serialize(n, cursor, end);
        qv::bxl::checkWriteBounds(size_t(n) * 2, cursor, end);
        // Written unit by unit so that the byte order does not depend on the machine.
        for (uint32_t i = 0; i < n; ++i)
            qv::bxl::serialize(uint16_t(text[i]), cursor, end);
        break;
    }
    case k_vtRaw: {
        const void* data = nullptr;
        uint32_t n = 0;
        getRaw(data, n);
        qv::bxl::serialize(n, cursor, end);
        WriteBytes(data, n, cursor, end);
        break;
    }
    case k_vtCell: {
        uint16_t first = 0;
        uint16_t second = 0;
        VarData nested;
        getCell(first, second, nested);
        qv::bxl::serialize(first, cursor, end);
        qv::bxl::serialize(second, cursor, end);
        nested.serialize(cursor, end, compact);
        break;
    }
    case k_vtDictionary:
        qv::bxl::serialize(count(), cursor, end);
        if (hasPayload())
            for (Iterator it = begin(), last = this->end(); it != last; ++it) {
                it.key().serialize(cursor, end, compact);
                it.value().serialize(cursor, end, compact);
            }
        break;
    case k_vtAbsoluteTime:
    case k_vtRelativeTime:
        // Without a payload a zero time is written, because `serializedSize` has counted its
        // sixteen bytes either way.
        WriteTime(hasPayload() ? static_cast<IVarDataTime*>(value.guts)->serializedTime() : TimeValue{}, cursor, end);
        break;
    case k_vtWBVariant:
    case k_vtFlexData:
        // The host writes these forms itself and reports a lack of room with its own exception,
        // which is translated so that callers such as `appendTo` have only `BufferOverflow` to
        // catch.
        try {
            if (typeCode() == k_vtWBVariant)
                static_cast<IVarDataWBVariant*>(value.guts)->serialize(cursor, end);
            else
                static_cast<IVarDataFlexData*>(value.guts)->serialize(cursor, end);
        } catch (const OutOfSpace&) {
            throw BufferOverflow(kSource, kLineHostForm);
        }
        break;
    case k_vtSequence: {
        const uint32_t n = count();
        qv::bxl::serialize(n, cursor, end);
        for (uint32_t i = 0; i < n; ++i)
            element(i).serialize(cursor, end, compact);
        break;
    }
    default: break;
    }
}

// The length field counts what follows it and not itself: for a number, framed size 16 gives a
// length of 12. The caller's cursor moves only once everything has been written.
void VarData::serializeFramed(char*& cursor, char* end, uint32_t framed, bool compact) const
{
    qv::bxl::checkWriteBounds(framed, cursor, end);
    char* at = cursor;
    qv::bxl::serialize(uint32_t(framed - kLengthSize), at, end);
    serialize(at, end, compact);
    cursor = at;
}

// A value that writes more than it announced leaves the buffer as it was and the caller learns of it.
void VarData::appendFramedTo(qv::bxl::AutoBuffer& buffer) const
{
    const uint32_t framed = framedSize(true);
    // Kept as an offset, and turned into a pointer only after extending, so it stays right even if
    // the buffer's storage moves.
    const uint32_t before = buffer.size();
    buffer.extend(framed);
    try {
        char* cursor = buffer.data() + before;
        serializeFramed(cursor, buffer.data() + buffer.size(), framed, true);
    } catch (const BufferOverflow&) {
        buffer.truncate(framed);
        throw;
    }
}

void VarData::appendTo(qv::bxl::AutoBuffer& buffer, bool compact) const
{
    const uint32_t size = serializedSize(compact) + kHeaderSize;
    const uint32_t before = buffer.size();
    buffer.extend(size);
    try {
        char* cursor = buffer.data() + before;
        serialize(cursor, buffer.data() + buffer.size(), compact);
    } catch (const BufferOverflow&) {
        buffer.truncate(size);
        throw;
    }
}

void VarData::deserialize(const char*& cursor, const char* end, bool compact)
{
    deserialize(cursor, end, compact, 0);
}

// Reads into a local value with a local cursor, so an exception anywhere leaves both this value
// and the caller's cursor unchanged. The outermost value has depth 0, so one with 100 containers
// around it is still read and the next level is refused.
void VarData::deserialize(const char*& cursor, const char* end, bool compact, uint32_t depth)
{
    // Cells, sequences and dictionaries nest; a peer's message must not run the stack out.
    if (depth > k_maxNesting)
        throw DeserializationError(kSource, kLineNesting);
    const char* at = cursor;
    VarData result;
    const uint32_t word = ReadU32(at, end);
    const uint16_t code = uint16_t(word & wirebench::kTypeCodeMask);

    // Values without a payload keep the whole type word. In the other branch it is rebuilt from
    // the code by most cases, and only the two time types pass the word on.
    if (!(code & k_payloadFlag)) {
        switch (code) {
        case k_vtMarker0:
        case k_vtEmpty:
        case k_vtMarker8:
        case k_vtMarker11:
            // The store form has a field even here. It must be consumed to stay in step with the
            // input, although `serialize` would write it back as zeros.
            if (!compact)
                result.value.u64 = ReadU64(at, end);
            break;
        case k_vtBoolean: {
            uint8_t b = 0;
            qv::bxl::deserialize(b, at, end);
            // Clears the whole field first, since the boolean need not fill it. Any nonzero byte
            // is then read as 1.
            result.value.u64 = 0;
            result.value.boolean = b ? 1 : 0;
            break;
        }
        case k_vtNumber:
        case k_vtTimeNs:
        case k_vtInt64: result.value.u64 = ReadU64(at, end); break;
        case k_vtCode32:
            result.value.u64 = 0;
            result.value.word = compact ? ReadU32(at, end) : uint32_t(ReadU64(at, end));
            break;
        default: throw DeserializationError(); // a code without a row
        }
        result.type = word;
    } else {
        switch (code) {
        // The contents are skipped and not kept: `result` stays as default-constructed, and only
        // the cursor moves past the three sizes and the data.
        case k_vtBlock: {
            const uint64_t a = ReadU32(at, end);
            const uint64_t b = ReadU32(at, end);
            const uint64_t c = ReadU32(at, end);
            // The true product, which cannot wrap: a x b fits in 64 bits, and c is compared by division.
            const uint64_t ab = a * b;
            const auto left = uint64_t(end - at);
            // With sizes 2, 3 and 4 and 23 bytes left, 23 / 6 is 3, so 4 is refused; with 24 left
            // it passes and 24 bytes are skipped. A zero product is tested first to avoid dividing
            // by zero, and then the size is 0 whatever `c` is.
            if (ab != 0 && c > left / ab)
                throw DeserializationError(kSource, kLineBlockSize);
            const uint64_t size = ab * c;
            qv::bxl::checkReadBounds(size_t(size), at, end);
            at += size;
            break;
        }
        case k_vtRaw: {
            const uint32_t n = ReadU32(at, end);
            // Must come before the copy, because the length is whatever the input claims.
            qv::bxl::checkReadBounds(n, at, end);
            result.setRaw(at, n);
            at += n;
            break;
        }
        case k_vtAnsiString: {
            const uint32_t n = ReadU32(at, end);
            qv::bxl::checkReadBounds(n, at, end);
            result = VarData(at, n);
            at += n;
            break;
        }
        case k_vtUnicodeString: {
            const uint32_t n = ReadU32(at, end);
            // The count alone first, so that doubling it cannot wrap into a small size on 32-bit targets.
            qv::bxl::checkReadBounds(n, at, end);
            qv::bxl::checkReadBounds(size_t(n) * 2, at, end);
            // Allocated only after both checks, so a false count cannot ask for more memory than
            // the input justifies.
            std::u16string text(n, u'\0');
            for (auto& c : text) {
                uint16_t unit = 0;
                qv::bxl::deserialize(unit, at, end);
                c = char16_t(unit);
            }
            result = VarData(text.data(), n);
            break;
        }
        case k_vtCell: {
            uint16_t first = 0;
            uint16_t second = 0;
            qv::bxl::deserialize(first, at, end);
            qv::bxl::deserialize(second, at, end);
            VarData nested;
            // `at` is shared with the nested read, so it continues right behind the nested value.
            nested.deserialize(at, end, compact, depth + 1);
            result = VarData(first, second, nested);
            break;
        }
        case k_vtDictionary: {
            result = NewDictionary();
            const uint32_t n = ReadU32(at, end);
            // Nothing is reserved from the count. Each entry takes at least two type words, eight
            // bytes, so the input limits how far the loop can go.
            for (uint32_t i = 0; i < n; ++i) {
                VarData key;
                VarData entry;
                key.deserialize(at, end, compact, depth + 1);
                entry.deserialize(at, end, compact, depth + 1);
                result.insert(key, entry);
            }
            break;
        }
        case k_vtAbsoluteTime:
        case k_vtRelativeTime: {
            const TimeValue t = ReadTime(at, end);
            // Both time types use the same payload; only the type word tells a point in time from
            // an interval.
            result.adoptPayload(word, NewVarDataKPTimeValue(&t));
            break;
        }
        case k_vtWBVariant:
        case k_vtFlexData:
            // The host parses these forms and advances `at` itself. Its exception becomes a
            // `DeserializationError`, so callers handle one kind of failure for malformed values.
            try {
                if (code == k_vtWBVariant)
                    result.adoptPayload(k_vtWBVariant, DeserializeVarDataWBVariant(at, end));
                else
                    result.adoptPayload(k_vtFlexData, DeserializeVarDataFlexData(at, end));
            } catch (const OutOfSpace&) {
                throw DeserializationError(kSource, kLineHostForm);
            }
            break;
        case k_vtSequence: {
            // With a count of 0 this is the whole result: a sequence type with a cleared field and
            // no payload. Otherwise `setElement` fills it in ascending order from index 0.
            result.type = k_vtSequence;
            result.value.u64 = 0;
            const uint32_t n = ReadU32(at, end);
            for (uint32_t i = 0; i < n; ++i) {
                VarData item;
                item.deserialize(at, end, compact, depth + 1);
                result.setElement(i, item);
            }
            break;
        }
        default: throw DeserializationError(); // a code without a row
        }
    }
    // Only now does this value change. The old one moves into `result` and is released when that
    // goes out of scope.
    swap(result);
    cursor = at;
}

void VarData::deserializeFramed(const char*& cursor, const char* end, bool compact)
{
    const char* at = cursor;
    const uint32_t length = ReadU32(at, end);
    qv::bxl::checkReadBounds(length, at, end);
    // The value is read from its own frame only.
    const char* frameEnd = at + length;
    const char* inner = at;
    deserialize(inner, frameEnd, compact);
    // Goes to the end of the frame and not to where the value ended, so extra bytes inside the
    // frame are skipped.
    cursor = frameEnd;
}

// Does not report malformed input: the caller gets a cleared value, and the cursor still moves on.
// A caller that must know about the failure needs `fromBytes`.
VarData VarData::fromFramedBytes(const char*& cursor, uint32_t size)
{
    const char* end = cursor + size;
    VarData result;
    try {
        result.deserializeFramed(cursor, end, true);
    } catch (const DeserializationError&) {
        result.clear();
        // A failed read left the cursor at the length field, so it can be read again here. With 10
        // bytes and a length of 3 the cursor advances by 7; with a length of 20 it stops at the
        // end. Below four bytes it does not move at all, which a loop over frames has to allow
        // for.
        if (size >= kLengthSize) {
            const char* at = cursor;
            const uint32_t length = ReadU32(at, end);
            // Past the frame so that a run of framed values goes on, but never past the input.
            cursor = uint64_t(end - at) < length ? end : at + length;
        }
    }
    return result;
}

// Bytes after the value are not an error; `consumed` tells the caller where the value ended. It is
// set to 0 before the exception is thrown.
VarData VarData::fromBytes(const void* data, uint32_t size, uint32_t& consumed, bool compact)
{
    const char* first = static_cast<const char*>(data);
    const char* cursor = first;
    VarData result;
    try {
        result.deserialize(cursor, first + size, compact);
    } catch (const DeserializationError&) {
        consumed = 0;
        throw DeserializationErrorException();
    }
    consumed = uint32_t(cursor - first);
    return result;
}
