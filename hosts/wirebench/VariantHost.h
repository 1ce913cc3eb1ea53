// The Wirebench host's variant model: the 16-byte value layout it shares with the modules, the payload objects that
// hold large values, and the functions that make them. Modules see the host only through this header.
#pragma once

#include "platform/util/Export.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace wirebench {

/// A 128-bit interface identifier, ordered and compared by its fields.
struct InterfaceId
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    friend bool operator==(const InterfaceId&, const InterfaceId&) = default;
};

inline constexpr InterfaceId kIID_IVarDataAnsi{
    0xCC498482, 0x9CDC, 0x11D1, {0x9A, 0xA3, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};
inline constexpr InterfaceId kIID_IVarDataUnicode{
    0xCC498483, 0x9CDC, 0x11D1, {0x9A, 0xA3, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};
inline constexpr InterfaceId kIID_IVarDataRaw{
    0xDFDA5DA0, 0xD895, 0x11D1, {0x86, 0xBF, 0x00, 0xA0, 0x24, 0x6D, 0xF4, 0x48}};
inline constexpr InterfaceId kIID_IVarDataCell{
    0xB30C0A71, 0x6919, 0x11D2, {0x8C, 0x75, 0x00, 0x60, 0x08, 0xC1, 0x63, 0x37}};
inline constexpr InterfaceId kIID_IVarDataSequence{
    0xCC498481, 0x9CDC, 0x11D1, {0x9A, 0xA3, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};

/// Results of `QueryInterface`: negative is failure.
inline constexpr int32_t kQueryOk = 0;
inline constexpr int32_t kQueryNoInterface = int32_t(0x80004002);

/// Bits of a value's type word that the host reads.
inline constexpr uint32_t kTypeCodeMask = 0xFFFF;
inline constexpr uint32_t kPayloadFlag = 0x1000;
inline constexpr uint32_t kSequenceFlag = 0x2000;
inline constexpr uint32_t kRepresentationShift = 16;
inline constexpr uint32_t kRepresentationMask = 0xF;

class IVarDataGuts;

/// The value layout shared with the modules. With flag 0x1000 in the type code the value field holds a payload
/// pointer (possibly null) that owns one reference.
struct VarDataValue
{
    uint32_t type = 1;
    uint32_t filler = 0;
    union Field
    {
        uint8_t boolean;
        double number;
        uint64_t u64;
        int64_t i64;
        uint32_t word;
        IVarDataGuts* guts;
    } value{.u64 = 0};
};
static_assert(sizeof(VarDataValue) == 16);

/// Seconds since 1904-01-01 00:00:00 UTC and a binary fraction: the 128-bit time value of the time payloads.
struct TimeValue
{
    int64_t seconds = 0;
    uint64_t fraction = 0;
};

// Payload interfaces. The order of the virtual functions is the slot order that the modules rely on.

class IVarDataGuts
{
public:
    virtual int32_t QueryInterface(const InterfaceId& id, void** out) = 0; // 0
    virtual uint32_t addRef() = 0;                                         // 1
    /// Answers the references that remain.
    virtual uint32_t release() = 0;    // 2
    virtual bool truth() const = 0;    // 3
    virtual double number() const = 0; // 4
    /// Negative, 0 or positive; payloads of different kinds order by kind.
    virtual int32_t compare(const IVarDataGuts* other) const = 0; // 5

protected:
    ~IVarDataGuts() = default;
};

class IVarDataAnsi : public IVarDataGuts
{
public:
    virtual const char* characters() const = 0; // 6, zero-terminated
    virtual uint32_t length() const = 0;        // 7

protected:
    ~IVarDataAnsi() = default;
};

class IVarDataUnicode : public IVarDataGuts
{
public:
    virtual const char16_t* characters() const = 0; // 6, zero-terminated
    virtual uint32_t length() const = 0;            // 7

protected:
    ~IVarDataUnicode() = default;
};

class IVarDataRaw : public IVarDataGuts
{
public:
    virtual int32_t getData(const void** data, uint32_t* length) const = 0; // 6

protected:
    ~IVarDataRaw() = default;
};

class IVarDataCell : public IVarDataGuts
{
public:
    /// `nested` is replaced by a copy of the cell's value.
    virtual int32_t getCell(uint16_t* first, uint16_t* second, VarDataValue* nested) const = 0; // 6

protected:
    ~IVarDataCell() = default;
};

class IVarDataSequence : public IVarDataGuts
{
public:
    /// A new value owning its reference; an index beyond the end gives an empty value.
    virtual VarDataValue element(uint32_t index) const = 0; // 6
    /// Stores a copy; an index beyond the end first fills the gap with empty values.
    virtual void setElement(uint32_t index, const VarDataValue& value) = 0; // 7
    virtual uint32_t count() const = 0;                                     // 8
    virtual IVarDataSequence* clone() const = 0;                            // 9

protected:
    ~IVarDataSequence() = default;
};

/// An entry position of a dictionary, owned by whoever asked for it.
class QV_EXPORT IVarDataIterator
{
public:
    virtual void destroy() = 0;                                   // 0
    virtual ~IVarDataIterator();                                  // 1, 2
    virtual VarDataValue* value() = 0;                            // 3
    virtual const VarDataValue* key() const = 0;                  // 4
    virtual bool atEnd() const = 0;                               // 5
    virtual void next() = 0;                                      // 6
    virtual void previous() = 0;                                  // 7
    virtual bool equals(const IVarDataIterator* other) const = 0; // 8
    virtual IVarDataIterator* clone() const = 0;                  // 9
};

/// Entries are kept in a total order of their keys: by type code, then by content, texts compared exactly.
class IVarDataDictionary : public IVarDataGuts
{
public:
    virtual void store(const VarDataValue& key, const VarDataValue& value) = 0; // 6
    /// Raises `KeyErrorException` for a key that is not there.
    virtual const VarDataValue* lookup(const VarDataValue& key) const = 0; // 7
    /// Inserts an empty value for a new key.
    virtual VarDataValue& access(const VarDataValue& key) = 0;         // 8
    virtual IVarDataIterator* first() const = 0;                       // 9
    virtual IVarDataIterator* pastLast() const = 0;                    // 10
    virtual IVarDataIterator* find(const VarDataValue& key) const = 0; // 11, past the last entry when missing
    /// Removes the key's entry; answers the number of entries removed.
    virtual int32_t erase(const VarDataValue& key) = 0; // 12
    /// 1 when the key is there, else 0.
    virtual int32_t contains(const VarDataValue& key) const = 0; // 13
    virtual IVarDataDictionary* clone() const = 0;               // 14
    /// The text form of the whole dictionary, allocated with `malloc` for the caller to `free`.
    virtual char16_t* text() const = 0; // 15
    virtual uint32_t count() const = 0; // 16

protected:
    ~IVarDataDictionary() = default;
};

class IVarDataTime : public IVarDataGuts
{
public:
    virtual TimeValue absoluteTime() const = 0;   // 6
    virtual TimeValue relativeTime() const = 0;   // 7
    virtual TimeValue serializedTime() const = 0; // 8

protected:
    ~IVarDataTime() = default;
};

/// A type descriptor (16-bit words) with its flattened data. Serialised as the u32 word count, the u32 byte count,
/// the words and the bytes, all little-endian.
class IVarDataWBVariant : public IVarDataGuts
{
public:
    virtual void getParts(const uint16_t** descriptor, uint32_t* words, const uint8_t** data,
                          uint32_t* bytes) const = 0; // 6
    virtual uint32_t serializedSize() const = 0;      // 7
    /// Raises `BufferOverflow` of the host (`OutOfSpace`) when the form does not fit.
    virtual void serialize(char*& cursor, char* end) const = 0; // 8

protected:
    ~IVarDataWBVariant() = default;
};

/// A flex value: a number of a kind (the type word of the value it was made from). Serialised as the u32 kind and the
/// bits of the double, little-endian.
class IVarDataFlexData : public IVarDataGuts
{
public:
    virtual uint32_t kind() const = 0;                          // 6
    virtual uint32_t serializedSize() const = 0;                // 7
    virtual void serialize(char*& cursor, char* end) const = 0; // 8
    /// The content as a number value (representation 0), owning no payload.
    virtual VarDataValue content() const = 0; // 9
    /// Whether the kind's type code is `code`.
    virtual int32_t isKind(uint32_t code) const = 0; // 10

protected:
    ~IVarDataFlexData() = default;
};

/// A dictionary look-up of a key that is not there.
class QV_EXPORT KeyErrorException : public std::exception
{
public:
    ~KeyErrorException() override;
    const char* what() const noexcept override;
};

/// Host byte forms that run past their end, reading or writing.
class QV_EXPORT OutOfSpace : public std::exception
{
public:
    explicit OutOfSpace(bool reading) : reading(reading) {}
    ~OutOfSpace() override;
    const char* what() const noexcept override;

    bool reading;
};

} // namespace wirebench

// Creation functions: each answers a new payload holding one reference for the caller and a copy of the content.

QV_EXPORT wirebench::IVarDataAnsi* NewAnsiGuts(const char* text);
QV_EXPORT wirebench::IVarDataAnsi* NewAnsiGutsLen(const char* characters, uint32_t length);
QV_EXPORT wirebench::IVarDataUnicode* NewUnicodeGuts(const char16_t* text);
QV_EXPORT wirebench::IVarDataUnicode* NewUnicodeGutsLen(const char16_t* characters, uint32_t count);
QV_EXPORT wirebench::IVarDataRaw* NewRawGuts(const void* data, uint32_t length);
QV_EXPORT wirebench::IVarDataCell* NewCellGuts(uint16_t first, uint16_t second, const wirebench::VarDataValue& nested);
QV_EXPORT wirebench::IVarDataSequence* NewVectorGuts();
QV_EXPORT wirebench::IVarDataDictionary* NewVarDataDictionary();
/// Absolute and relative times alike.
QV_EXPORT wirebench::IVarDataTime* NewVarDataKPTimeValue(const wirebench::TimeValue* time);
QV_EXPORT wirebench::IVarDataWBVariant* NewVarDataWBVariant(const uint16_t* descriptor, uint32_t words,
                                                            const uint8_t* data, uint32_t bytes);
/// Read at a cursor that is advanced past the form; raises `OutOfSpace` (reading) for a form that does not fit.
QV_EXPORT wirebench::IVarDataWBVariant* DeserializeVarDataWBVariant(const char*& cursor, const char* end);
QV_EXPORT wirebench::IVarDataFlexData* DeserializeVarDataFlexData(const char*& cursor, const char* end);
/// A flex value of the number `value`, of kind 3.
QV_EXPORT wirebench::IVarDataFlexData* NewVarDataFlexData(double value);
/// A flex value of the value's numeric meaning, of the value's kind.
QV_EXPORT wirebench::IVarDataFlexData* NewVarDataFlexDataFromVarData(const wirebench::VarDataValue& value);
