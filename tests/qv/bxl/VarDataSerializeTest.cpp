// The byte forms of variants against literal bytes, and their reading of hostile input.
#include "qv/bxl/Exception.h"
#include "qv/bxl/VarData.h"
#include "tests/qv/bxl/Bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The largest single allocation while armed, to show that a declared length allocates nothing by itself.
namespace {
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
} // namespace

void* operator new(size_t size)
{
    if (g_watching && size > g_largest)
        g_largest = size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using qv::bxl::exception::BufferOverflow;
using qv::bxl::exception::DeserializationError;
using test::Chars;

std::vector<char> Bytes(const VarData& v, bool compact)
{
    std::vector<char> out(v.serializedSize(compact) + 4);
    char* cursor = out.data();
    v.serialize(cursor, out.data() + out.size(), compact);
    EXPECT_EQ(cursor, out.data() + out.size());
    return out;
}

VarData Read(const std::vector<char>& bytes, bool compact)
{
    const char* cursor = bytes.data();
    VarData v;
    v.deserialize(cursor, bytes.data() + bytes.size(), compact);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return v;
}

VarData Boolean(bool b)
{
    VarData v;
    v = b;
    return v;
}

VarData Code32(uint32_t c)
{
    VarData v;
    v.setCode32(c);
    return v;
}

TEST(VarDataBytes, LiteralForms)
{
    VarData sequence;
    sequence.type = k_vtSequence;
    VarData unlisted;
    unlisted.type = 5;
    VarData stale;
    stale.value.u64 = 0x1122334455667788; // an earlier value left in the field
    stale.clear();
    const struct
    {
        const char* name;
        VarData value;
        const char* store;
        const char* compact;
    } cases[] = {
        {"true", Boolean(true), "02000000 01", "02000000 01"},
        {"1.0", VarData(1.0, k_nrDouble), "03000000 000000000000F03F", "03000000 000000000000F03F"},
        {"bits", VarData(1.0, k_nrBits32), "03000800 000000000000F03F", "03000800 000000000000F03F"},
        {"empty", stale, "01000000 0000000000000000", "01000000"},
        {"marker8", VarData::Marker8(), "08000000 0000000000000000", "08000000"},
        {"abc", VarData("abc"), "05100000 03000000 616263", "05100000 03000000 616263"},
        {"ab", VarData(u"ab"), "06100000 02000000 61006200", "06100000 02000000 61006200"},
        {"-2", Code32(uint32_t(-2)), "0D000000 FEFFFFFFFFFFFFFF", "0D000000 FEFFFFFF"},
        {"unlisted", unlisted, "01000000 0000000000000000", "01000000"},
        {"sequence", sequence, "07300000 00000000", "07300000 00000000"},
        {"cell", VarData(1, 2, VarData("a")), "0A100000 0100 0200 05100000 01000000 61",
         "0A100000 0100 0200 05100000 01000000 61"},
        {"raw", VarData(VarData::k_raw, "\x01\x02", 2), "09100000 02000000 0102", "09100000 02000000 0102"},
    };
    const uint16_t words[] = {0x0004, 0x0021};
    const uint8_t data[] = {0x01};
    const VarData hostForms[] = {VarData(words, 2, data, 1), VarData::FlexData(2.5)};
    const char* hostBytes[] = {"12100000 02000000 01000000 0400 2100 01", "13100000 03000000 0000000000000440"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Bytes(hostForms[i], true), Chars(hostBytes[i]));
        EXPECT_EQ(Read(Chars(hostBytes[i]), false).compare(hostForms[i]), 0);
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Bytes(c.value, false), Chars(c.store)) << c.name;
        EXPECT_EQ(Bytes(c.value, true), Chars(c.compact)) << c.name;
    }
}

TEST(VarDataBytes, ReadsBackWhatTheFormsHold)
{
    EXPECT_EQ(Read(Chars("0D000000 FEFFFFFFFFFFFFFF"), false).code32(), uint32_t(-2));
    EXPECT_EQ(Read(Chars("0D000000 FEFFFFFF"), true).code32(), uint32_t(-2));
    EXPECT_EQ(Read(Chars("02000000 07"), true).value.boolean, 1);
    const VarData seq = Read(Chars("07300000 00000000"), true);
    EXPECT_EQ(seq.type, k_vtSequence);
    EXPECT_EQ(seq.guts(), nullptr);
    const VarData time = Read(Chars("0F100100 04000000 03000000 02000000 01000000"), true);
    EXPECT_EQ(time.type, 0x1100Fu); // the whole type word as read
    qv::bxl::AbsTime t;
    ASSERT_TRUE(time.getAbsoluteTime(t));
    EXPECT_EQ(t, qv::bxl::AbsTime(1, 2, 3, 4));

    const auto five = Chars("05000000");
    const char* cursor = five.data();
    VarData v(2.0, k_nrDouble);
    try {
        v.deserialize(cursor, five.data() + five.size(), true);
        FAIL();
    } catch (const DeserializationError& e) {
        EXPECT_EQ(e.file, nullptr); // a code without a row names no source position
    }
    EXPECT_EQ(cursor, five.data());
    EXPECT_EQ(v.toDouble(), 2.0);
}

