// The self-describing variant value of the Wirebench host, with value semantics over the host's reference-counted
// payloads: construction, copying, typed access, copy on write, sequences, dictionaries and the byte forms.
#pragma once

#include "hosts/wirebench/VariantHost.h"
#include "qv/bxl/AbsTime.h"
#include "qv/bxl/AutoBuffer.h"
#include "qv/bxl/StringBase.h"

#include <cstdint>
#include <exception>

/// Type codes, including the payload flag 0x1000 and the sequence flag 0x2000.
enum : uint16_t
{
    // Codes with 0x1000 keep their value behind the `guts` pointer; the others keep it directly in
    // the value field. The byte reader splits on that flag first, so a new code must carry the
    // right one.
    k_vtMarker0 = 0,
    k_vtEmpty = 1,
    k_vtBoolean = 2,
    k_vtNumber = 3,
    k_vtTimeNs = 4,
    k_vtMarker8 = 8,
    k_vtMarker11 = 11,
    k_vtCode32 = 13,
    k_vtInt64 = 17,
    k_vtAnsiString = 0x1005,
    k_vtUnicodeString = 0x1006,
    k_vtRaw = 0x1009,
    k_vtCell = 0x100A,
    k_vtDictionary = 0x100C,
    k_vtBlock = 0x100E,
    k_vtAbsoluteTime = 0x100F,
    k_vtRelativeTime = 0x1010,
    k_vtWBVariant = 0x1012,
    k_vtFlexData = 0x1013,
    // Both flags are set here: 0x1000 + 0x2000 + 7.
    k_vtSequence = 0x3007,
};

/// Numeric representations of a `k_vtNumber`, bits 16-19 of the type word.
enum : uint32_t
{
    // A representation only labels the number. The byte forms write the same eight bytes for each
    // of them and keep the label in the type word.
    k_nrDouble = 0,
    k_nrInt8 = 1,
    k_nrInt16 = 2,
    k_nrInt32 = 3,
    k_nrUInt8 = 4,
    k_nrUInt16 = 5,
    k_nrUInt32 = 6,
    k_nrSingle = 7,
    k_nrBits32 = 8,
};

class QV_EXPORT TypeErrorException : public std::exception
{
public:
    ~TypeErrorException() override;
    const char* what() const noexcept override;
};

// What `fromBytes` throws in place of the library's internal `DeserializationError`.
class QV_EXPORT DeserializationErrorException : public std::exception
{
public:
    ~DeserializationErrorException() override;
    const char* what() const noexcept override;
};

using IVarDataIterator = wirebench::IVarDataIterator;

// Add no data members here: `Of` casts the host's stored values straight to this class, which
// works only while the layouts match.
class VarData : public wirebench::VarDataValue
{
public:
    static constexpr uint32_t k_payloadFlag = wirebench::kPayloadFlag;
    static constexpr uint32_t k_sequenceFlag = wirebench::kSequenceFlag;
    /// Nesting of cells, sequences and dictionaries that the readers accept.
    static constexpr uint32_t k_maxNesting = 100;

    // Selects the raw-bytes constructor. Without the tag, a `const char*` and a length would pick
    // the text constructor instead.
    struct RawTag
    {};
    // Marks a fixed-point value as an interval, as opposed to the point in time that an `AbsTime`
    // gives.
    struct RelativeTag
    {};
    static constexpr RawTag k_raw{};
    static constexpr RelativeTag k_relative{};

    /// An entry position of a dictionary, owning the host's iterator.
    class Iterator
    {
    public:
        Iterator() = default;
        // Takes over the pointer as it is, without cloning it, so the caller must not go on using
        // it as its own.
        explicit Iterator(IVarDataIterator* it) : m_it(it) {}
        // Each copy gets a cloned host iterator, so moving one does not move the other. A
        // default-constructed iterator has none, and copies as null.
        Iterator(const Iterator& other) : m_it(other.m_it ? other.m_it->clone() : nullptr) {}
        Iterator& operator=(const Iterator& other);
        ~Iterator();

        Iterator& operator++();
        Iterator& operator--();
        // The postfix forms return an iterator by value, which costs a host clone; loops should
        // prefer the prefix forms.
        Iterator operator++(int);
        Iterator operator--(int);
        const VarData& key() const;
        // Gives a mutable reference even from a const iterator, so an entry's value can be changed
        // in place while its key cannot.
        VarData& value() const;
        bool operator==(const Iterator& other) const;
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        IVarDataIterator* m_it = nullptr;
    };

