#include "TestAttributes.h"
#include "TextFile.h"

#include "vexa/source/User/Attributes/TypedAttribute.h"

#include "platform/ksl/Memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <typename T>
std::string Written(const T& value)
{
    test::StoredAttribute<T> attribute(value);
    test::File file(std::tmpfile());
    int32_t status = 0;
    attribute.WriteToStream(file.get(), status);
    EXPECT_EQ(status, 0);
    return test::TextOf(file.get());
}

/// Reads `text` into an attribute that holds `initial`; the status and what is left of the file.
template <typename T>
T Read(std::string_view text, const T& initial, int32_t& status, std::string* rest = nullptr)
{
    test::StoredAttribute<T> attribute(initial);
    test::File file = test::FileWith(text);
    attribute.ReadFromStream(file.get(), status);
    if (rest != nullptr)
        *rest = test::RestOf(file.get());
    int32_t own = 0;
    return attribute.Get(own);
}

std::string Text(const KPString& s)
{
    return std::string(s.c_str(), s.length());
}

AttrVector32 Counting()
{
    AttrVector32 v{};
    for (uint32_t i = 0; i < 32; ++i)
        v[i] = i + 1;
    return v;
}

} // namespace

TEST(AttributeText, EachTypeIsWrittenInItsFixedForm)
{
    EXPECT_EQ(Written<uint32_t>(0xFFFFFFFF), "-1\n") << "unsigned values are signed 32-bit decimals";
    EXPECT_EQ(Written<uint32_t>(0x3FF60001), "1073086465\n");
    EXPECT_EQ(Written<u64>(0x0000000100000002ull), "00000001:00000002\n");
    EXPECT_EQ(Written<double>(1.0), "1.00000000000000000e+00\n");
    EXPECT_EQ(Written<double>(-0.012), "-1.20000000000000002e-02\n");
    EXPECT_EQ(Written(Rect(10, 20, 640, 480)), "10 20 640 480\n") << "left, top, width, height";
    EXPECT_EQ(Written(KPString("")), "0 \n");
    EXPECT_EQ(Written(KPString("  two blanks")), "12   two blanks\n");

    std::string expected = "32";
    for (int i = 1; i <= 32; ++i)
        expected += " " + std::to_string(i);
    EXPECT_EQ(Written(Counting()), expected + "\n") << "the full count and every entry";
    AttrVector64 big{};
    big[63] = 0x80000000;
    const std::string line = Written(big);
    EXPECT_EQ(line.substr(0, 5), "64 0 ");
    EXPECT_EQ(line.substr(line.size() - 13), " -2147483648\n");
}

TEST(AttributeText, WrittenValuesReadBack)
{
    int32_t status = 0;
    EXPECT_EQ(Read<uint32_t>("-1\n", 7, status), 0xFFFFFFFFu);
    EXPECT_EQ(Read<u64>("00000001:00000002\n", 0, status), 0x0000000100000002ull);
    EXPECT_EQ(Read<double>("1.00000000000000000e+00\n", 0.0, status), 1.0);
    const Rect r = Read<Rect>("10 20 640 480\n", Rect(), status);
    EXPECT_EQ(r, Rect(10, 20, 640, 480));
    EXPECT_EQ(r.right, 650);
    EXPECT_EQ(r.bottom, 500);
    EXPECT_EQ(Text(Read<KPString>("0 \n", KPString("old"), status)), "");
    EXPECT_EQ(Read(Written(Counting()), AttrVector32{}, status), Counting());
    EXPECT_EQ(status, 0);
}

TEST(AttributeText, ATextKeepsItsLeadingBlanksAndLeavesTheNextEntryAlone)
{
    int32_t status = 0;
    std::string rest;
    const KPString value = Read<KPString>("12   two blanks\n1073086465 5\n", KPString(), status, &rest);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Text(value), "  two blanks");
    EXPECT_EQ(rest, "1073086465 5\n");

    std::string withNul("3 a");
    withNul += '\0';
    withNul += "b\n";
    EXPECT_EQ(Text(Read<KPString>(withNul, KPString(), status)), std::string("a\0b", 3))
        << "the length decides, not a NUL";
    EXPECT_EQ(Text(Read<KPString>("3 a\nb\n", KPString(), status)), "a\nb");
    EXPECT_EQ(status, 0);
}

