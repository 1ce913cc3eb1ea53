// Variant values over the host's payloads: references, typed access, ordering, sequences and dictionaries.
#include "qv/bxl/VarData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The references a payload holds, read without changing them.
uint32_t References(const VarData& v)
{
    v.guts()->addRef();
    return v.guts()->release();
}

TEST(VarData, EmptyTextsHoldNoPayload)
{
    for (const VarData& v : {VarData(""), VarData(static_cast<const char*>(nullptr)), VarData("abc", 0)}) {
        EXPECT_EQ(v.type, k_vtAnsiString);
        EXPECT_EQ(v.guts(), nullptr);
        const char* text = "x";
        EXPECT_TRUE(v.getAnsi(text));
        EXPECT_STREQ(text, "");
        EXPECT_EQ(v.count(), 0u);
        EXPECT_TRUE(v.ansiString().empty());
    }
    const VarData wide(u"");
    EXPECT_EQ(wide.type, k_vtUnicodeString);
    EXPECT_EQ(wide.guts(), nullptr);
    EXPECT_TRUE(wide.unicodeString().empty());
}

TEST(VarData, CopiesShareOneCountedPayload)
{
    VarData text("abc");
    EXPECT_EQ(References(text), 1u);
    {
        VarData copy(text);
        EXPECT_EQ(copy.guts(), text.guts());
        EXPECT_EQ(References(text), 2u);
        VarData assigned = VarData(2.0, k_nrDouble);
        assigned = copy;
        EXPECT_EQ(References(text), 3u);
    }
    EXPECT_EQ(References(text), 1u);
    auto& self = text;
    text = self;
    EXPECT_EQ(References(text), 1u);
    EXPECT_EQ(text.ansiString(), qv::bxl::NarrowString("abc"));
}

TEST(VarData, AssigningAnElementOfItselfKeepsThePayloadAlive)
{
    VarData seq;
    seq.setElement(0, VarData("inner"));
    seq.setElement(1, VarData(1.0, k_nrDouble));
    VarData cell(1, 2, seq);
    VarData nested;
    uint16_t a = 0;
    uint16_t b = 0;
    ASSERT_TRUE(cell.getCell(a, b, nested));
    cell = nested; // the cell's payload held the source
    EXPECT_EQ(cell.typeCode(), k_vtSequence);
    EXPECT_EQ(cell.element(0).ansiString(), qv::bxl::NarrowString("inner"));
}

TEST(VarData, TypedReadsCheckTheCode)
{
    const VarData number(5.0, k_nrInt32);
    bool b = true;
    EXPECT_FALSE(number.get(b));
    EXPECT_TRUE(b);
    double d = 0;
    EXPECT_TRUE(number.get(d));
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(number.type, 0x30003u);
    try {
        (void)number.ansiString();
        FAIL();
    } catch (const TypeErrorException& e) {
        EXPECT_STREQ(e.what(), "VarData type error");
    }
    VarData notDictionary(1.0, k_nrDouble);
    EXPECT_THROW(notDictionary[VarData("k")], TypeErrorException);
    EXPECT_THROW((void)notDictionary.code32(), TypeErrorException);

    VarData bare;
    bare.type = k_vtDictionary; // as it is when read without a payload
    EXPECT_EQ(bare.count(), 0u);
}

