/*
 * Tests the attribute map from its building out of a table of prototypes to its listing, text form
 * and validation. Most tests start from the same small map, which the fixture builds anew each
 * time, and either look attributes up by id or feed the map text through a temporary file. That
 * text holds a count on its first line and then one line for each attribute, with the id in
 * decimal before the value.
 */
#include "FakeBoard.h"
#include "TestAttributes.h"
#include "TextFile.h"

#include "vexa/source/User/Attributes/AttributeMap.h"

#include "platform/ksl/Memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The texts below hold these ids in decimal: 0x3FF60100 is 1073086720 and kLast is 1073086724.
constexpr uint32_t kNumber = 0x3FF60100;
constexpr uint32_t kText = 0x3FF60101;
constexpr uint32_t kRectangle = 0x3FF60102;
constexpr uint32_t kAbsent = 0x3FF60103;
constexpr uint32_t kLast = 0x3FF60104;

/// A small table: three attributes out of order, a row without one, the u32 catch-all and a last number.
class SmallTable
{
public:
    SmallTable()
        : m_rows{{
              {kText, &m_text},
              {kNumber, &m_number},
              {kAbsent, nullptr},
              {kRectangle, &m_rect},
              {kAttrInvalidU32, &m_invalid},
              {kLast, &m_last},
          }}
    {}

    DefaultAttributeTable Rows() const { return m_rows; }

private:
    test::StoredAttribute<uint32_t> m_number{7};
    test::StoredAttribute<KPString> m_text{KPString("abc")};
    test::StoredAttribute<Rect> m_rect{Rect(1, 2, 3, 4)};
    test::StoredAttribute<uint32_t> m_invalid{0, kErrAttributeNotSupported};
    test::StoredAttribute<uint32_t> m_last{0};
    // Points at the members of this same object, so a copied table would still refer to the
    // original's attributes. The ids are out of order on purpose, so that the map has to sort
    // them.
    std::array<DefaultAttributeEntry, 6> m_rows;
};

struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        int32_t status = 0;
        map.Build(nullptr, table.Rows(), &DefaultAttributeEntry::zavenna, status);
        ASSERT_EQ(status, 0);
    }

    // T must be the type stored under the id, as the result of the lookup is dereferenced
    // unchecked. The status of the read is dropped.
    template <typename T>
    T Get(uint32_t id)
    {
        int32_t status = 0;
        return map.LookupTyped<T>(id)->Get(status);
    }

    /// Reads `text` into the map; the status.
    int32_t Read(std::string_view text)
    {
        int32_t status = 0;
        test::File file = test::FileWith(text);
        map.ReadFromStream(file.get(), status);
        return status;
    }

    SmallTable table;
    AttributeMap map;
};

using AttributeMapTest = Fixture;

// Takes the length from the string itself, so a NUL inside the text would show up in a comparison
// and not cut it short.
std::string Text(const KPString& s)
{
    return std::string(s.c_str(), s.length());
}

} // namespace

TEST_F(AttributeMapTest, HoldsACopyOfEachPrototypeAndWritesThemInIdOrder)
{
    // Six rows give five attributes, because the row for kAbsent has no prototype and is left out.
    EXPECT_EQ(map.Count(), 5u);
    EXPECT_EQ(map.Find(kAbsent), nullptr);
    EXPECT_NE(map.Find(kNumber), table.Rows()[1].zavenna) << "a copy, not the prototype";

    test::File file(std::tmpfile());
    int32_t status = 0;
    map.WriteToStream(file.get(), status);
    // A string is written as its length, a space and its characters. The catch-all is written like
    // any other attribute and comes last because its id is the largest.
    EXPECT_EQ(test::TextOf(file.get()), "5\n"
                                        "1073086720 7\n"
                                        "1073086721 3 abc\n"
                                        "1073086722 1 2 3 4\n"
                                        "1073086724 0\n"
                                        "1073087521 0\n");
}

TEST_F(AttributeMapTest, ReadsAFileBackAndAnEmptyOneChangesNothing)
{
    // The entries need not be in id order. One space after the length 5 is the separator, and the
    // next five characters are the text, so two of the three spaces belong to the value.
    EXPECT_EQ(Read("3\n1073086722 10 20 640 480\n1073086721 5   x y\n1073086720 -1\n"), 0);
    EXPECT_EQ(Get<Rect>(kRectangle), Rect(10, 20, 640, 480));
    EXPECT_EQ(Text(Get<KPString>(kText)), "  x y");
    EXPECT_EQ(Get<uint32_t>(kNumber), 0xFFFFFFFFu);

    EXPECT_EQ(Read("0\n1073086720 9\n"), 0);
    EXPECT_EQ(Get<uint32_t>(kNumber), 0xFFFFFFFFu) << "a count of 0 reads nothing more";
}

TEST_F(AttributeMapTest, AnUnknownIdSkipsItsLineAndTheOthersAreStillApplied)
{
    // The unknown entry's value has several words, which must not be taken for ids.
    EXPECT_EQ(Read("3\n1073086725 64 1073086720 5\n1073086720 8\n1073086724 9\n"), kErrAttributeNotSupported);
    EXPECT_EQ(Get<uint32_t>(kNumber), 8u);
    // This shows that the unknown line was skipped whole. Had its "1073086720 5" been taken for an
    // entry, the count of 3 would have been used up before the last line and kLast would still be
    // 0.
    EXPECT_EQ(Get<uint32_t>(kLast), 9u);
}