TEST(AttributeText, AShortVectorFillsTheRestWithZero)
{
    int32_t status = 0;
    const AttrVector32 v = Read<AttrVector32>("3 7 -1 9\n", Counting(), status);
    EXPECT_EQ(status, 0);
    AttrVector32 expected{};
    expected[0] = 7;
    expected[1] = 0xFFFFFFFF;
    expected[2] = 9;
    EXPECT_EQ(v, expected);
}

TEST(AttributeText, TextThatIsNoValueSetsNothingAndIsReported)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case u32Cases[] = {{"letters", "abc\n"},
                             {"too large", "4294967296\n"},
                             {"too small", "-2147483649\n"},
                             {"a sign alone", "-\n"},
                             {"empty file", ""}};
    for (const Case& c : u32Cases) {
        int32_t status = 0;
        test::StoredAttribute<uint32_t> attribute(5);
        test::File file = test::FileWith(c.text);
        attribute.ReadFromStream(file.get(), status);
        EXPECT_EQ(status, kErrInvalidArgument) << c.what;
        EXPECT_EQ(attribute.sets, 0) << c.what;
    }

    const Case stringCases[] = {{"negative length", "-1 x\n"},
                                {"length past the end", "1000000000 short\n"},
                                {"no blank after the length", "3\tabc\n"},
                                {"more text than its length", "2 abc\n"},
                                {"no length", "abc\n"}};
    for (const Case& c : stringCases) {
        int32_t status = 0;
        EXPECT_EQ(Text(Read<KPString>(c.text, KPString("kept"), status)), "kept") << c.what;
        EXPECT_EQ(status, kErrInvalidArgument) << c.what;
    }

    const Case vectorCases[] = {{"count above N", "33" + std::string(33 * 2, ' ') + "\n"},
                                {"count above N with entries", Written(AttrVector64{})},
                                {"negative count", "-1 1\n"},
                                {"fewer entries than the count", "3 1 2\n"},
                                {"an entry that is no number", "2 1 x\n"}};
    for (const Case& c : vectorCases) {
        int32_t status = 0;
        EXPECT_EQ(Read<AttrVector32>(c.text, Counting(), status), Counting()) << c.what;
        EXPECT_EQ(status, kErrInvalidArgument) << c.what;
    }

    const Case otherCases[] = {{"u64 without its low word", "00000001:\n"},
                               {"u64 without a colon", "00000001 00000002\n"},
                               {"double with junk", "1.0x\n"},
                               {"Rect with three numbers", "1 2 3\n"}};
    for (const Case& c : otherCases) {
        int32_t status = 0;
        std::string what = c.what;
        if (what.starts_with("u64"))
            EXPECT_EQ(Read<u64>(c.text, 9, status), 9u) << c.what;
        else if (what.starts_with("double"))
            EXPECT_EQ(Read<double>(c.text, 2.5, status), 2.5) << c.what;
        else
            EXPECT_EQ(Read<Rect>(c.text, Rect(1, 1, 1, 1), status), Rect(1, 1, 1, 1)) << c.what;
        EXPECT_EQ(status, kErrInvalidArgument) << c.what;
    }
}

TEST(AttributeText, SetsRefusalIsNotReportedButAnEarlierErrorStays)
{
    test::StoredAttribute<uint32_t> refusing(0, kErrAttributeNotWritable);
    test::File file = test::FileWith("5\nxyz\n");
    int32_t status = 0;
    refusing.ReadFromStream(file.get(), status);
    EXPECT_EQ(refusing.sets, 1);
    EXPECT_EQ(status, 0);

    status = kErrAttributeNotSupported;
    refusing.ReadFromStream(file.get(), status);
    EXPECT_EQ(status, kErrAttributeNotSupported) << "the first error wins";

    // Writing reads with a status of its own: a caller's error neither stops it nor changes.
    status = kErrTimeout;
    test::File out(std::tmpfile());
    refusing.WriteToStream(out.get(), status);
    EXPECT_EQ(test::TextOf(out.get()), "0\n");
    EXPECT_EQ(status, kErrTimeout);
}