    VarData() = default;
    VarData(const char* text);
    VarData(const char16_t* text);
    // The reader passes a pointer into the middle of a message here, so the text has no terminator
    // and only `length` bounds it.
    VarData(const char* characters, uint32_t length);
    // `count` is in UTF-16 units, not bytes.
    VarData(const char16_t* characters, uint32_t count);
    VarData(const qv::bxl::NarrowString& text);
    VarData(const qv::bxl::WideString& text);
    VarData(RawTag, const void* data, uint32_t length);
    VarData(uint16_t first, uint16_t second, const VarData& nested);
    VarData(double value, uint32_t representation);
    VarData(const qv::bxl::AbsTime& time);
    VarData(RelativeTag, const nQVKP100::tFixedPoint128& interval);
    /// A flex value read at a cursor, which the host advances.
    VarData(const char*& cursor, const char* end);
    // The descriptor's length is in 16-bit words and the data's in bytes.
    VarData(const uint16_t* descriptor, uint32_t words, const uint8_t* data, uint32_t bytes);
    VarData(const uint16_t* descriptorFirst, const uint16_t* descriptorEnd, const uint8_t* dataFirst,
            const uint8_t* dataEnd);
    VarData(const VarData& other);
    ~VarData();

    static VarData Bits32(uint32_t bits);
    static VarData NewDictionary();
    static VarData FlexData(double argument);
    static VarData Marker8();
    static VarData Marker11();
    /// Takes over a value whose payload reference is already owned (as the host returns them).
    static VarData Adopt(const wirebench::VarDataValue& value);
    /// The host's stored values have the same layout.
    static VarData& Of(wirebench::VarDataValue& value) { return static_cast<VarData&>(value); }
    static const VarData& Of(const wirebench::VarDataValue& value) { return static_cast<const VarData&>(value); }

    VarData& operator=(const VarData& other);
    // With `bool`, `int` and `double` as the arithmetic overloads, assigning a `uint32_t` or a
    // 64-bit integer is ambiguous and does not compile; use a named setter or a cast. A pointer of
    // a type not listed below, such as `const void*`, converts to `bool`.
    VarData& operator=(bool value);
    VarData& operator=(int value);
    VarData& operator=(double value);
    VarData& operator=(const char* text);
    VarData& operator=(const char16_t* text);
    VarData& operator=(const qv::bxl::AbsTime& time);
    // Must not throw: `deserialize` uses it as the last step that puts a fully read value in
    // place.
    void swap(VarData& other) noexcept;
    void clear();

    // The named setters tell apart types that share a C++ argument type, such as a 32-bit code and
    // 32 plain bits.
    void setTimeNs(uint64_t nanoseconds);
    void setInt64(int64_t value);
    void setCode32(uint32_t value);
    void setRaw(const void* data, uint32_t length);
    void setRelativeTime(const nQVKP100::tFixedPoint128& interval);
    void setBits32(uint32_t bits);
    void setMarker8();
    void setMarker11();

    uint16_t typeCode() const { return uint16_t(type & wirebench::kTypeCodeMask); }
    // Has a meaning for `k_vtNumber` only. A type word of 0x00030003 has type code 3, a number,
    // and representation 3, `k_nrInt32`.
    uint32_t representation() const
    {
        return (type >> wirebench::kRepresentationShift) & wirebench::kRepresentationMask;
    }
    // Both tests are needed: without the flag the field holds a plain value rather than a pointer,
    // and a flagged type may still have no payload, as with an empty sequence just read.
    bool hasPayload() const { return (type & k_payloadFlag) && value.guts; }

    bool get(bool& out) const;
    bool get(double& out) const;
    bool get(uint64_t& out) const;
    bool get(int64_t& out) const;
    bool getAnsi(const char*& text) const;
    bool getUnicode(const char16_t*& text) const;
    bool getRaw(const void*& data, uint32_t& length) const;
    bool getCell(uint16_t& first, uint16_t& second, VarData& nested) const;
    bool getAbsoluteTime(qv::bxl::AbsTime& time) const;
    bool getRelativeTime(nQVKP100::tFixedPoint128& interval) const;

