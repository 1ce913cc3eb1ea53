#include "vexa/shared/KPString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const KPString& s)
{
    return std::string(s.c_str(), s.length());
}

} // namespace

TEST(KPString, GrowsInStepsOf32BytesAsTheDriverAsksForRoom)
{
    const KPString empty;
    EXPECT_EQ(empty.capacity(), 32u);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.c_str(), "");

    const std::string text31(31, 'a');
    KPString s(text31.c_str());
    EXPECT_EQ(s.capacity(), 64u) << "room is asked for 32 bytes";

    s.assign(std::string(62, 'b').c_str());
    EXPECT_EQ(s.capacity(), 64u);
    s.push_back('c');
    EXPECT_EQ(s.capacity(), 96u) << "room is asked for the stored length + 1";
    EXPECT_EQ(s.length(), 63u);

    s.reserve(10);
    EXPECT_EQ(s.capacity(), 96u) << "it never shrinks";
}

TEST(KPString, CopiesPartsAndStopsAtTheNulOfACString)
{
    const KPString source("hello world");
    EXPECT_EQ(Text(KPString(source, 6, KPString::npos)), "world");
    EXPECT_EQ(Text(KPString(source, 11, 3)), "");
    EXPECT_EQ(Text(KPString(source, 40, 3)), "");
    EXPECT_EQ(Text(KPString(source, 0, 5)), "hello");

    KPString s;
    s.assign("ab\0cd", 5);
    EXPECT_EQ(Text(s), "ab");
    s.append("xy\0z", 4);
    EXPECT_EQ(Text(s), "abxy");
    s += "!";
    EXPECT_EQ(Text(s), "abxy!");

    s.assign(s, 2, 2);
    EXPECT_EQ(Text(s), "xy") << "a later part of itself";
}

TEST(KPString, HoldsEmbeddedNulsComparesAndFills)
{
    KPString s;
    s.assign(3, '\0');
    EXPECT_EQ(s.length(), 3u);
    EXPECT_FALSE(s.empty());
    s.append(1, 'z');
    const KPString copy(s);
    EXPECT_EQ(Text(copy), std::string("\0\0\0z", 4));
    EXPECT_EQ(copy.compare(s), 0);

    const KPString abc("abc"), abd("abd"), ab("ab"), high("\xFF");
    EXPECT_EQ(abc.compare(abd), -1);
    EXPECT_EQ(abd.compare(abc), 1);
    EXPECT_EQ(ab.compare(abc), -1) << "a prefix is less";
    EXPECT_EQ(high.compare("a"), 1) << "bytes compare unsigned";
    EXPECT_EQ(abc.compare("abc"), 0);
    EXPECT_EQ(abc.compare(nullptr), 1);
    EXPECT_EQ(KPString().compare(""), 0);
    EXPECT_STREQ(KPString::_Nullstr(), "");
}

TEST(KPString, AFailedAllocationSetsTheFlagForGoodAndKeepsTheText)
{
    KPString s("kept");
    {
        const ksl::AllocationFailure failure;
        s.append(std::string(40, 'x').c_str());
    }
    EXPECT_TRUE(s.failed());
    EXPECT_STREQ(s.c_str(), "kept");
    EXPECT_EQ(s.capacity(), 32u);
    s.append(std::string(40, 'x').c_str());
    EXPECT_EQ(s.length(), 44u) << "later operations grow again";
    EXPECT_TRUE(s.failed());
}

TEST(KPString, AStringThatNeverGotABufferIsEmptyAndCanStillGrow)
{
    KPString* s = nullptr;
    {
        const ksl::AllocationFailure failure;
        s = new KPString;
    }
    EXPECT_TRUE(s->failed());
    EXPECT_EQ(s->c_str(), nullptr);
    EXPECT_EQ(s->length(), 0u);
    EXPECT_TRUE(s->empty());
    EXPECT_EQ(Text(KPString(*s, 0, KPString::npos)), "");
    s->append(2, 'o');
    s->append("k");
    EXPECT_STREQ(s->c_str(), "ook");
    delete s;
}

// Sizes near 2^32 came from the network: none may wrap into a small buffer and an overrun.
TEST(KPString, SizesThatCannotBeHeldFailWithoutWrapping)
{
    const std::string long100(100, 'q');
    KPString s(long100.c_str());

    s.reserve(0xFFFFFFF0);
    EXPECT_TRUE(s.failed());
    EXPECT_EQ(Text(s), long100);
    EXPECT_EQ(s.capacity(), 128u);

    s.append(0xFFFFFFFF, 'x');
    EXPECT_EQ(Text(s), long100) << "the stored length + n would wrap";
    s.assign(0xFFFFFFFF, 'x');
    EXPECT_EQ(Text(s), long100);

    const KPString source(long100.c_str());
    KPString part;
    part.assign(source, 2, 0xFFFFFFFF);
    EXPECT_EQ(Text(part), long100.substr(2)) << "pos + n would wrap";
    part.assign("abc", 0xFFFFFFFF);
    EXPECT_EQ(Text(part), "abc") << "n + 1 would wrap";
    EXPECT_EQ(part.capacity(), 128u);
    part.append("de", 0xFFFFFFFF);
    EXPECT_EQ(Text(part), "abcde");
    EXPECT_FALSE(part.failed());
}

TEST(KPString, AppendsAndAssignsItsOwnTextAcrossAMove)
{
    KPString s(std::string(20, 'r').c_str());
    ASSERT_EQ(s.capacity(), 32u);
    s.append(s.c_str());
    EXPECT_EQ(Text(s), std::string(40, 'r'));
    EXPECT_EQ(s.capacity(), 64u);

    s.assign(std::string(31, 's').c_str());
    KPString t(std::string(31, 't').c_str());
    t.assign(t.c_str() + 1);
    EXPECT_EQ(Text(t), std::string(30, 't'));
    s = s;
    EXPECT_EQ(Text(s), std::string(31, 's'));
}
