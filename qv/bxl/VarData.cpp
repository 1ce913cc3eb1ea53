/*
 * Implements a tagged value whose type word says whether its eight bytes hold a scalar or a
 * pointer to a reference-counted payload. Copies share the payload, and each holder owns one
 * reference, which the destructor or the next change of type gives back. Reads either insist on
 * the exact type or convert, while changes to sequences and dictionaries first go through
 * `makeUnique` so that other holders do not see them. A payload type may carry a null pointer,
 * which mostly stands for empty content, so the type alone does not permit a dereference.
 */
#include "qv/bxl/VarData.h"

#include "qv/bxl/VarDataNumbers.h"

#include <cmath>
#include <limits>

using namespace wirebench;

TypeErrorException::~TypeErrorException() = default;
DeserializationErrorException::~DeserializationErrorException() = default;

const char* TypeErrorException::what() const noexcept
{
    return "VarData type error";
}

const char* DeserializationErrorException::what() const noexcept
{
    return "VarData deserialization error";
}

namespace {

constexpr double kNanosecondsPerDay = 86400000000000.0;

TimeValue ToHost(const nQVKP100::tFixedPoint128& t)
{
    return {t.integerPart(), t.fractionBits()};
}

nQVKP100::tFixedPoint128 FromHost(const TimeValue& t)
{
    return nQVKP100::tFixedPoint128::FromParts(t.seconds, t.fraction);
}

// An interface asked of a payload, released when the holder goes.
template <typename Interface>
class Queried
{
public:
    Queried(IVarDataGuts* guts, const InterfaceId& id)
    {
        void* out = nullptr;
        // A null payload or a negative result leaves the holder empty, so callers must test it
        // before they use the arrow.
        if (guts && guts->QueryInterface(id, &out) >= 0)
            m_interface = static_cast<Interface*>(out);
    }
    ~Queried()
    {
        if (m_interface)
            m_interface->release();
    }
    // A copy would release the same reference a second time.
    Queried(const Queried&) = delete;
    Queried& operator=(const Queried&) = delete;
    Interface* operator->() const { return m_interface; }
    explicit operator bool() const { return m_interface != nullptr; }

private:
    Interface* m_interface = nullptr;
};

// Uses two less-than tests instead of a subtraction, so 64-bit and unsigned operands cannot
// overflow the result. Operands that do not order, such as a NaN, give 0.
int32_t SignOf(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Construction and lifetime.

void VarData::adoptPayload(uint32_t newType, IVarDataGuts* guts)
{
    // Takes over the caller's reference without adding one, and does not release what the value
    // held before. It may therefore be used only on a value that has no payload, such as one under
    // construction.
    type = newType;
    value.u64 = 0;
    value.guts = guts;
}

void VarData::releasePayload()
{
    if (hasPayload()) {
        // The pointer is cleared before the release, so code that runs during the release and
        // reaches this value finds no payload. The type stays as it was; callers set it or are
        // about to destroy the value.
        IVarDataGuts* guts = value.guts;
        value.guts = nullptr;
        guts->release();
    }
}

VarData::VarData(const char* text)
{
    // Null and empty text allocate nothing: the string type with a null payload already means "",
    // and `getAnsi` and `ansiString` read it that way.
    adoptPayload(k_vtAnsiString, text && *text ? NewAnsiGuts(text) : nullptr);
}

VarData::VarData(const char16_t* text)
{
    adoptPayload(k_vtUnicodeString, text && *text ? NewUnicodeGuts(text) : nullptr);
}

VarData::VarData(const char* characters, uint32_t length)
{
    adoptPayload(k_vtAnsiString, characters && length ? NewAnsiGutsLen(characters, length) : nullptr);
}

VarData::VarData(const char16_t* characters, uint32_t count)
{
    adoptPayload(k_vtUnicodeString, characters && count ? NewUnicodeGutsLen(characters, count) : nullptr);
}

VarData::VarData(const qv::bxl::NarrowString& text)
{
    adoptPayload(k_vtAnsiString, text.empty() ? nullptr : NewAnsiGutsLen(text.data(), text.size()));
}

VarData::VarData(const qv::bxl::WideString& text)
{
    adoptPayload(k_vtUnicodeString, text.empty() ? nullptr : NewUnicodeGutsLen(text.data(), text.size()));
}

VarData::VarData(RawTag, const void* data, uint32_t length)
{
    adoptPayload(k_vtRaw, data && length ? NewRawGuts(data, length) : nullptr);
}

VarData::VarData(uint16_t first, uint16_t second, const VarData& nested)
{
    // A cell of two zeros around an empty value is stored as a null payload; `getCell` rebuilds
    // exactly these parts from it.
    const bool nothing = nested.type == k_vtEmpty && first == 0 && second == 0;
    adoptPayload(k_vtCell, nothing ? nullptr : NewCellGuts(first, second, nested));
}

VarData::VarData(double number, uint32_t representation)
{
    // The representation shares the type word with the number's code, in the bits from
    // `kRepresentationShift` up, and leaves the stored double unaffected.
    type = (representation << wirebench::kRepresentationShift) | k_vtNumber;
    value.number = number;
}

VarData::VarData(const qv::bxl::AbsTime& time)
{
    const TimeValue t = ToHost(time);
    // Absolute and relative times use the same kind of payload; only the type word tells them
    // apart, which is why the getters check it first.
    adoptPayload(k_vtAbsoluteTime, NewVarDataKPTimeValue(&t));
}

VarData::VarData(RelativeTag, const nQVKP100::tFixedPoint128& interval)
{
    const TimeValue t = ToHost(interval);
    adoptPayload(k_vtRelativeTime, NewVarDataKPTimeValue(&t));
}

VarData::VarData(const char*& cursor, const char* end)
{
    adoptPayload(k_vtFlexData, DeserializeVarDataFlexData(cursor, end));
}

VarData::VarData(const uint16_t* descriptor, uint32_t words, const uint8_t* data, uint32_t bytes)
{
    adoptPayload(k_vtWBVariant, NewVarDataWBVariant(descriptor, words, data, bytes));
}

VarData::VarData(const uint16_t* descriptorFirst, const uint16_t* descriptorEnd, const uint8_t* dataFirst,
                 const uint8_t* dataEnd)
    : VarData(descriptorFirst, uint32_t(descriptorEnd - descriptorFirst), dataFirst, uint32_t(dataEnd - dataFirst))
{}

VarData::VarData(const VarData& other) : VarDataValue(other)
{
    // The base copy has duplicated the pointer, so the count must follow or the two destructors
    // would release one reference twice.
    if (hasPayload())
        value.guts->addRef();
}

VarData::~VarData()
{
    releasePayload();
}

VarData VarData::Bits32(uint32_t bits)
{
    // A double holds every 32-bit unsigned integer exactly, so no bits are lost.
    return VarData(double(bits), k_nrBits32);
}

VarData VarData::NewDictionary()
{
    VarData v;
    v.adoptPayload(k_vtDictionary, NewVarDataDictionary());
    return v;
}

VarData VarData::FlexData(double argument)
{
    VarData v;
    v.adoptPayload(k_vtFlexData, NewVarDataFlexData(argument));
    return v;
}

VarData VarData::Marker8()
{
    VarData v;
    v.setMarker8();
    return v;
}

VarData VarData::Marker11()
{
    VarData v;
    v.setMarker11();
    return v;
}

VarData VarData::Adopt(const VarDataValue& raw)
{
    VarData v;
    // The bits are taken together with the reference they carry and no count is added. The raw
    // value must own a reference that nobody else will release, since the result releases it.
    static_cast<VarDataValue&>(v) = raw;
    return v;
}

// The source may be reached through the target (an element of it), so it is held by a copy while the target's
// payload goes.
VarData& VarData::operator=(const VarData& other)
{
    if (&other == this)
        return *this;
    // Without the payload flag there is nothing to release, so `other` cannot vanish midway and
    // the temporary holder is not needed.
    if (!(type & k_payloadFlag)) {
        static_cast<VarDataValue&>(*this) = other;
        if (hasPayload())
            value.guts->addRef();
        return *this;
    }
    VarData held(other);
    releasePayload();
    // By now `other` may have been destroyed, so the bits come from `held`. The new reference
    // below belongs to this value, and `held` drops its own on return, for a net gain of one.
    static_cast<VarDataValue&>(*this) = held;
    if (hasPayload())
        value.guts->addRef();
    return *this;
}

void VarData::swap(VarData& other) noexcept
{
    // The references move with the bits, so no count changes.
    std::swap(type, other.type);
    std::swap(value, other.value);
}

void VarData::clear()
{
    // Scalar bits stay behind in `value`. Setters that write fewer than eight bytes, such as those
    // for booleans and codes, therefore zero the whole field first.
    releasePayload();
    type = k_vtEmpty;
}

// Setters.

VarData& VarData::operator=(bool b)
{
    clear();
    type = k_vtBoolean;
    value.u64 = 0;
    value.boolean = b ? 1 : 0;
    return *this;
}

VarData& VarData::operator=(int i)
{
    return *this = double(i);
}

VarData& VarData::operator=(double d)
{
    clear();
    type = k_vtNumber;
    value.number = d;
    return *this;
}

VarData& VarData::operator=(const char* text)
{
    // The new value is built before the old payload goes, so `text` may point into this value's
    // own string. The former content dies with `v`.
    VarData v(text);
    swap(v);
    return *this;
}

VarData& VarData::operator=(const char16_t* text)
{
    VarData v(text);
    swap(v);
    return *this;
}

VarData& VarData::operator=(const qv::bxl::AbsTime& time)
{
    clear();
    VarData v(time);
    swap(v);
    return *this;
}

void VarData::setTimeNs(uint64_t nanoseconds)
{
    clear();
    type = k_vtTimeNs;
    value.u64 = nanoseconds;
}

void VarData::setInt64(int64_t i)
{
    clear();
    type = k_vtInt64;
    value.i64 = i;
}

void VarData::setCode32(uint32_t code)
{
    // A value already of this type has no payload to drop, so only the word is written.
    if (type != k_vtCode32) {
        clear();
        type = k_vtCode32;
        value.u64 = 0;
    }
    value.word = code;
}

void VarData::setRaw(const void* data, uint32_t length)
{
    // As with text assignment, the copy is made first, so `data` may lie in the payload being
    // replaced.
    VarData v(k_raw, data, length);
    swap(v);
}

void VarData::setRelativeTime(const nQVKP100::tFixedPoint128& interval)
{
    clear();
    VarData v(k_relative, interval);
    swap(v);
}

void VarData::setBits32(uint32_t bits)
{
    clear();
    type = (k_nrBits32 << wirebench::kRepresentationShift) | k_vtNumber;
    value.number = double(bits);
}

void VarData::setMarker8()
{
    clear();
    type = k_vtMarker8;
}

void VarData::setMarker11()
{
    clear();
    type = k_vtMarker11;
}

// Typed reads.

bool VarData::get(bool& out) const
{
    if (typeCode() != k_vtBoolean)
        return false;
    out = value.boolean != 0;
    return true;
}

bool VarData::get(double& out) const
{
    if (typeCode() != k_vtNumber)
        return false;
    out = value.number;
    return true;
}

bool VarData::get(uint64_t& out) const
{
    if (typeCode() != k_vtTimeNs)
        return false;
    out = value.u64;
    return true;
}

bool VarData::get(int64_t& out) const
{
    if (typeCode() != k_vtInt64)
        return false;
    out = value.i64;
    return true;
}

bool VarData::getAnsi(const char*& text) const
{
    if (typeCode() != k_vtAnsiString)
        return false;
    if (!value.guts) {
        text = "";
        return true;
    }
    // The queried reference ends with this call, so the returned pointer relies on the one this
    // value keeps. It must not be used after the value is changed or destroyed.
    Queried<IVarDataAnsi> ansi(value.guts, kIID_IVarDataAnsi);
    if (!ansi)
        return false;
    text = ansi->characters();
    return true;
}

bool VarData::getUnicode(const char16_t*& text) const
{
    if (typeCode() != k_vtUnicodeString)
        return false;
    if (!value.guts) {
        text = u"";
        return true;
    }
    Queried<IVarDataUnicode> unicode(value.guts, kIID_IVarDataUnicode);
    if (!unicode)
        return false;
    text = unicode->characters();
    return true;
}

bool VarData::getRaw(const void*& data, uint32_t& length) const
{
    if (typeCode() != k_vtRaw)
        return false;
    // A null payload is a successful read of zero bytes, not a failure.
    if (!value.guts) {
        data = nullptr;
        length = 0;
        return true;
    }
    Queried<IVarDataRaw> raw(value.guts, kIID_IVarDataRaw);
    if (!raw)
        return false;
    return raw->getData(&data, &length) >= 0;
}

bool VarData::getCell(uint16_t& first, uint16_t& second, VarData& nested) const
{
    if (typeCode() != k_vtCell)
        return false;
    if (!value.guts) {
        first = 0;
        second = 0;
        nested.clear();
        return true;
    }
    Queried<IVarDataCell> cell(value.guts, kIID_IVarDataCell);
    if (!cell)
        return false;
    return cell->getCell(&first, &second, &nested) >= 0;
}

bool VarData::getAbsoluteTime(qv::bxl::AbsTime& time) const
{
    // Unlike a string, a time has no empty form, so a null payload counts as a failed read.
    if (typeCode() != k_vtAbsoluteTime || !value.guts)
        return false;
    time = qv::bxl::AbsTime(FromHost(payloadAs<IVarDataTime>()->absoluteTime()));
    return true;
}

bool VarData::getRelativeTime(nQVKP100::tFixedPoint128& interval) const
{
    if (typeCode() != k_vtRelativeTime || !value.guts)
        return false;
    interval = FromHost(payloadAs<IVarDataTime>()->relativeTime());
    return true;
}

// Throwing reads.

void VarData::checkType(uint16_t code) const
{
    if (typeCode() != code)
        throw TypeErrorException();
}

qv::bxl::NarrowString VarData::ansiString() const
{
    checkType(k_vtAnsiString);
    if (!value.guts)
        return {};
    // The stored length goes along with the characters, so the copy does not depend on finding a
    // terminator.
    const auto* text = payloadAs<IVarDataAnsi>();
    return qv::bxl::NarrowString(text->characters(), text->length());
}

qv::bxl::WideString VarData::unicodeString() const
{
    checkType(k_vtUnicodeString);
    if (!value.guts)
        return {};
    const auto* text = payloadAs<IVarDataUnicode>();
    return qv::bxl::WideString(text->characters(), text->length());
}

const void* VarData::rawData() const
{
    checkType(k_vtRaw);
    const void* data = nullptr;
    uint32_t length = 0;
    // The result can be ignored because `data` starts as null: an empty payload and a refused
    // query both return null.
    getRaw(data, length);
    return data;
}

uint32_t VarData::code32() const
{
    checkType(k_vtCode32);
    return value.word;
}

void VarData::getWBVariantParts(const uint16_t*& descriptor, uint32_t& words, const uint8_t*& data,
                                uint32_t& bytes) const
{
    checkType(k_vtWBVariant);
    if (!value.guts) {
        descriptor = nullptr;
        data = nullptr;
        words = bytes = 0;
        return;
    }
    payloadAs<IVarDataWBVariant>()->getParts(&descriptor, &words, &data, &bytes);
}

// Queries.

uint32_t VarData::count() const
{
    // This guard lets the cases below use the payload without a test of their own.
    if ((type & k_payloadFlag) && !value.guts)
        return 0;
    switch (typeCode()) {
    case k_vtRaw: {
        const void* data = nullptr;
        uint32_t length = 0;
        // Raw data counts bytes, strings count characters and containers count entries. Every
        // other type gives 0, even when it holds a value.
        return getRaw(data, length) ? length : 0;
    }
    case k_vtAnsiString: return payloadAs<IVarDataAnsi>()->length();
    case k_vtUnicodeString: return payloadAs<IVarDataUnicode>()->length();
    case k_vtDictionary: return payloadAs<IVarDataDictionary>()->count();
    case k_vtSequence: return payloadAs<IVarDataSequence>()->count();
    default: return 0;
    }
}

bool VarData::toBool() const
{
    switch (typeCode()) {
    case k_vtBoolean: return value.boolean != 0;
    case k_vtNumber: return value.number != 0.0;
    case k_vtTimeNs:
    // Signed values share the test, since a 64-bit integer is zero exactly when all its bits are.
    case k_vtInt64: return value.u64 != 0;
    case k_vtCode32:
        // Only the first word belongs to the value; the second was never written.
        return value.word != 0;
    default:
        // Payloads judge their own truth. A null payload is false, and so are the empty value and
        // the markers, which have no payload flag.
        if (type & k_payloadFlag)
            return value.guts && value.guts->truth();
        return false;
    }
}

double VarData::toDouble() const
{
    switch (typeCode()) {
    case k_vtBoolean: return value.boolean ? 1.0 : 0.0;
    case k_vtNumber: return value.number;
    // For example, 43200000000000 nanoseconds give 0.5, half a day.
    case k_vtTimeNs: return double(value.u64) / kNanosecondsPerDay;
    // Beyond 2^53 in magnitude a double cannot hold every integer, so large values may be rounded.
    case k_vtInt64: return double(value.i64);
    default:
        if (type & k_payloadFlag)
            return value.guts ? value.guts->number() : 0.0;
        return 0.0;
    }
}

int32_t VarData::toInt32() const
{
    return qv::bxl::TruncateToInt32(toDouble());
}

uint8_t VarData::toUInt8() const
{
    // Keeps only the low eight bits, so 300 (0x12C) becomes 44 (0x2C) and -1 becomes 255.
    return uint8_t(toInt32());
}

uint32_t VarData::toUInt32() const
{
    return qv::bxl::TruncateToUInt32(toDouble());
}

int32_t VarData::compare(const VarData& other) const
{
    const int32_t codeA = typeCode();
    const int32_t codeB = other.typeCode();
    // Values of different types are ordered by type code alone and never converted, so a true
    // boolean and the number 1 are not equal.
    if (codeA != codeB)
        return codeA - codeB;
    switch (codeA) {
    case k_vtMarker0:
    case k_vtEmpty:
    case k_vtMarker8:
    case k_vtMarker11: return 0;
    case k_vtBoolean: return int32_t(value.boolean) - int32_t(other.value.boolean);
    case k_vtNumber: return SignOf(value.number, other.value.number);
    case k_vtTimeNs: return SignOf(value.u64, other.value.u64);
    case k_vtInt64: return SignOf(value.i64, other.value.i64);
    // The words are compared as signed, so 0xFFFFFFFF orders before 0.
    case k_vtCode32: return SignOf(int32_t(value.word), int32_t(other.value.word));
    default: break;
    }
    if (type & k_payloadFlag) {
        // Holders of one shared payload are equal without a look at the content. This also covers
        // two null payloads, so at most one pointer is null in the next test.
        if (value.guts == other.value.guts)
            return 0;
        // A missing payload orders before any payload.
        if (!value.guts || !other.value.guts)
            return value.guts ? 1 : -1;
        return value.guts->compare(other.value.guts);
    }
    return SignOf(int32_t(value.word), int32_t(other.value.word));
}

void VarData::toggleBoolean()
{
    // Flipping the lowest bit is enough because the boolean setter stores only 0 or 1.
    if (typeCode() == k_vtBoolean)
        value.boolean ^= 1;
}

// Copy on write: a payload held by others is replaced by a clone before a change.
void VarData::makeUnique()
{
    if (!hasPayload())
        return;
    // Adding a reference and taking it back reveals the count, since the result of `release` is
    // read as the number of references left. A result of 1 means this value is the only holder and
    // may change the payload in place.
    value.guts->addRef();
    if (value.guts->release() < 2)
        return;
    IVarDataGuts* clone = nullptr;
    // Only sequences and dictionaries are cloned; a shared payload of another type stays shared.
    if (type & k_sequenceFlag)
        clone = payloadAs<IVarDataSequence>()->clone();
    else if (type == k_vtDictionary)
        clone = payloadAs<IVarDataDictionary>()->clone();
    else
        return;
    // The clone arrives with its own reference, which becomes this value's, so only the old
    // payload needs a release.
    IVarDataGuts* old = value.guts;
    value.guts = clone;
    old->release();
}

// Sequences.

VarData VarData::element(uint32_t index) const
{
    // A value that is not a sequence yields an empty value instead of an error. The two-index form
    // relies on this when the row is missing or is not a sequence.
    if (!(type & k_sequenceFlag) || !value.guts)
        return {};
    Queried<IVarDataSequence> sequence(value.guts, kIID_IVarDataSequence);
    if (!sequence)
        return {};
    // The raw element brings a reference of its own, and `Adopt` passes it to the result.
    return Adopt(sequence->element(index));
}

VarData VarData::element(uint32_t row, uint32_t column) const
{
    return element(row).element(column);
}

void VarData::setElement(uint32_t index, const VarData& v)
{
    // A value that is not yet a sequence becomes one, with its former content as element 0.
    // Calling this with index 2 on the number 5 leaves 5 at index 0 and stores `v` at index 2;
    // with index 0 the 5 is replaced.
    if (!(type & k_sequenceFlag) || !value.guts) {
        const VarData former(*this);
        VarData sequence;
        sequence.adoptPayload(k_vtSequence, NewVectorGuts());
        sequence.payloadAs<IVarDataSequence>()->setElement(0, former);
        swap(sequence);
    }
    makeUnique();
    // The copy holds a reference of its own during the store, in case `v` is an element of the
    // sequence being changed.
    const VarData copy(v);
    payloadAs<IVarDataSequence>()->setElement(index, copy);
}

void VarData::setElement(uint32_t row, uint32_t column, const VarData& v)
{
    VarData line = element(row);
    const VarData cell = line.element(column);
    // compare gives 0 whenever a NaN is involved, so a NaN on either side always stores.
    const bool nan = (cell.typeCode() == k_vtNumber && std::isnan(cell.value.number)) ||
                     (v.typeCode() == k_vtNumber && std::isnan(v.value.number));
    // An equal cell ends the call before anything is cloned. Writing an empty value to a cell that
    // does not exist also matches, so it creates no row.
    if (!nan && cell.compare(v) == 0)
        return;
    // Emptying the row first leaves `line` as the only holder of its payload, so it changes in place.
    setElement(row, VarData());
    // If another value shares the outer sequence, that value still holds the row, and this call
    // clones the line instead of changing it in place.
    line.setElement(column, v);
    setElement(row, line);
}

// Dictionaries.

IVarDataDictionary* VarData::dictionary() const
{
    // A wrong type and a missing payload raise the same exception. The returned pointer carries no
    // extra reference and goes stale once `makeUnique` replaces the payload.
    checkType(k_vtDictionary);
    if (!value.guts)
        throw TypeErrorException();
    return payloadAs<IVarDataDictionary>();
}

VarData& VarData::operator[](const VarData& key)
{
    // The first call only checks, so that a wrong type throws before anything is cloned. The
    // pointer is fetched again after `makeUnique`, which may have swapped the payload; `insert`
    // and `erase` keep the same order.
    dictionary();
    makeUnique();
    return Of(dictionary()->access(key));
}

const VarData* VarData::lookup(const VarData& key) const
{
    return &Of(*dictionary()->lookup(key));
}

void VarData::insert(const VarData& key, const VarData& v)
{
    dictionary();
    makeUnique();
    dictionary()->store(key, v);
}

VarData::Iterator VarData::begin() const
{
    // Iterators start on the payload as it stands, without a clone. A later change through
    // `operator[]`, `insert` or `erase` may move this value to another payload, so iterators taken
    // earlier should not be compared with a new `end`.
    return Iterator(dictionary()->first());
}

VarData::Iterator VarData::end() const
{
    return Iterator(dictionary()->pastLast());
}

VarData::Iterator VarData::find(const VarData& key) const
{
    return Iterator(dictionary()->find(key));
}

int32_t VarData::erase(const VarData& key)
{
    dictionary();
    makeUnique();
    return dictionary()->erase(key);
}

int32_t VarData::contains(const VarData& key) const
{
    return dictionary()->contains(key);
}

uint32_t VarData::flexKind() const
{
    checkType(k_vtFlexData);
    // The kind is stored in the payload, so a null one has no answer to give and raises the type
    // error.
    if (!value.guts)
        throw TypeErrorException();
    return payloadAs<IVarDataFlexData>()->kind();
}

int32_t VarData::flexIsKind(uint32_t code) const
{
    checkType(k_vtFlexData);
    if (!value.guts)
        throw TypeErrorException();
    return payloadAs<IVarDataFlexData>()->isKind(code);
}

// Iterators.

VarData::Iterator& VarData::Iterator::operator=(const Iterator& other)
{
    // Equal pointers mean self-assignment or two iterators without a position, since each iterator
    // otherwise owns its own position object.
    if (other.m_it == m_it)
        return *this;
    // The clone is made before the former position is destroyed, so a clone that throws leaves
    // this iterator as it was.
    IVarDataIterator* clone = other.m_it ? other.m_it->clone() : nullptr;
    IVarDataIterator* former = m_it;
    m_it = clone;
    if (former)
        former->destroy();
    return *this;
}

VarData::Iterator::~Iterator()
{
    if (m_it)
        m_it->destroy();
}

VarData::Iterator& VarData::Iterator::operator++()
{
    // Stepping and reading need an iterator with a position; only assignment, comparison and
    // destruction accept one without.
    m_it->next();
    return *this;
}

VarData::Iterator& VarData::Iterator::operator--()
{
    m_it->previous();
    return *this;
}

VarData::Iterator VarData::Iterator::operator++(int)
{
    // The postfix forms copy the iterator to return the old position, so the prefix forms are
    // cheaper in loops.
    Iterator before(*this);
    m_it->next();
    return before;
}

VarData::Iterator VarData::Iterator::operator--(int)
{
    Iterator before(*this);
    m_it->previous();
    return before;
}

const VarData& VarData::Iterator::key() const
{
    return Of(*m_it->key());
}

VarData& VarData::Iterator::value() const
{
    return Of(*m_it->value());
}

bool VarData::Iterator::operator==(const Iterator& other) const
{
    // If either side has no position, the two are equal only when both have none; the payload's
    // own comparison is then never reached with a null.
    if (!m_it || !other.m_it)
        return m_it == other.m_it;
    return m_it->equals(other.m_it);
}
