#include "hosts/wirebench/VariantHost.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace wirebench {

IVarDataIterator::~IVarDataIterator() = default;
KeyErrorException::~KeyErrorException() = default;
OutOfSpace::~OutOfSpace() = default;

const char* KeyErrorException::what() const noexcept
{
    return "Key not found";
}

const char* OutOfSpace::what() const noexcept
{
    return reading ? "Variant data cut short" : "Variant data does not fit";
}

namespace {

enum class Kind : int32_t
{
    Ansi,
    Unicode,
    Raw,
    Cell,
    Sequence,
    Dictionary,
    Time,
    WBVariant,
    FlexData
};

constexpr uint32_t kEmptyType = 1;
constexpr uint32_t kNumberType = 3;
constexpr uint32_t kBooleanType = 2;

bool HasPayload(const VarDataValue& v)
{
    return (v.type & kPayloadFlag) && v.value.guts;
}

// A value that owns its payload reference, stored inside the host's containers. Keeps the shared layout, so a
// reference to it is a reference to the module's value.
struct Held : VarDataValue
{
    Held() = default;
    Held(const VarDataValue& v) : VarDataValue(v)
    {
        if (HasPayload(*this))
            value.guts->addRef();
    }
    Held(const Held& other) : Held(static_cast<const VarDataValue&>(other)) {}
    Held& operator=(const Held& other)
    {
        Held copy(other);
        std::swap(static_cast<VarDataValue&>(*this), static_cast<VarDataValue&>(copy));
        return *this;
    }
    ~Held()
    {
        if (HasPayload(*this))
            value.guts->release();
    }
    // Takes over a value that already owns its reference.
    static Held Adopt(const VarDataValue& v)
    {
        Held h;
        static_cast<VarDataValue&>(h) = v;
        return h;
    }
    VarDataValue Detach()
    {
        VarDataValue v = *this;
        type = kEmptyType;
        value.u64 = 0;
        return v;
    }
};

int32_t Sign(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int32_t CompareNumbers(double a, double b);
int32_t CompareValues(const VarDataValue& a, const VarDataValue& b);

// The common part of every payload: the reference count and the kind, which orders payloads of different kinds.
template <typename Interface>
class Guts : public Interface
{
public:
    explicit Guts(Kind kind) : m_kind(kind) {}
    virtual ~Guts() = default;

    int32_t QueryInterface(const InterfaceId& id, void** out) override
    {
        if (!out)
            return kQueryNoInterface;
        *out = nullptr;
        if (!answers(id))
            return kQueryNoInterface;
        this->addRef();
        *out = static_cast<Interface*>(this);
        return kQueryOk;
    }
    uint32_t addRef() override { return ++m_references; }
    uint32_t release() override
    {
        const uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    bool truth() const override { return this->number() != 0.0; }
    int32_t compare(const IVarDataGuts* other) const override
    {
        const auto* o = dynamic_cast<const Guts*>(other);
        if (!o) {
            const int32_t kinds = Sign(int32_t(m_kind), kindOf(other));
            return kinds ? kinds : Sign(static_cast<const void*>(this), static_cast<const void*>(other));
        }
        return compareSame(*o);
    }

protected:
    virtual bool answers(const InterfaceId&) const { return false; }
    virtual int32_t compareSame(const Guts& other) const = 0;

private:
    static int32_t kindOf(const IVarDataGuts* g);
    std::atomic<uint32_t> m_references{1};
    Kind m_kind;
};

template <typename Interface>
int32_t Guts<Interface>::kindOf(const IVarDataGuts* g)
{
    if (dynamic_cast<const IVarDataAnsi*>(g))
        return int32_t(Kind::Ansi);
    if (dynamic_cast<const IVarDataUnicode*>(g))
        return int32_t(Kind::Unicode);
    if (dynamic_cast<const IVarDataRaw*>(g))
        return int32_t(Kind::Raw);
    if (dynamic_cast<const IVarDataCell*>(g))
        return int32_t(Kind::Cell);
    if (dynamic_cast<const IVarDataSequence*>(g))
        return int32_t(Kind::Sequence);
    if (dynamic_cast<const IVarDataDictionary*>(g))
        return int32_t(Kind::Dictionary);
    if (dynamic_cast<const IVarDataTime*>(g))
        return int32_t(Kind::Time);
    if (dynamic_cast<const IVarDataWBVariant*>(g))
        return int32_t(Kind::WBVariant);
    return int32_t(Kind::FlexData);
}

template <typename C>
int32_t CompareTexts(const std::basic_string<C>& a, const std::basic_string<C>& b)
{
    using U = std::make_unsigned_t<C>;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return Sign(U(a[i]), U(b[i]));
    return Sign(a.size(), b.size());
}

template <typename Interface, typename C>
class TextGuts final : public Guts<Interface>
{
public:
    TextGuts(Kind kind, const C* text, size_t length) : Guts<Interface>(kind), m_text(text, length) {}
    const C* characters() const override { return m_text.c_str(); }
    uint32_t length() const override { return uint32_t(m_text.size()); }
    double number() const override
    {
        std::string narrow(m_text.begin(), m_text.end());
        char* end = nullptr;
        const double d = std::strtod(narrow.c_str(), &end);
        return end == narrow.c_str() ? 0.0 : d;
    }
    bool truth() const override { return !m_text.empty(); }

private:
    bool answers(const InterfaceId& id) const override
    {
        return id == (std::is_same_v<C, char> ? kIID_IVarDataAnsi : kIID_IVarDataUnicode);
    }
    int32_t compareSame(const Guts<Interface>& other) const override
    {
        return CompareTexts(m_text, static_cast<const TextGuts&>(other).m_text);
    }
    std::basic_string<C> m_text;
};

using AnsiGuts = TextGuts<IVarDataAnsi, char>;
using UnicodeGuts = TextGuts<IVarDataUnicode, char16_t>;

class RawGuts final : public Guts<IVarDataRaw>
{
public:
    RawGuts(const void* data, uint32_t length)
        : Guts(Kind::Raw), m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)
    {}
    int32_t getData(const void** data, uint32_t* length) const override
    {
        if (data)
            *data = m_bytes.data();
        if (length)
            *length = uint32_t(m_bytes.size());
        return kQueryOk;
    }
    double number() const override { return double(m_bytes.size()); }

private:
    bool answers(const InterfaceId& id) const override { return id == kIID_IVarDataRaw; }
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const RawGuts&>(other).m_bytes;
        return std::lexicographical_compare_three_way(m_bytes.begin(), m_bytes.end(), o.begin(), o.end()) < 0
                   ? -1
                   : (m_bytes == o ? 0 : 1);
    }
    std::vector<uint8_t> m_bytes;
};

class CellGuts final : public Guts<IVarDataCell>
{
public:
    CellGuts(uint16_t first, uint16_t second, const VarDataValue& nested)
        : Guts(Kind::Cell), m_first(first), m_second(second), m_nested(nested)
    {}
    int32_t getCell(uint16_t* first, uint16_t* second, VarDataValue* nested) const override
    {
        if (first)
            *first = m_first;
        if (second)
            *second = m_second;
        if (nested) {
            Held old = Held::Adopt(*nested);
            *nested = Held(m_nested).Detach();
        }
        return kQueryOk;
    }
    bool truth() const override { return m_first || m_second || m_nested.type != kEmptyType; }
    double number() const override { return double(m_first); }

private:
    bool answers(const InterfaceId& id) const override { return id == kIID_IVarDataCell; }
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const CellGuts&>(other);
        if (int32_t c = Sign(m_first, o.m_first))
            return c;
        if (int32_t c = Sign(m_second, o.m_second))
            return c;
        return CompareValues(m_nested, o.m_nested);
    }
    uint16_t m_first;
    uint16_t m_second;
    Held m_nested;
};