TEST_F(AttributeMapTest, AFileThatCannotBeParsedGivesAnErrorAndNeverRunsPastItsEnd)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no count", "x\n"},
        {"negative count", "-5\n1073086720 8\n"},
        {"more entries counted than given", "2\n1073086720 8\n"},
        {"a huge count", "2147483647\n1073086720 8\n"},
        {"an id that is no number", "2\nabc 8\n1073086724 9\n"},
        {"a value that is no number", "2\n1073086720 eight\n1073086724 9\n"},
        {"a text longer than the file", "1\n1073086721 2000000000 abc\n"},
        {"an empty file", ""},
    };
    // The cases share one map, so entries applied by one are still there for the next; only the
    // status is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.text), kErrInvalidArgument);
    }
    // A bad value's line is skipped; the entries around it are applied, up to the early end.
    EXPECT_EQ(Read("4\n1073086724 9\n1073086720 eight\n1073086722 5 6 7 8\n"), kErrInvalidArgument);
    EXPECT_EQ(Get<uint32_t>(kLast), 9u);
    EXPECT_EQ(Get<Rect>(kRectangle), Rect(5, 6, 7, 8));
}

TEST(AttributeMapFiles, EveryTruncationAndRandomDamageOfABoardFileIsSurvived)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    test::File file(std::tmpfile());
    board.map.WriteToStream(file.get(), status);
    const std::string text = test::TextOf(file.get());

    for (size_t length = 0; length < text.size(); ++length) {
        // A cut at the very end loses only the last newline.
        if (length == text.size() - 1)
            continue;
        test::File cut = test::FileWith(text.substr(0, length));
        status = 0;
        board.map.ReadFromStream(cut.get(), status);
        EXPECT_TRUE(vexa::Failed(status)) << "cut at " << length;
    }

    // The fixed seed makes the damage the same on every run, so a failure can be repeated.
    std::mt19937 random(4);
    for (int round = 0; round < 200; ++round) {
        std::string damaged = text;
        for (int i = 0; i < 8; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        test::File bad = test::FileWith(damaged);
        status = 0;
        // The status is not checked, because damaged text may still parse, for example when only a
        // digit changed. The round passes if the read returns at all.
        board.map.ReadFromStream(bad.get(), status);
    }
}

TEST_F(AttributeMapTest, ListsItsKeysInIdOrder)
{
    uint32_t count = 0;
    int32_t status = 0;
    // Without an array the call only reports how many keys there are, which lets a caller size its
    // array first.
    map.GetKeys(nullptr, &count, status);
    EXPECT_EQ(count, 5u);

    AttributeKey keys[2] = {};
    // The count goes in as the room in the array and comes out as the total, so it must be set
    // again before each call.
    count = 2;
    map.GetKeys(keys, &count, status);
    EXPECT_EQ(count, 5u) << "the total, although two were asked for";
    EXPECT_EQ(keys[0].id, kNumber);
    EXPECT_EQ(keys[0].type, uint32_t{AttributeType::U32});
    EXPECT_EQ(keys[1].id, kText);
    EXPECT_EQ(keys[1].type, uint32_t{AttributeType::String});
    EXPECT_EQ(status, 0);

    map.GetKeys(keys, nullptr, status);
    EXPECT_EQ(status, kErrInvalidArgument);

    std::vector<AttributeKey> list;
    status = kErrTimeout; // the incoming status is not consulted
    map.CopyInto(list, status);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].id, kRectangle);
    EXPECT_EQ(list[2].type, uint32_t{AttributeType::Rect});
    EXPECT_EQ(list[4].id, uint32_t{kAttrInvalidU32});
}

TEST_F(AttributeMapTest, ValidationStopsAtTheFirstError)
{
    // The casts go to the copies in the map, since the prototypes in the table are never
    // validated.
    auto& number = dynamic_cast<test::StoredAttribute<uint32_t>&>(*map.Find(kNumber));
    auto& text = dynamic_cast<test::StoredAttribute<KPString>&>(*map.Find(kText));
    auto& last = dynamic_cast<test::StoredAttribute<uint32_t>&>(*map.Find(kLast));
    // kText lies between the other two in id order, so kNumber is validated once and kLast is not
    // reached.
    text.invalid = kErrGainTooHigh;
    int32_t status = 0;
    map.ValidateAll(status);
    EXPECT_EQ(status, kErrGainTooHigh);
    EXPECT_EQ(number.validations, 1);
    EXPECT_EQ(last.validations, 0);

    map.ValidateAll(status);
    EXPECT_EQ(number.validations, 1) << "nothing with an error held";
}

TEST_F(AttributeMapTest, AFailedCopyLeavesTheMapEmptyWithItsError)
{
    // The shortage begins after this many allocations that succeed, so Build breaks off at
    // different points. Attributes copied before the break must be dropped as well.
    for (uint64_t successes : {0, 1, 2, 3}) {
        AttributeMap other;
        int32_t status = 0;
        {
            ksl::AllocationFailure shortOfMemory(successes);
            other.Build(nullptr, table.Rows(), &DefaultAttributeEntry::zavenna, status);
        }
        EXPECT_EQ(other.Count(), 0u) << successes;
        EXPECT_EQ(status, kKslStatusOutOfMemory) << successes;
    }

    AttributeMap untouched;
    // With an error held on entry, Build copies nothing and the map stays empty.
    int32_t status = kErrTimeout;
    untouched.Build(nullptr, table.Rows(), &DefaultAttributeEntry::zavenna, status);
    EXPECT_EQ(untouched.Count(), 0u);

    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    // Lookup normally falls back to the catch-all for an unknown id, where Find returns null.
    // Callers of Lookup must therefore still expect null from a map that was cleared or failed to
    // build.
    EXPECT_EQ(map.Lookup(kNumber), nullptr) << "an empty map has no catch-all either";
}