// {"a": {"b": true, "c": [1, "x"]}} in the store form.
constexpr const char* kNestedStore = "0C100000 01000000"
                                     "  05100000 01000000 61"
                                     "  0C100000 02000000"
                                     "    05100000 01000000 62  02000000 01"
                                     "    05100000 01000000 63  07300000 02000000"
                                     "      03000000 000000000000F03F"
                                     "      05100000 01000000 78";

VarData Nested()
{
    VarData list;
    list.setElement(0, VarData(1.0, k_nrDouble));
    list.setElement(1, VarData("x"));
    VarData inner = VarData::NewDictionary();
    inner.insert(VarData("c"), list);
    inner.insert(VarData("b"), Boolean(true));
    VarData outer = VarData::NewDictionary();
    outer.insert(VarData("a"), inner);
    return outer;
}

TEST(VarDataBytes, NestedDictionarySurvivesBothFormsAndCopiesStayApart)
{
    const VarData outer = Nested();
    EXPECT_EQ(Bytes(outer, false), Chars(kNestedStore));
    for (bool compact : {false, true}) {
        const VarData back = Read(Bytes(outer, compact), compact);
        EXPECT_EQ(Bytes(back, false), Chars(kNestedStore));
        EXPECT_EQ(back.compare(outer), 0);

        VarData copy(back);
        copy[VarData("a")][VarData("b")] = Boolean(false);
        copy[VarData("a")][VarData("c")].setElement(1, VarData("y"));
        EXPECT_EQ(Bytes(back, false), Chars(kNestedStore));
        EXPECT_FALSE(copy.lookup(VarData("a"))->lookup(VarData("b"))->toBool());
        EXPECT_EQ(copy.lookup(VarData("a"))->lookup(VarData("c"))->element(1).ansiString(), qv::bxl::NarrowString("y"));
    }
}

TEST(VarDataBytes, HostileInputRaisesWithoutLargeAllocations)
{
    std::vector<std::vector<char>> inputs = {
        Chars("05100000 FFFFFFFF 61"),                // narrow text of 4 GB
        Chars("06100000 FFFFFFFF 6100"),              // wide text of 4 billion units
        Chars("06100000 01000080 6100"),              // wide text whose byte count wraps to 2 on 32 bits
        Chars("09100000 FFFFFFFF"),                   // bytes
        Chars("0E100000 00000100 00000100 00000100"), // a block of 2^48 bytes, 0 modulo 2^32
        Chars("0C100000 FFFFFFFF"),                   // a dictionary of 4 billion entries
        Chars("07300000 FFFFFFFF 01000000"),          // a sequence of 4 billion elements
        Chars("12100000 FFFFFFFF FFFFFFFF"),          // a Wirebench variant of 4 billion words
        Chars("12100000 01000000 FFFFFFFF 0000 00"),  // descriptor and data sizes whose sum wraps on 32 bits
        Chars("12100000 01000080 00000000 0000"),     // a word count whose byte size wraps on 32 bits
        Chars("13100000 03000000"),                   // a cut flex value
    };
    // 50,000 nested cells.
    std::vector<char> deep;
    for (int i = 0; i < 50000; ++i)
        for (char c : Chars("0A100000 0000 0000"))
            deep.push_back(c);
    for (char c : Chars("01000000"))
        deep.push_back(c);
    inputs.push_back(deep);
    // Every cut of a valid form.
    const auto whole = Chars(kNestedStore);
    for (size_t n = 0; n < whole.size(); ++n)
        inputs.emplace_back(whole.begin(), whole.begin() + n);

    g_largest = 0;
    g_watching = true;
    for (const auto& input : inputs) {
        for (bool compact : {false, true}) {
            const char* cursor = input.data();
            VarData v;
            EXPECT_THROW(v.deserialize(cursor, input.data() + input.size(), compact), DeserializationError)
                << input.size();
            EXPECT_EQ(cursor, input.data());
        }
    }
    g_watching = false;
    EXPECT_LT(g_largest.load(), 4096u);
}