class VectorGuts final : public Guts<IVarDataSequence>
{
public:
    VectorGuts() : Guts(Kind::Sequence) {}
    VarDataValue element(uint32_t index) const override
    {
        return index < m_elements.size() ? Held(m_elements[index]).Detach() : VarDataValue{};
    }
    void setElement(uint32_t index, const VarDataValue& value) override
    {
        Held copy(value);
        if (index >= m_elements.size())
            m_elements.resize(size_t(index) + 1);
        m_elements[index] = copy;
    }
    uint32_t count() const override { return uint32_t(m_elements.size()); }
    IVarDataSequence* clone() const override
    {
        auto* c = new VectorGuts;
        c->m_elements = m_elements;
        return c;
    }
    bool truth() const override { return !m_elements.empty(); }
    double number() const override { return double(m_elements.size()); }

private:
    bool answers(const InterfaceId& id) const override { return id == kIID_IVarDataSequence; }
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const VectorGuts&>(other).m_elements;
        const size_t n = std::min(m_elements.size(), o.size());
        for (size_t i = 0; i < n; ++i)
            if (int32_t c = CompareValues(m_elements[i], o[i]))
                return c;
        return Sign(m_elements.size(), o.size());
    }
    std::vector<Held> m_elements;
};

struct KeyOrder
{
    bool operator()(const Held& a, const Held& b) const { return CompareValues(a, b) < 0; }
};
using Entries = std::map<Held, Held, KeyOrder>;

