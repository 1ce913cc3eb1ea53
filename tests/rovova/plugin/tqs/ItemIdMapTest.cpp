#include "qv/rovova/plugin/tqs/ItemIdMap.h"

#include <gtest/gtest.h>

using qv::bxl::Guid;
using qv::tagger::plugin::tqs::ItemIdMap;

namespace {

const Guid kProcess{0x11111111, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
const Guid kMonad{0x22222222, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(ItemIdMap, MapsBothWaysAndAnswersZeroOrNullWhenUnmapped)
{
    ItemIdMap ids;
    EXPECT_EQ(ids.findId(kProcess), 0u);
    EXPECT_TRUE(ids.findGuid(5).isNull());
    ids.insert(kProcess, 5);
    EXPECT_EQ(ids.findId(kProcess), 5u);
    EXPECT_EQ(ids.findGuid(5), kProcess);
    ids.erase(kProcess);
    EXPECT_EQ(ids.findId(kProcess), 0u);
    EXPECT_TRUE(ids.findGuid(5).isNull());
    ids.erase(kProcess);
    EXPECT_EQ(ids.size(), 0u);
}

// An object loaded again (a process switched off and on) gets a new id; the old id must not stay reachable, and an id
// the host gives anew to another object must not lead back to the first.
TEST(ItemIdMap, InsertReplacesOlderEntriesInBothDirections)
{
    ItemIdMap ids;
    ids.insert(kProcess, 5);
    ids.insert(kProcess, 9);
    EXPECT_EQ(ids.findId(kProcess), 9u);
    EXPECT_TRUE(ids.findGuid(5).isNull());

    ids.insert(kMonad, 9);
    EXPECT_EQ(ids.findGuid(9), kMonad);
    EXPECT_EQ(ids.findId(kProcess), 0u);
    EXPECT_EQ(ids.size(), 1u);

    ids.erase(kMonad);
    EXPECT_EQ(ids.size(), 0u);
    EXPECT_TRUE(ids.findGuid(9).isNull());
}

} // namespace