TEST(VarDataBytes, NestingUpToTheLimitIsRead)
{
    std::vector<char> deep;
    for (uint32_t i = 0; i < VarData::k_maxNesting; ++i)
        for (char c : Chars("0A100000 0100 0000"))
            deep.push_back(c);
    for (char c : Chars("01000000"))
        deep.push_back(c);
    EXPECT_EQ(Read(deep, true).typeCode(), k_vtCell);
    // One level more is refused.
    const auto cell = Chars("0A100000 0100 0000");
    deep.insert(deep.begin(), cell.begin(), cell.end());
    const char* cursor = deep.data();
    VarData v;
    EXPECT_THROW(v.deserialize(cursor, deep.data() + deep.size(), true), DeserializationError);
}

TEST(VarDataBytes, FramedValues)
{
    // A frame of 12 whose value takes 5 bytes: the cursor goes past the whole frame.
    const auto framed = Chars("0C000000 02000000 01 00000000000000");
    const char* cursor = framed.data();
    VarData v;
    v.deserializeFramed(cursor, framed.data() + framed.size(), true);
    EXPECT_EQ(cursor, framed.data() + 16);
    EXPECT_TRUE(v.toBool());

    // The value must come from its own frame, not from the bytes after it.
    const auto spill = Chars("05000000 03000000 00  000000000000F03F");
    cursor = spill.data();
    EXPECT_THROW(v.deserializeFramed(cursor, spill.data() + spill.size(), true), DeserializationError);
    EXPECT_EQ(cursor, spill.data());

    const auto unlisted = Chars("06000000 05000000 0000");
    cursor = unlisted.data();
    EXPECT_EQ(VarData::fromFramedBytes(cursor, 10).type, k_vtEmpty);
    EXPECT_EQ(cursor, unlisted.data() + 10);

    const auto three = Chars("010203");
    cursor = three.data();
    EXPECT_EQ(VarData::fromFramedBytes(cursor, 3).type, k_vtEmpty);
    EXPECT_EQ(cursor, three.data());

    const auto overlong = Chars("FFFFFFFF 02000000");
    cursor = overlong.data();
    EXPECT_EQ(VarData::fromFramedBytes(cursor, 8).type, k_vtEmpty);
    EXPECT_EQ(cursor, overlong.data() + 8);

    qv::bxl::AutoBuffer buffer;
    VarData("abc").appendFramedTo(buffer);
    Boolean(true).appendTo(buffer, false);
    EXPECT_EQ(std::vector<char>(buffer.data(), buffer.data() + buffer.size()),
              Chars("0B000000 05100000 03000000 616263  02000000 01"));
}

TEST(VarDataBytes, FromBytesReportsWhatItRead)
{
    const auto bytes = Chars("05100000 02000000 6162 FFFF");
    uint32_t consumed = 99;
    const VarData v = VarData::fromBytes(bytes.data(), uint32_t(bytes.size()), consumed, false);
    EXPECT_EQ(consumed, 10u);
    EXPECT_EQ(v.ansiString(), qv::bxl::NarrowString("ab"));

    const auto cut = Chars("05100000 09000000 6162");
    try {
        VarData::fromBytes(cut.data(), uint32_t(cut.size()), consumed, false);
        FAIL();
    } catch (const DeserializationErrorException& e) {
        EXPECT_STREQ(e.what(), "VarData deserialization error");
    }
    EXPECT_EQ(consumed, 0u);
}

// A payload that writes more than it announced, as a faulty host object would.
class Boastful final : public wirebench::IVarDataWBVariant
{
public:
    int32_t QueryInterface(const wirebench::InterfaceId&, void** out) override
    {
        *out = nullptr;
        return wirebench::kQueryNoInterface;
    }
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    bool truth() const override { return false; }
    double number() const override { return 0; }
    int32_t compare(const IVarDataGuts*) const override { return 0; }
    void getParts(const uint16_t**, uint32_t*, const uint8_t**, uint32_t*) const override {}
    uint32_t serializedSize() const override { return 2; }
    void serialize(char*& cursor, char* end) const override
    {
        if (end - cursor < 3)
            throw wirebench::OutOfSpace(false);
        cursor += 3;
    }
    uint32_t refs = 1;
};

TEST(VarDataBytes, AppendingGivesBackTheBytesAndReportsTheOverflow)
{
    Boastful guts;
    VarData v;
    v.type = k_vtWBVariant;
    v.value.guts = &guts;
    qv::bxl::AutoBuffer buffer;
    buffer.append("xy", 2);
    EXPECT_THROW(v.appendTo(buffer, true), BufferOverflow);
    EXPECT_EQ(buffer.size(), 2u);
    EXPECT_THROW(v.appendFramedTo(buffer), BufferOverflow);
    EXPECT_EQ(buffer.size(), 2u);
    v.value.guts = nullptr;
}

} // namespace