class DictionaryIterator final : public IVarDataIterator
{
public:
    DictionaryIterator(const Entries* entries, Entries::iterator at) : m_entries(entries), m_at(at) {}
    void destroy() override { delete this; }
    VarDataValue* value() override { return atEnd() ? nullptr : &m_at->second; }
    const VarDataValue* key() const override { return atEnd() ? nullptr : &m_at->first; }
    bool atEnd() const override { return m_at == m_entries->end(); }
    void next() override
    {
        if (!atEnd())
            ++m_at;
    }
    void previous() override
    {
        if (m_at != m_entries->begin())
            --m_at;
    }
    bool equals(const IVarDataIterator* other) const override
    {
        const auto* o = dynamic_cast<const DictionaryIterator*>(other);
        return o && o->m_entries == m_entries && o->m_at == m_at;
    }
    IVarDataIterator* clone() const override { return new DictionaryIterator(m_entries, m_at); }

private:
    const Entries* m_entries;
    Entries::iterator m_at;
};

void AppendText(std::u16string& out, const VarDataValue& v);

class DictionaryGuts final : public Guts<IVarDataDictionary>
{
public:
    DictionaryGuts() : Guts(Kind::Dictionary) {}
    void store(const VarDataValue& key, const VarDataValue& value) override
    {
        Held v(value);
        m_entries.insert_or_assign(Held(key), v);
    }
    const VarDataValue* lookup(const VarDataValue& key) const override
    {
        const auto it = m_entries.find(Held(key));
        if (it == m_entries.end())
            throw KeyErrorException();
        return &it->second;
    }
    VarDataValue& access(const VarDataValue& key) override { return m_entries[Held(key)]; }
    IVarDataIterator* first() const override { return iterator(mutableEntries().begin()); }
    IVarDataIterator* pastLast() const override { return iterator(mutableEntries().end()); }
    IVarDataIterator* find(const VarDataValue& key) const override
    {
        return iterator(mutableEntries().find(Held(key)));
    }
    int32_t erase(const VarDataValue& key) override { return int32_t(m_entries.erase(Held(key))); }
    int32_t contains(const VarDataValue& key) const override { return m_entries.contains(Held(key)) ? 1 : 0; }
    IVarDataDictionary* clone() const override
    {
        auto* c = new DictionaryGuts;
        c->m_entries = m_entries;
        return c;
    }
    char16_t* text() const override
    {
        std::u16string out = u"{";
        for (const auto& [key, value] : m_entries) {
            if (out.size() > 1)
                out += u", ";
            AppendText(out, key);
            out += u": ";
            AppendText(out, value);
        }
        out += u"}";
        auto* block = static_cast<char16_t*>(std::malloc((out.size() + 1) * sizeof(char16_t)));
        if (!block)
            throw std::bad_alloc();
        std::copy(out.begin(), out.end(), block);
        block[out.size()] = 0;
        return block;
    }
    uint32_t count() const override { return uint32_t(m_entries.size()); }
    bool truth() const override { return !m_entries.empty(); }
    double number() const override { return double(m_entries.size()); }

private:
    Entries& mutableEntries() const { return const_cast<Entries&>(m_entries); }
    IVarDataIterator* iterator(Entries::iterator at) const { return new DictionaryIterator(&m_entries, at); }
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const DictionaryGuts&>(other).m_entries;
        auto a = m_entries.begin();
        auto b = o.begin();
        for (; a != m_entries.end() && b != o.end(); ++a, ++b) {
            if (int32_t c = CompareValues(a->first, b->first))
                return c;
            if (int32_t c = CompareValues(a->second, b->second))
                return c;
        }
        return Sign(m_entries.size(), o.size());
    }
    Entries m_entries;
};

