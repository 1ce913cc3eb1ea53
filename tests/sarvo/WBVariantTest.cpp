// Variants as Wirebench descriptors and flattened data, against literal words and bytes, and the reading of hostile
// descriptors.
#include "qv/bxl/Exception.h"
#include "sarvo/qjstatic/VarDataToWBVariant.h"
#include "sarvo/qjstatic/WBVariantToVarData.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qv::bxl::NarrowString;
using qv::bxl::exception::SyntaxError;
using qv::bxl::exception::UnableToConvert;
using Words = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

struct Converted
{
    Words words;
    Bytes bytes;
};

Converted Convert(const VarData& v, const char* name = "", uint32_t mode = k_dictionariesAsClusters)
{
    uint32_t words = 0;
    uint32_t bytes = 0;
    VarDataToWBVariantSize(v, NarrowString(name), mode, words, bytes);
    Converted c{Words(words), Bytes(bytes)};
    VarDataToWBVariant(v, NarrowString(name), mode, c.words.data(), c.words.data() + words, c.bytes.data(),
                       c.bytes.data() + bytes);
    return c;
}

VarData Read(const Converted& c, uint32_t mode = k_dictionariesAsClusters, bool wide = false,
             NarrowString* name = nullptr)
{
    NarrowString ignored;
    return WBVariantToVarData(c.words.data(), c.words.data() + c.words.size(), c.bytes.data(),
                              c.bytes.data() + c.bytes.size(), mode, name ? *name : ignored, wide);
}

VarData Boolean(bool b)
{
    VarData v;
    v = b;
    return v;
}

VarData EmptySequence()
{
    VarData s;
    s.type = k_vtSequence;
    return s;
}

VarData Sequence(std::initializer_list<VarData> items)
{
    VarData s;
    uint32_t i = 0;
    for (const auto& item : items)
        s.setElement(i++, item);
    return s;
}

TEST(VarDataToWBVariant, LiteralDescriptorsAndData)
{
    const char16_t euro[] = {0x61, 0x20AC, 0};
    VarData dict = VarData::NewDictionary();
    dict.insert(VarData("x"), Boolean(true));
    const struct
    {
        const char* what;
        VarData value;
        const char* name;
        Words words;
        const char* bytes;
    } cases[] = {
        {"empty", VarData(), "", {0x0004, 0x0000}, ""},
        {"true", Boolean(true), "", {0x0004, 0x0021}, "01"},
        {"named", Boolean(true), "on", {0x0008, 0x4021, 0x026F, 0x6E00}, "01"},
        {"int16", VarData(1.5, k_nrInt16), "", {0x0004, 0x0002}, "0001"},
        {"uint32", VarData(4294967295.0, k_nrUInt32), "", {0x0004, 0x0007}, "FFFFFFFF"},
        {"uint8", VarData(-1.0, k_nrUInt8), "", {0x0004, 0x0005}, "FF"},
        {"double", VarData(1.0, k_nrDouble), "", {0x0004, 0x000A}, "3FF0000000000000"},
        {"single", VarData(1.0, k_nrSingle), "", {0x0004, 0x0009}, "3F800000"},
        {"bits", VarData::Bits32(0x80000001), "", {0x0004, 0x0007}, "80000001"},
        {"text", VarData("ab"), "", {0x0008, 0x0030, 0xFFFF, 0xFFFF}, "00000002 6162"},
        {"wide", VarData(euro), "", {0x0008, 0x0030, 0xFFFF, 0xFFFF}, "00000002 613F"},
        {"array",
         Sequence({VarData("a"), VarData("bc")}),
         "",
         {0x0012, 0x0040, 0x0001, 0xFFFF, 0xFFFF, 0x0008, 0x0030, 0xFFFF, 0xFFFF},
         "00000002 00000001 61 00000002 6263"},
        {"cluster", dict, "", {0x000C, 0x0050, 0x0001, 0x0006, 0x4021, 0x0178}, "01"},
        {"time", VarData(qv::bxl::AbsTime(1, 2, 3, 4)), "", {0x0004, 0x0054}, "00000001 00000002 00000003 00000004"},
    };
    for (const auto& c : cases) {
        const Converted out = Convert(c.value, c.name);
        EXPECT_EQ(out.words, c.words) << c.what;
        EXPECT_EQ(out.bytes, test::Hex(c.bytes)) << c.what;
    }
}