TEST(VarData, NumericViews)
{
    VarData t;
    t = true;
    EXPECT_EQ(t.toDouble(), 1.0);
    VarData code;
    code.setCode32(77);
    EXPECT_EQ(code.toDouble(), 0.0);
    VarData ns;
    ns.setTimeNs(86400000000000ull);
    EXPECT_EQ(ns.toDouble(), 1.0);
    EXPECT_EQ(VarData(-1.0, k_nrDouble).toUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(VarData(4294967295.0, k_nrDouble).toUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(VarData(-3.7, k_nrDouble).toInt32(), -3);
    EXPECT_EQ(VarData(1e20, k_nrDouble).toInt32(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(VarData(std::nan(""), k_nrDouble).toInt32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(VarData(257.0, k_nrDouble).toUInt8(), 1);
}

TEST(VarData, Code32TruthReadsOnlyItsOwnWord)
{
    VarData code;
    code.setCode32(0);
    // The second word of the field is not part of the value, whatever it holds.
    const uint32_t stale = 0xDEADBEEF;
    std::memcpy(reinterpret_cast<char*>(&code.value) + 4, &stale, 4);
    EXPECT_FALSE(code.toBool());
    code.setCode32(3);
    EXPECT_TRUE(code.toBool());
}

TEST(VarData, CompareOrdersByCodeThenValue)
{
    auto int64 = [](int64_t i) {
        VarData v;
        v.setInt64(i);
        return v;
    };
    auto code32 = [](uint32_t i) {
        VarData v;
        v.setCode32(i);
        return v;
    };
    auto ns = [](uint64_t i) {
        VarData v;
        v.setTimeNs(i);
        return v;
    };
    VarData yes;
    yes = true;
    const struct
    {
        VarData a;
        VarData b;
        int32_t expected;
    } cases[] = {
        {VarData(1.0, k_nrDouble), yes, 1}, // the difference of the codes
        {VarData(), VarData(), 0},
        {int64(-1), int64(1), -1},
        {int64(INT64_MIN), int64(INT64_MAX), -1},
        {code32(0xFFFFFFFF), code32(1), -1}, // signed, no wrapping subtraction
        {code32(0x80000000), code32(0x7FFFFFFF), -1},
        {ns(~0ull), ns(1), 1}, // unsigned
        {VarData(""), VarData("a"), -1},
        {VarData("a"), VarData(""), 1},
        {VarData("a"), VarData("b"), -1},
        {VarData(std::nan(""), k_nrDouble), VarData(1.0, k_nrDouble), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.compare(c.b), c.expected) << c.a.type << " " << c.b.type;
}

TEST(VarData, SetElementMakesASequenceAndCopiesOnWrite)
{
    VarData v(5.0, k_nrDouble);
    v.setElement(2, VarData("x"));
    EXPECT_EQ(v.type, k_vtSequence);
    EXPECT_EQ(v.element(0).toDouble(), 5.0);
    EXPECT_EQ(v.element(2).ansiString(), qv::bxl::NarrowString("x"));
    EXPECT_EQ(v.count(), 3u);

    const VarData copy(v);
    v.setElement(0, VarData(6.0, k_nrDouble));
    EXPECT_EQ(v.element(0).toDouble(), 6.0);
    EXPECT_EQ(copy.element(0).toDouble(), 5.0);
    EXPECT_EQ(VarData(1.0, k_nrDouble).element(0).type, k_vtEmpty);
}

TEST(VarData, NaNCellsAreOverwrittenBothWays)
{
    const double nan = std::nan("");
    VarData grid;
    VarData row;
    row.setElement(0, VarData(nan, k_nrDouble));
    grid.setElement(0, row);
    grid.setElement(0, 0, VarData(4.0, k_nrDouble));
    EXPECT_EQ(grid.element(0, 0).toDouble(), 4.0);
    grid.setElement(0, 0, VarData(nan, k_nrDouble));
    EXPECT_TRUE(std::isnan(grid.element(0, 0).toDouble()));
    const VarData shared(grid);
    grid.setElement(0, 0, VarData(1.0, k_nrDouble));
    EXPECT_TRUE(std::isnan(shared.element(0, 0).toDouble()));
}

TEST(VarData, DictionariesLookUpIterateAndCopyOnWrite)
{
    VarData d = VarData::NewDictionary();
    d.insert(VarData("b"), VarData(2.0, k_nrDouble));
    d[VarData("a")] = VarData(1.0, k_nrDouble);
    d.insert(VarData(u"a"), VarData("wide key"));
    EXPECT_EQ(d.count(), 3u);
    EXPECT_EQ(d.lookup(VarData("b"))->toDouble(), 2.0);
    EXPECT_THROW(d.lookup(VarData("c")), wirebench::KeyErrorException);
    EXPECT_EQ(d.contains(VarData("a")), 1);
    EXPECT_EQ(d.contains(VarData("A")), 0); // keys compare exactly

    std::vector<uint16_t> codes;
    for (auto it = d.begin(); it != d.end(); ++it)
        codes.push_back(it.key().typeCode());
    EXPECT_EQ(codes, (std::vector<uint16_t>{k_vtAnsiString, k_vtAnsiString, k_vtUnicodeString}));
    EXPECT_EQ(d.begin().key().ansiString(), qv::bxl::NarrowString("a"));
    EXPECT_TRUE(d.find(VarData("zz")) == d.end());

    const VarData copy(d);
    d[VarData("b")] = VarData(20.0, k_nrDouble);
    EXPECT_EQ(d.erase(VarData("a")), 1);
    EXPECT_EQ(copy.lookup(VarData("b"))->toDouble(), 2.0);
    EXPECT_EQ(copy.count(), 3u);
    EXPECT_EQ(d.count(), 2u);
}

TEST(VarData, NaNKeysKeepTheKeyOrderTotal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VarData d = VarData::NewDictionary();
    for (double x : {nan, 1.0, 2.0}) {
        d.insert(VarData(x, k_nrDouble), VarData("number"));
        d.insert(VarData::FlexData(x), VarData("flex"));
    }
    EXPECT_EQ(d.count(), 6u);
    for (double x : {nan, 1.0, 2.0}) {
        EXPECT_EQ(d.contains(VarData(x, k_nrDouble)), 1) << x;
        EXPECT_EQ(d.contains(VarData::FlexData(x)), 1) << x;
    }
}

TEST(VarData, TimesAndFlexValues)
{
    const qv::bxl::AbsTime when(nQVKP100::tFixedPoint128::FromParts(3000000000, 1ull << 63));
    const VarData t(when);
    qv::bxl::AbsTime back;
    ASSERT_TRUE(t.getAbsoluteTime(back));
    EXPECT_EQ(back.integerPart(), 3000000000);
    EXPECT_EQ(back.fractionBits(), 1ull << 63);
    EXPECT_DOUBLE_EQ(t.toDouble(), 3000000000.5);

    const VarData flex = VarData::FlexData(2.5);
    EXPECT_EQ(flex.type, k_vtFlexData);
    EXPECT_EQ(flex.flexKind(), 3u);
    EXPECT_EQ(flex.flexIsKind(3), 1);
    EXPECT_THROW((void)t.flexKind(), TypeErrorException);
}

} // namespace