class TimeGuts final : public Guts<IVarDataTime>
{
public:
    explicit TimeGuts(const TimeValue& time) : Guts(Kind::Time), m_time(time) {}
    TimeValue absoluteTime() const override { return m_time; }
    TimeValue relativeTime() const override { return m_time; }
    TimeValue serializedTime() const override { return m_time; }
    double number() const override { return double(m_time.seconds) + std::ldexp(double(m_time.fraction), -64); }
    bool truth() const override { return m_time.seconds || m_time.fraction; }

private:
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const TimeGuts&>(other).m_time;
        if (int32_t c = Sign(m_time.seconds, o.seconds))
            return c;
        return Sign(m_time.fraction, o.fraction);
    }
    TimeValue m_time;
};

// Bounds-checked little-endian reading and writing of the host's own byte forms.
void Need(size_t size, const char* cursor, const char* end, bool reading)
{
    if (!cursor || !end || end < cursor || size_t(end - cursor) < size)
        throw OutOfSpace(reading);
}

uint32_t ReadU32(const char*& cursor, const char* end)
{
    Need(4, cursor, end, true);
    const uint32_t v = boost::endian::endian_load<uint32_t, 4, boost::endian::order::little>(
        reinterpret_cast<const unsigned char*>(cursor));
    cursor += 4;
    return v;
}

template <typename T>
void Write(T v, char*& cursor, char* end)
{
    Need(sizeof(T), cursor, end, false);
    boost::endian::endian_store<T, sizeof(T), boost::endian::order::little>(reinterpret_cast<unsigned char*>(cursor),
                                                                            v);
    cursor += sizeof(T);
}

class WBVariantGuts final : public Guts<IVarDataWBVariant>
{
public:
    WBVariantGuts(std::vector<uint16_t> descriptor, std::vector<uint8_t> data)
        : Guts(Kind::WBVariant), m_descriptor(std::move(descriptor)), m_data(std::move(data))
    {}
    void getParts(const uint16_t** descriptor, uint32_t* words, const uint8_t** data, uint32_t* bytes) const override
    {
        if (descriptor)
            *descriptor = m_descriptor.data();
        if (words)
            *words = uint32_t(m_descriptor.size());
        if (data)
            *data = m_data.data();
        if (bytes)
            *bytes = uint32_t(m_data.size());
    }
    uint32_t serializedSize() const override { return uint32_t(8 + 2 * m_descriptor.size() + m_data.size()); }
    void serialize(char*& cursor, char* end) const override
    {
        Need(serializedSize(), cursor, end, false);
        Write(uint32_t(m_descriptor.size()), cursor, end);
        Write(uint32_t(m_data.size()), cursor, end);
        for (uint16_t w : m_descriptor)
            Write(w, cursor, end);
        // An empty payload has no storage to copy from.
        if (!m_data.empty())
            std::memcpy(cursor, m_data.data(), m_data.size());
        cursor += m_data.size();
    }
    double number() const override { return 0.0; }
    bool truth() const override { return !m_data.empty(); }

private:
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const WBVariantGuts&>(other);
        if (m_descriptor != o.m_descriptor)
            return m_descriptor < o.m_descriptor ? -1 : 1;
        if (m_data != o.m_data)
            return m_data < o.m_data ? -1 : 1;
        return 0;
    }
    std::vector<uint16_t> m_descriptor;
    std::vector<uint8_t> m_data;
};