TEST(VarDataToWBVariant, RefusesWhatHasNoForm)
{
    VarData int64;
    int64.setInt64(1);
    VarData dict = VarData::NewDictionary();
    dict.insert(VarData(1.0, k_nrDouble), Boolean(true));
    const struct
    {
        const char* what;
        VarData value;
        uint32_t mode;
        uint32_t line;
    } refused[] = {
        {"int64", int64, 1, 424},
        {"representation", VarData(1.0, 9), 1, 325},
        {"empty sequence", EmptySequence(), 1, 352},
        {"mixed", Sequence({VarData("a"), VarData(1.0, k_nrDouble)}), 1, 371},
        {"refused dictionary", VarData::NewDictionary(), k_dictionariesRefused, 383},
        {"number key", dict, 1, 398},
        {"long name", Boolean(true), 1, 429},
    };
    for (const auto& r : refused) {
        uint32_t words = 0;
        uint32_t bytes = 0;
        try {
            VarDataToWBVariantSize(r.value, NarrowString(std::string(r.line == 429 ? 256 : 0, 'n').c_str()), r.mode,
                                   words, bytes);
            ADD_FAILURE() << r.what;
        } catch (const UnableToConvert& e) {
            EXPECT_EQ(e.line, r.line) << r.what;
            EXPECT_STREQ(e.file, "sarvo/qjstatic/VarDataToWBVariant");
        }
    }
    EXPECT_EQ(Convert(Boolean(true), std::string(255, 'n').c_str()).words.size(), 2u + 128u);

    // Same type code, different descriptors: found only while writing.
    EXPECT_THROW(Convert(Sequence({VarData(1.0, k_nrDouble), VarData(2.0, k_nrInt32)})), UnableToConvert);
}

TEST(VarDataToWBVariant, ElementsTooLongForTheirLengthWordAreRefused)
{
    // 300 entries with names of 250 characters: the cluster's descriptor is far beyond 65,534 bytes.
    VarData dict = VarData::NewDictionary();
    for (int i = 0; i < 300; ++i) {
        std::string name(250, 'k');
        name += std::to_string(i);
        dict.insert(VarData(name.c_str()), Boolean(true));
    }
    uint32_t words = 0;
    uint32_t bytes = 0;
    EXPECT_THROW(VarDataToWBVariantSize(dict, {}, k_dictionariesAsClusters, words, bytes), UnableToConvert);
    // The writer refuses it as well, given room enough.
    Words w(70000);
    Bytes b(1000);
    EXPECT_THROW(VarDataToWBVariant(dict, {}, k_dictionariesAsClusters, w.data(), w.data() + w.size(), b.data(),
                                    b.data() + b.size()),
                 UnableToConvert);
}

TEST(VarDataToWBVariant, FlattenedAttributesAreSortedAndFoundByEitherKind)
{
    VarData attributes = VarData::NewDictionary();
    attributes.insert(VarData("b"), Boolean(true));
    attributes.insert(VarData(u"a"), VarData(1.0, k_nrUInt8));
    const uint32_t size = flattenedVariantSize(VarData(), attributes, k_dictionariesAsAttributes);
    Bytes out(size);
    uint8_t* cursor = out.data();
    writeFlattenedVariant(VarData(), attributes, k_dictionariesAsAttributes, cursor, out.data() + out.size());
    EXPECT_EQ(cursor, out.data() + out.size());
    EXPECT_EQ(out, test::Hex("00000030 0004 0000 00000002"
                             "  00000001 61  0000000D 0004 0005 01 00000000"
                             "  00000001 62  0000000D 0004 0021 01 00000000"));

    const uint8_t* in = out.data();
    const VarData back = readFlattenedVariant(in, out.data() + out.size(), k_dictionariesAsAttributes, false);
    EXPECT_EQ(in, out.data() + out.size());
    EXPECT_EQ(back.count(), 2u);
    EXPECT_EQ(back.lookup(VarData("a"))->type, 0x40003u); // k_nrUInt8
    EXPECT_TRUE(back.lookup(VarData("b"))->toBool());
}

