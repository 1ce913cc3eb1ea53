#include "qv/bxl/StatusChain.h"
#include "qv/bxl/Exception.h"
#include "tests/qv/bxl/Bytes.h"

#include <gtest/gtest.h>

using namespace qv::bxl;

namespace {

std::vector<char> Serialise(const StatusChain& status)
{
    std::vector<char> out(status.serializedSize());
    char* cursor = out.data();
    status.serialize(cursor, out.data() + out.size());
    EXPECT_EQ(cursor, out.data() + out.size());
    return out;
}

StatusChain Read(const std::vector<char>& bytes)
{
    StatusChain status;
    const char* cursor = bytes.data();
    status.deserialize(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return status;
}

StatusChain WithChain(std::initializer_list<std::pair<int32_t, const char16_t*>> entries)
{
    StatusChain status;
    for (const auto& [code, text] : entries) {
        status.setStatus(code, WideString(text));
        status.pushStatus();
    }
    return status;
}

} // namespace

TEST(StatusChain, SerialisesAsTheLiteralBytes)
{
    EXPECT_EQ(Serialise(StatusChain()), test::Chars("00000000 00000000 00000000"));

    StatusChain failed;
    failed.setStatus(int32_t(0x80004005), WideString(u"ab"));
    EXPECT_EQ(Serialise(failed), test::Chars("05400080 02000000 6162 00000000"));

    StatusChain empty;
    empty.setStatus(3, WideString());
    EXPECT_EQ(Serialise(empty), test::Chars("03000000 00000000 00000000"));
    EXPECT_EQ(Read(Serialise(empty)).message(), nullptr);

    const auto chained = WithChain({{1, u"x"}, {int32_t(0x8ABC5003), u"\u20ac"}});
    const auto bytes = test::Chars("0350bc8a 03000000 e282ac"
                                   "02000000 01000000 01000000 78 0350bc8a 03000000 e282ac");
    EXPECT_EQ(Serialise(chained), bytes);
    const auto back = Read(bytes);
    EXPECT_EQ(back.code(), int32_t(0x8ABC5003));
    ASSERT_NE(back.chain(), nullptr);
    ASSERT_EQ(back.chain()->size(), 2u);
    EXPECT_EQ((*back.chain())[0].code, 1);
    EXPECT_EQ((*back.chain())[0].message->compareExact(u"x"), 0);
}

TEST(StatusChain, ACountTheInputCannotHoldIsRefusedAndTheChainKept)
{
    auto status = WithChain({{1, u"a"}});
    const auto bytes = test::Chars("07000000 00000000 05000000 01000000");
    const char* cursor = bytes.data();
    EXPECT_THROW(status.deserialize(cursor, bytes.data() + bytes.size()), exception::DeserializationError);
    ASSERT_NE(status.chain(), nullptr);
    EXPECT_EQ(status.chain()->size(), 1u);

    // A truncated or huge length takes nothing from beyond the input.
    for (const char* hex : {"07000000 ffffffff 61", "07000000 00000000 ffffffff", "070000"}) {
        const auto hostile = test::Chars(hex);
        const char* at = hostile.data();
        StatusChain target;
        EXPECT_THROW(target.deserialize(at, hostile.data() + hostile.size()), exception::DeserializationError) << hex;
    }
}

TEST(StatusChain, AssignmentCopiesDeeplyAndSelfAssignmentChangesNothing)
{
    auto source = WithChain({{1, u"a"}, {2, u"b"}, {3, u"c"}});
    StatusChain target = WithChain({{9, u"z"}});
    target = source;
    ASSERT_EQ(target.chain()->size(), 3u);
    source.reset();
    EXPECT_EQ(target.chain()->back().message->compareExact(u"c"), 0);

    auto& alias = target;
    target = alias;
    EXPECT_EQ(target.code(), 3);
    EXPECT_EQ(target.message()->compareExact(u"c"), 0);
    ASSERT_EQ(target.chain()->size(), 3u);
    EXPECT_EQ((*target.chain())[1].message->compareExact(u"b"), 0);

    target = StatusChain();
    EXPECT_EQ(target.chain(), nullptr);
    EXPECT_EQ(target.message(), nullptr);
}

TEST(StatusChain, ResetSetCodeAndGrowth)
{
    auto status = WithChain({{1, u"a"}});
    status.setCode(5);
    EXPECT_EQ(status.chain(), nullptr);
    EXPECT_EQ(status.message(), nullptr);
    EXPECT_EQ(status.code(), 5);

    // A full chain of 0, 1 and 3 entries grows to 1, 3 and 7.
    StatusChain grown;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 4; ++i) {
        grown.pushStatus();
        capacities.push_back(grown.chain()->capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 3, 7}));
    grown.reset();
    EXPECT_EQ(grown.chain(), nullptr);
}

TEST(StatusChain, FailureIsAnyOfTheTopFourBits)
{
    const std::pair<int32_t, bool> cases[] = {
        {0, false}, {0x0FFFFFFF, false}, {0x10000000, true}, {int32_t(0x8ABC5003), true}, {-1, true}};
    for (const auto& [code, failed] : cases) {
        StatusChain status;
        status.setCode(code);
        EXPECT_EQ(status.failed(), failed) << code;
    }
}

TEST(StatusChain, MergeKeepsTheStrongerStatus)
{
    constexpr int32_t kStart = int32_t(0x80004005), kFail = int32_t(0x8ABC7014), kOther = int32_t(0x8ABC7017);
    struct Case
    {
        int32_t target, source, result;
    };
    const Case cases[] = {
        {kStart, 0, 0},          // the starting value is always replaced
        {0, kFail, kFail},       // a failure replaces success
        {kFail, kOther, kOther}, // the latest failure wins
        {kFail, 7, kFail},       // a warning does not replace a failure
        {0, 7, 7},               // a warning replaces success
        {7, 0, 7},               // success does not replace a warning
    };
    for (const auto& c : cases) {
        StatusChain target, source;
        target.setCode(c.target);
        source.setStatus(c.source, WideString(u"from source"));
        target.merge(source);
        EXPECT_EQ(target.code(), c.result) << c.target << " " << c.source;
    }
}

TEST(Vector, IsCheckedWhereItSaysAndSerialisesItsElements)
{
    Vector<uint32_t> values{1, 2};
    EXPECT_THROW(values.at(2), exception::OutOfRange);
    std::vector<char> out(values.serializedSize());
    char* cursor = out.data();
    values.serialize(cursor, out.data() + out.size());
    EXPECT_EQ(out, test::Chars("02000000 01000000 02000000"));
    cursor = out.data();
    EXPECT_THROW(values.serialize(cursor, out.data() + out.size() - 1), exception::BufferOverflow);
    EXPECT_EQ(cursor, out.data());

    const auto huge = test::Chars("ffffffff 01000000");
    const char* in = huge.data();
    EXPECT_THROW(values.deserialize(in, huge.data() + huge.size()), exception::DeserializationError);
    EXPECT_EQ(values.size(), 2u);

    Vector<WideString> names;
    const auto bytes = test::Chars("02000000 01000000 61 00000000");
    in = bytes.data();
    names.deserialize(in, bytes.data() + bytes.size());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].compareExact(u"a"), 0);
    EXPECT_TRUE(names[1].empty());
}