constexpr uint32_t kFlexSize = 12;

class FlexGuts final : public Guts<IVarDataFlexData>
{
public:
    FlexGuts(uint32_t kind, double value) : Guts(Kind::FlexData), m_kind(kind), m_value(value) {}
    uint32_t kind() const override { return m_kind; }
    uint32_t serializedSize() const override { return kFlexSize; }
    void serialize(char*& cursor, char* end) const override
    {
        Need(kFlexSize, cursor, end, false);
        uint64_t bits;
        std::memcpy(&bits, &m_value, sizeof bits);
        Write(m_kind, cursor, end);
        Write(bits, cursor, end);
    }
    VarDataValue content() const override
    {
        VarDataValue v;
        v.type = kNumberType;
        v.value.number = m_value;
        return v;
    }
    int32_t isKind(uint32_t code) const override { return (m_kind & kTypeCodeMask) == code ? 1 : 0; }
    double number() const override { return m_value; }

private:
    int32_t compareSame(const Guts& other) const override
    {
        const auto& o = static_cast<const FlexGuts&>(other);
        if (int32_t c = Sign(m_kind, o.m_kind))
            return c;
        return CompareNumbers(m_value, o.m_value);
    }
    uint32_t m_kind;
    double m_value;
};

// Numbers order by value with every NaN after every number, so that the order stays total.
int32_t CompareNumbers(double a, double b)
{
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb)
        return Sign(na, nb);
    return Sign(a, b);
}

int32_t CompareValues(const VarDataValue& a, const VarDataValue& b)
{
    const uint32_t ca = a.type & kTypeCodeMask;
    const uint32_t cb = b.type & kTypeCodeMask;
    if (ca != cb)
        return Sign(ca, cb);
    if (ca & kPayloadFlag) {
        const IVarDataGuts* ga = a.value.guts;
        const IVarDataGuts* gb = b.value.guts;
        if (!ga || !gb)
            return Sign(ga != nullptr, gb != nullptr);
        return ga == gb ? 0 : ga->compare(gb);
    }
    switch (ca) {
    case kBooleanType: return Sign(a.value.boolean != 0, b.value.boolean != 0);
    case kNumberType: return CompareNumbers(a.value.number, b.value.number);
    case 4: return Sign(a.value.u64, b.value.u64);
    case 13: return Sign(int32_t(a.value.word), int32_t(b.value.word));
    case 17: return Sign(a.value.i64, b.value.i64);
    default: return 0;
    }
}

void AppendNarrow(std::u16string& out, const char* text)
{
    for (; *text; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
}

void AppendText(std::u16string& out, const VarDataValue& v)
{
    const uint32_t code = v.type & kTypeCodeMask;
    char buffer[40];
    if (code == kNumberType) {
        std::snprintf(buffer, sizeof buffer, "%.17g", v.value.number);
        AppendNarrow(out, buffer);
    } else if (code == kBooleanType) {
        out += v.value.boolean ? u"on" : u"off";
    } else if (code == 0x1005) {
        out += u'"';
        if (v.value.guts)
            AppendNarrow(out, static_cast<const IVarDataAnsi*>(v.value.guts)->characters());
        out += u'"';
    } else if (code == 0x1006) {
        out += u'"';
        if (v.value.guts)
            out += static_cast<const IVarDataUnicode*>(v.value.guts)->characters();
        out += u'"';
    } else if (code == 0x100C && v.value.guts) {
        char16_t* inner = static_cast<const IVarDataDictionary*>(v.value.guts)->text();
        out += inner;
        std::free(inner);
    } else {
        std::snprintf(buffer, sizeof buffer, "<%04X>", unsigned(code));
        AppendNarrow(out, buffer);
    }
}

double NumberOf(const VarDataValue& v)
{
    const uint32_t code = v.type & kTypeCodeMask;
    if (code & kPayloadFlag)
        return v.value.guts ? v.value.guts->number() : 0.0;
    switch (code) {
    case kBooleanType: return v.value.boolean ? 1.0 : 0.0;
    case kNumberType: return v.value.number;
    case 4: return double(v.value.u64);
    case 13: return double(int32_t(v.value.word));
    case 17: return double(v.value.i64);
    default: return 0.0;
    }
}

template <typename C>
size_t Length(const C* text)
{
    return std::char_traits<C>::length(text);
}

} // namespace
} // namespace wirebench