TEST(AttributeBuffers, ValuesPassThroughACallersBuffer)
{
    int32_t status = 0;
    test::StoredAttribute<Rect> rect;
    const int32_t words[6] = {1, 2, 3, 4, 99, 99}; // left, width, top, height, stale edges
    rect.SetFromVoidPtr(words, status);
    int32_t back[6] = {};
    rect.GetAsVoidPtr(back, status);
    EXPECT_EQ(status, 0);
    const int32_t expected[6] = {1, 2, 3, 4, 3, 7};
    EXPECT_TRUE(std::equal(back, back + 6, expected)) << "right and bottom computed again";
    EXPECT_EQ(rect.GetSize(), 24u);
    EXPECT_EQ(rect.GetAttributeType(), uint32_t{AttributeType::Rect});

    test::StoredAttribute<KPString> text(KPString("abc"));
    ASSERT_EQ(text.GetSize(), 3u);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    text.GetAsVoidPtr(buffer, status);
    EXPECT_STREQ(buffer, "abc");
    text.SetFromVoidPtr("hello", status);
    EXPECT_EQ(text.GetSize(), 5u);
    EXPECT_EQ(status, 0);

    test::StoredAttribute<AttrVector32> vector;
    const AttrVector32 entries = Counting();
    vector.SetFromVoidPtr(entries.data(), status);
    EXPECT_EQ(vector.Get(status), entries);
    EXPECT_EQ(vector.GetSize(), 128u);
    EXPECT_EQ(test::StoredAttribute<AttrVector64>().GetSize(), 256u);
    EXPECT_EQ(test::StoredAttribute<u64>().GetAttributeType(), uint32_t{AttributeType::U64});
}

TEST(AttributeBuffers, ANullBufferIsRefusedAndAnErrorHeldTouchesNothing)
{
    test::StoredAttribute<uint32_t> number(7);
    int32_t status = 0;
    number.SetFromVoidPtr(nullptr, status);
    EXPECT_EQ(status, kErrInvalidArgument);
    status = 0;
    number.GetAsVoidPtr(nullptr, status);
    EXPECT_EQ(status, kErrInvalidArgument);

    status = kErrTimeout;
    uint32_t buffer = 0xAAAAAAAA;
    number.GetAsVoidPtr(&buffer, status);
    const uint32_t value = 1;
    number.SetFromVoidPtr(&value, status);
    EXPECT_EQ(buffer, 0xAAAAAAAAu);
    EXPECT_EQ(number.sets, 0);
    EXPECT_EQ(status, kErrTimeout);

    // A text is read first; the null buffer's error then replaces whatever the read reported.
    test::StoredAttribute<KPString> text(KPString("abc"));
    status = 0x3FF60001;
    text.GetAsVoidPtr(nullptr, status);
    EXPECT_EQ(status, kErrInvalidArgument);
}

TEST(AttributePool, PrototypesComeFromThePoolInStepsOfEightAndCopiesFromTheHeap)
{
    const size_t before = Attribute::Pool().Used();
    Attribute* prototype = new (Attribute::kDefaultPool) test::StoredAttribute<uint32_t>(3);
    const size_t step = (sizeof(test::StoredAttribute<uint32_t>) + 7) / 8 * 8;
    EXPECT_EQ(Attribute::Pool().Used(), before + step);

    int32_t status = 0;
    std::unique_ptr<Attribute> copy(prototype->Duplicate(nullptr, status));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Attribute::Pool().Used(), before + step) << "copies never come from the pool";
    delete prototype; // a pool block is never handed to the heap
    EXPECT_EQ(Attribute::Pool().Used(), before + step);

    {
        ksl::AllocationFailure noMemory;
        EXPECT_EQ(copy->Duplicate(nullptr, status), nullptr);
        EXPECT_EQ(status, kKslStatusOutOfMemory);
    }
    status = kErrTimeout;
    EXPECT_EQ(copy->Duplicate(nullptr, status), nullptr);
    EXPECT_EQ(status, kErrTimeout);
}