TEST(WBVariantToVarData, LiteralElements)
{
    NarrowString name("kept");
    const VarData empty = Read({{0x0004, 0x0000}, {}}, 1, false, &name);
    EXPECT_EQ(empty.type, k_vtEmpty);
    EXPECT_EQ(name, NarrowString("kept"));
    EXPECT_TRUE(Read({{0x0004, 0x0021}, {0x07}}).toBool());
    const VarData minus2 = Read({{0x0004, 0x0002}, {0xFF, 0xFE}});
    EXPECT_EQ(minus2.type, 0x20003u);
    EXPECT_EQ(minus2.toDouble(), -2.0);
    EXPECT_EQ(Read({{0x0004, 0x0007}, {0xFF, 0xFF, 0xFF, 0xFF}}).toDouble(), 4294967295.0);

    const Converted text{{0x0008, 0x0030, 0xFFFF, 0xFFFF}, test::Hex("00000002 61E9")};
    EXPECT_EQ(Read(text).ansiString(), NarrowString("a\xE9", 2));
    EXPECT_EQ(Read(text, 1, true).unicodeString(), qv::bxl::WideString(u"a\u00E9"));

    const Converted emptyArray{{0x000E, 0x0040, 0x0001, 0xFFFF, 0xFFFF, 0x0004, 0x0021}, test::Hex("00000000")};
    EXPECT_EQ(Read(emptyArray).type, k_vtEmpty);

    NarrowString named;
    const VarData cluster =
        Read({{0x000C, 0x0050, 0x0001, 0x0006, 0x4021, 0x0178}, {0x01}}, k_dictionariesAsClusters, false, &named);
    EXPECT_EQ(cluster.count(), 1u);
    EXPECT_TRUE(cluster.lookup(VarData("x"))->toBool());
}

TEST(WBVariantToVarData, MalformedAndUnconvertible)
{
    const struct
    {
        const char* what;
        Converted input;
        uint32_t mode;
        bool syntax;
        uint32_t line;
    } cases[] = {
        {"zero length", {{0x0000, 0x0000}, {}}, 1, true, 140},
        {"stated 8, needs 10", {{0x0008, 0x4030, 0xFFFF, 0xFFFF, 0x0178}, test::Hex("00000000")}, 1, true, 479},
        {"beyond the area", {{0x0010, 0x0021}, {0x01}}, 1, true, 476},
        {"cut data", {{0x0004, 0x0003}, {0x01, 0x02}}, 1, true, 40},
        {"string dimension", {{0x0008, 0x0030, 0x0000, 0x0010}, test::Hex("00000000")}, 1, false, 319},
        {"two dimensions", {{0x0004, 0x0040, 0x0002}, {}}, 1, false, 339},
        {"cluster mode 0", {{0x0006, 0x0050, 0x0000}, {}}, 0, false, 406},
        {"variant mode 1", {{0x0004, 0x0053}, {}}, 1, false, 444},
        {"unknown code", {{0x0004, 0x0011}, {}}, 1, false, 448},
        {"unnamed element", {{0x000A, 0x0050, 0x0001, 0x0004, 0x0021}, {0x01}}, 1, false, 392},
    };
    for (const auto& c : cases) {
        try {
            Read(c.input, c.mode);
            ADD_FAILURE() << c.what;
        } catch (const SyntaxError& e) {
            EXPECT_TRUE(c.syntax) << c.what;
            EXPECT_EQ(e.line, c.line) << c.what;
            EXPECT_EQ(e.getErrorCode(), int32_t(0x8ABC7004));
        } catch (const UnableToConvert& e) {
            EXPECT_FALSE(c.syntax) << c.what;
            EXPECT_EQ(e.line, c.line) << c.what;
        }
    }
}