using namespace wirebench;

IVarDataAnsi* NewAnsiGuts(const char* text)
{
    return new AnsiGuts(Kind::Ansi, text ? text : "", text ? Length(text) : 0);
}

IVarDataAnsi* NewAnsiGutsLen(const char* characters, uint32_t length)
{
    return new AnsiGuts(Kind::Ansi, characters ? characters : "", characters ? length : 0);
}

IVarDataUnicode* NewUnicodeGuts(const char16_t* text)
{
    return new UnicodeGuts(Kind::Unicode, text ? text : u"", text ? Length(text) : 0);
}

IVarDataUnicode* NewUnicodeGutsLen(const char16_t* characters, uint32_t count)
{
    return new UnicodeGuts(Kind::Unicode, characters ? characters : u"", characters ? count : 0);
}

IVarDataRaw* NewRawGuts(const void* data, uint32_t length)
{
    return new RawGuts(data, data ? length : 0);
}

IVarDataCell* NewCellGuts(uint16_t first, uint16_t second, const VarDataValue& nested)
{
    return new CellGuts(first, second, nested);
}

IVarDataSequence* NewVectorGuts()
{
    return new VectorGuts;
}

IVarDataDictionary* NewVarDataDictionary()
{
    return new DictionaryGuts;
}

IVarDataTime* NewVarDataKPTimeValue(const TimeValue* time)
{
    return new TimeGuts(time ? *time : TimeValue{});
}

IVarDataWBVariant* NewVarDataWBVariant(const uint16_t* descriptor, uint32_t words, const uint8_t* data, uint32_t bytes)
{
    std::vector<uint16_t> d(descriptor, descriptor ? descriptor + words : descriptor);
    std::vector<uint8_t> b(data, data ? data + bytes : data);
    return new WBVariantGuts(std::move(d), std::move(b));
}

IVarDataWBVariant* DeserializeVarDataWBVariant(const char*& cursor, const char* end)
{
    const char* at = cursor;
    const uint32_t words = ReadU32(at, end);
    const uint32_t bytes = ReadU32(at, end);
    // Both counts are checked against what remains before anything is allocated, in 64 bits: their sum wraps in a
    // 32-bit size_t.
    if (!at || !end || end < at || uint64_t(words) * 2 + bytes > uint64_t(end - at))
        throw OutOfSpace(true);
    std::vector<uint16_t> descriptor(words);
    for (auto& w : descriptor) {
        w = boost::endian::endian_load<uint16_t, 2, boost::endian::order::little>(
            reinterpret_cast<const unsigned char*>(at));
        at += 2;
    }
    std::vector<uint8_t> data(at, at + bytes);
    at += bytes;
    auto* guts = new WBVariantGuts(std::move(descriptor), std::move(data));
    cursor = at;
    return guts;
}

IVarDataFlexData* DeserializeVarDataFlexData(const char*& cursor, const char* end)
{
    const char* at = cursor;
    Need(kFlexSize, at, end, true);
    const uint32_t kind = ReadU32(at, end);
    const uint64_t bits = boost::endian::endian_load<uint64_t, 8, boost::endian::order::little>(
        reinterpret_cast<const unsigned char*>(at));
    at += 8;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    auto* guts = new FlexGuts(kind, value);
    cursor = at;
    return guts;
}

IVarDataFlexData* NewVarDataFlexData(double value)
{
    return new FlexGuts(kNumberType, value);
}

IVarDataFlexData* NewVarDataFlexDataFromVarData(const VarDataValue& value)
{
    return new FlexGuts(value.type, NumberOf(value));
}
