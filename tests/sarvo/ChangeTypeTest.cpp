// Type changes in place, text forms and the unsigned 32-bit view.
#include "sarvo/qjstatic/VarDataToWBVariant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qv::bxl::NarrowString;
using qv::bxl::WideString;

VarData Changed(VarData v, uint32_t target)
{
    v.changeType(target);
    return v;
}

VarData Boolean(bool b)
{
    VarData v;
    v = b;
    return v;
}

TEST(ChangeType, TextForms)
{
    VarData minusOne;
    minusOne.setInt64(-1);
    VarData dict = VarData::NewDictionary();
    dict.insert(VarData("k"), VarData(1.0, k_nrDouble));
    const struct
    {
        VarData value;
        const char* text;
    } cases[] = {
        {Boolean(true), "on"},
        {Boolean(false), "off"},
        {VarData(0.5, k_nrDouble), "0.5"},
        {VarData(12.0, k_nrDouble), "12"},
        {VarData::Bits32(255), "0x000000FF"},
        {minusOne, "0xFFFFFFFFFFFFFFFF"},
        {VarData(), ""},
        {VarData(u"\u00E9\u20AC"), "\xE9?"},
        {VarData(VarData::k_raw, "ab", 2), "ab"},
        {dict, "{\"k\": 1}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Changed(c.value, k_vtAnsiString).ansiString(), NarrowString(c.text)) << c.text;

    const VarData yes = Boolean(true);
    EXPECT_EQ(yes.toUnicodeString(), WideString(u"on"));
    EXPECT_EQ(yes.type, k_vtBoolean);
    EXPECT_EQ(Changed(VarData(VarData::k_raw, "ab", 2), k_vtUnicodeString).unicodeString(), WideString(u"ab"));

    const VarData bytes = Changed(VarData(u"\u00E9\u20AC"), k_vtRaw);
    ASSERT_EQ(bytes.count(), 2u);
    EXPECT_EQ(std::memcmp(bytes.rawData(), "\xE9?", 2), 0);
}

TEST(ChangeType, NumbersBooleansAndPlainCodes)
{
    EXPECT_TRUE(Changed(VarData(12.0, k_nrDouble), k_vtBoolean).toBool());
    EXPECT_FALSE(Changed(VarData(0.0, k_nrDouble), k_vtBoolean).toBool());
    const VarData n = Changed(Boolean(true), k_vtNumber);
    EXPECT_EQ(n.type, 3u);
    EXPECT_EQ(n.toDouble(), 1.0);
    for (uint32_t target : {4u, 13u, 17u}) {
        const VarData v = Changed(VarData("text"), target);
        EXPECT_EQ(v.type, target);
        EXPECT_EQ(v.value.u64, 0u);
        EXPECT_EQ(v.guts(), nullptr);
    }
    const VarData dict = Changed(VarData(3.0, k_nrDouble), k_vtDictionary);
    EXPECT_EQ(dict.type, k_vtDictionary);
    EXPECT_EQ(dict.count(), 0u);
    qv::bxl::AbsTime t;
    ASSERT_TRUE(Changed(VarData(1.5, k_nrDouble), k_vtAbsoluteTime).getAbsoluteTime(t));
    EXPECT_EQ(t.integerPart(), 1);
    EXPECT_EQ(t.fractionBits(), 1ull << 63);
}

TEST(ChangeType, WirebenchAndFlexValues)
{
    VarData mixed;
    mixed.setElement(0, VarData("a"));
    mixed.setElement(1, VarData(1.0, k_nrDouble));
    const VarData voidVariant = Changed(mixed, k_vtWBVariant);
    const uint16_t* words = nullptr;
    const uint8_t* data = nullptr;
    uint32_t wordCount = 0;
    uint32_t byteCount = 0;
    voidVariant.getWBVariantParts(words, wordCount, data, byteCount);
    ASSERT_EQ(wordCount, 2u);
    EXPECT_EQ(words[0], 0x0004);
    EXPECT_EQ(words[1], 0x0000);
    EXPECT_EQ(byteCount, 0u);

    const VarData text = Changed(VarData("ab"), k_vtWBVariant);
    EXPECT_EQ(text.type, k_vtWBVariant);
    EXPECT_EQ(text.toVarData().ansiString(), NarrowString("ab"));
    EXPECT_EQ(Changed(text, k_vtAnsiString).ansiString(), NarrowString("ab"));
    EXPECT_EQ(Changed(text, k_vtNumber).toDouble(), 0.0);

    const VarData flex = Changed(VarData(2.5, k_nrDouble), k_vtFlexData);
    EXPECT_EQ(flex.type, k_vtFlexData);
    EXPECT_EQ(flex.flexKind(), 3u);
    EXPECT_EQ(Changed(flex, k_vtAnsiString).ansiString(), NarrowString("2.5"));
    EXPECT_THROW(VarData(1.0, k_nrDouble).toVarData(), TypeErrorException);
}

TEST(ChangeType, TimeThatCannotBeShown)
{
    // Seconds far beyond what the calendar conversion takes.
    const VarData far(qv::bxl::AbsTime(nQVKP100::tFixedPoint128::FromParts(INT64_MAX / 2, 0)));
    EXPECT_EQ(Changed(far, k_vtAnsiString).ansiString(), NarrowString("Unable to display time value"));
    EXPECT_EQ(far.toUnicodeString(), WideString(u"Unable to display time value"));
}

TEST(Bits32, ViewAndOperators)
{
    EXPECT_EQ(toBits32(VarData(-5.0, k_nrDouble)), 0u);
    EXPECT_EQ(toBits32(VarData(4294967296.7, k_nrDouble)), 4294967295u);
    EXPECT_EQ(toBits32(VarData(3.9, k_nrDouble)), 3u);
    EXPECT_EQ(toBits32(VarData("7")), 7u); // through the number form of the text
    const VarData all = ~VarData(0.0, k_nrDouble);
    EXPECT_EQ(all.type, 0x80003u);
    EXPECT_EQ(all.toDouble(), 4294967295.0);
    const VarData x = VarData(12.0, k_nrDouble) ^ VarData(10.0, k_nrDouble);
    EXPECT_EQ(x.type, 0x80003u);
    EXPECT_EQ(x.toDouble(), 6.0);
    VarData a(12.0, k_nrDouble);
    a &= VarData(10.0, k_nrDouble);
    EXPECT_EQ(a.toDouble(), 8.0);
    a |= VarData(1.0, k_nrDouble);
    EXPECT_EQ(a.toDouble(), 9.0);
}

} // namespace