TEST(WBVariantToVarData, HostileDescriptorsAreBounded)
{
    // An array of four billion voids takes four data bytes.
    EXPECT_THROW(Read({{0x000E, 0x0040, 0x0001, 0xFFFF, 0xFFFF, 0x0004, 0x0000}, test::Hex("FFFFFFFF")}), SyntaxError);
    // 65,536 voids are still read.
    EXPECT_EQ(Read({{0x000E, 0x0040, 0x0001, 0xFFFF, 0xFFFF, 0x0004, 0x0000}, test::Hex("00010000")}).count(), 65536u);

    // Arrays nested in one another, each of one element, around one boolean: as deep as the byte forms go, and
    // one level more.
    const auto nested = [](int levels) {
        Converted c;
        for (int i = 0; i < levels; ++i)
            for (uint16_t w : {uint16_t(0), uint16_t(0x0040), uint16_t(1), uint16_t(0xFFFF), uint16_t(0xFFFF)})
                c.words.push_back(w);
        c.words.push_back(0x0004);
        c.words.push_back(0x0021);
        for (int i = 0; i < levels; ++i) {
            c.words[size_t(i) * 5] = uint16_t((c.words.size() - size_t(i) * 5) * 2);
            for (uint8_t b : test::Hex("00000001"))
                c.bytes.push_back(b);
        }
        c.bytes.push_back(1);
        return c;
    };
    EXPECT_TRUE(Read(nested(int(VarData::k_maxNesting))).element(0).toBool());
    EXPECT_THROW(Read(nested(int(VarData::k_maxNesting) + 1)), SyntaxError);
    EXPECT_THROW(Read(nested(200)), SyntaxError);

    // Flattened variants: a total below 4, and descriptor and attribute names longer than what is left.
    for (const char* hex : {"00000003", "00000006 FFFE 0000", "0000000C 0004 0000 00000001 FFFFFFFF 61"}) {
        const Bytes input = test::Hex(hex);
        const uint8_t* cursor = input.data();
        EXPECT_THROW(readFlattenedVariant(cursor, input.data() + input.size(), 2, false), SyntaxError) << hex;
    }
}

TEST(WBVariantToVarData, FlattenedValuesAndAttributes)
{
    const Bytes three = test::Hex("00000014 0004 000A 4008000000000000 00000000");
    const uint8_t* cursor = three.data();
    EXPECT_EQ(readFlattenedVariant(cursor, three.data() + three.size(), 2, false).toDouble(), 3.0);
    const Bytes both = test::Hex("00000014 0004 000A 4008000000000000 00000001 00000001 61"
                                 "  0000000C 0004 0000 00000000");
    cursor = both.data();
    EXPECT_THROW(readFlattenedVariant(cursor, both.data() + both.size(), 2, false), UnableToConvert);
    const Bytes none = test::Hex("0000000C 0004 0000 00000000");
    cursor = none.data();
    const VarData empty = readFlattenedVariant(cursor, none.data() + none.size(), 2, false);
    EXPECT_EQ(empty.type, k_vtDictionary);
    EXPECT_EQ(empty.count(), 0u);
}

TEST(WBVariantToVarData, RoundTripsWhatTheWriterMakes)
{
    VarData inner = VarData::NewDictionary();
    inner.insert(VarData("n"), VarData(-7.0, k_nrInt32));
    inner.insert(VarData("t"), VarData(qv::bxl::AbsTime(0, 3000000000u, 0x80000000u, 0)));
    VarData dict = VarData::NewDictionary();
    dict.insert(VarData("inner"), inner);
    dict.insert(VarData("list"), Sequence({VarData("a"), VarData("bcd")}));
    dict.insert(VarData("flag"), Boolean(true));
    dict.insert(VarData("single"), VarData(0.5, k_nrSingle));
    dict.insert(VarData("bits"), VarData::Bits32(5));
    const VarData back = Read(Convert(dict));
    EXPECT_EQ(back.lookup(VarData("inner"))->compare(inner), 0);
    EXPECT_EQ(back.lookup(VarData("list"))->element(1).ansiString(), NarrowString("bcd"));
    EXPECT_EQ(back.lookup(VarData("single"))->type, 0x70003u);
    EXPECT_EQ(back.lookup(VarData("bits"))->type, 0x60003u); // comes back as k_nrUInt32
    EXPECT_EQ(back.count(), 5u);

    // The same dictionary as attributes of a variant element.
    const VarData attributes = Read(Convert(dict, "", k_dictionariesAsAttributes), k_dictionariesAsAttributes);
    EXPECT_EQ(attributes.lookup(VarData("inner"))->lookup(VarData("n"))->toDouble(), -7.0);
}

} // namespace