    void checkType(uint16_t code) const;
    qv::bxl::NarrowString ansiString() const;
    qv::bxl::WideString unicodeString() const;
    const void* rawData() const;
    uint32_t code32() const;
    void getWBVariantParts(const uint16_t*& descriptor, uint32_t& words, const uint8_t*& data, uint32_t& bytes) const;

    // The byte forms write this as the length prefix: characters for ANSI text, UTF-16 units for
    // Unicode text, bytes for raw data, and items for sequences and dictionaries.
    uint32_t count() const;
    bool toBool() const;
    double toDouble() const;
    uint8_t toUInt8() const;
    int32_t toInt32() const;
    uint32_t toUInt32() const;
    int32_t compare(const VarData& other) const;
    bool isMarker11() const { return typeCode() == k_vtMarker11; }
    // Hands out the bare pointer without looking at the type or adding a reference, so check
    // `hasPayload` first and do not release it.
    wirebench::IVarDataGuts* guts() const { return value.guts; }
    void toggleBoolean();

    // Returned by value, so assigning to the result leaves the sequence unchanged; use
    // `setElement` for that. Indexes start at 0.
    VarData element(uint32_t index) const;
    VarData element(uint32_t row, uint32_t column) const;
    void setElement(uint32_t index, const VarData& value);
    void setElement(uint32_t row, uint32_t column, const VarData& value);

    VarData& operator[](const VarData& key);
    const VarData* lookup(const VarData& key) const;
    void insert(const VarData& key, const VarData& value);
    Iterator begin() const;
    // The iterator owns a host object, so loops fetch the end once and compare against that copy.
    Iterator end() const;
    Iterator find(const VarData& key) const;
    /// Removes the key's entry; answers how many were removed.
    int32_t erase(const VarData& key);
    /// 1 when the key is there.
    int32_t contains(const VarData& key) const;

    /// Slots 6 and 10 of a flex payload.
    uint32_t flexKind() const;
    int32_t flexIsKind(uint32_t code) const;

    // Byte forms: the store form (compact clear) and the compact form of the protocol.
    uint32_t serializedSize(bool compact) const;
    // Adds the length field and the type word, four bytes each, which `serializedSize` leaves out.
    // A number has size 8 and so a framed size of 16.
    uint32_t framedSize(bool compact) const { return serializedSize(compact) + 8; }
    void serialize(char*& cursor, char* end, bool compact) const;
    // `framedSize` must come from the method of that name with the same `compact`, because the
    // length field is written from it and not from the bytes produced.
    void serializeFramed(char*& cursor, char* end, uint32_t framedSize, bool compact) const;
    void appendFramedTo(qv::bxl::AutoBuffer& buffer) const;
    void appendTo(qv::bxl::AutoBuffer& buffer, bool compact) const;
    void deserialize(const char*& cursor, const char* end, bool compact);
    void deserializeFramed(const char*& cursor, const char* end, bool compact);
    static VarData fromFramedBytes(const char*& cursor, uint32_t size);
    static VarData fromBytes(const void* data, uint32_t size, uint32_t& consumed, bool compact);

    // Conversions.
    VarData toVarData() const;
    void changeType(uint32_t target);
    qv::bxl::WideString toUnicodeString() const;

private:
    template <typename Guts>
    Guts* payloadAs() const
    {
        // An unchecked downcast: the type code must already have shown which payload class is
        // there.
        return static_cast<Guts*>(value.guts);
    }
    // `newType` is a whole type word, not just a code, so bits above the code can be kept.
    void adoptPayload(uint32_t newType, wirebench::IVarDataGuts* guts);
    void releasePayload();
    void makeUnique();
    wirebench::IVarDataDictionary* dictionary() const;
    // `depth` counts the containers around this value; the public overload starts it at 0.
    void deserialize(const char*& cursor, const char* end, bool compact, uint32_t depth);
};

uint32_t toBits32(const VarData& value);
VarData operator~(const VarData& value);
VarData operator&(const VarData& a, const VarData& b);
VarData operator|(const VarData& a, const VarData& b);
VarData operator^(const VarData& a, const VarData& b);
VarData& operator&=(VarData& a, const VarData& b);
VarData& operator|=(VarData& a, const VarData& b);
VarData& operator^=(VarData& a, const VarData& b);
