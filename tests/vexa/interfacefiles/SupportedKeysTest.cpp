#include "tests/vexa/board/BoardFixture.h"
#include "vexa/source/User/Board/VEXABoardZavenna.h"
#include "vexa/source/User/CameraFile/InterfaceBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SupportedKeys : public boardtest::BoardTest
{};

bool Lists(const std::vector<AttributeKey>& keys, uint32_t id, uint32_t type)
{
    return std::any_of(keys.begin(), keys.end(), [&](const AttributeKey& k) { return k.id == id && k.type == type; });
}

TEST_F(SupportedKeys, TheBoardsAndItsFirstUnitsAttributes)
{
    std::vector<AttributeKey> keys;
    int32_t status = 0;
    InterfaceBuilder::GetSupportedKeys({VEXABoardZavenna::kInterfaceType, 0xFFFF}, keys, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(Lists(keys, kAttrSerialNumber, AttributeType::U32)); // the board's
    EXPECT_TRUE(Lists(keys, kAttrFrameTimeout, AttributeType::U32)); // the unit's
    // The unit it opened is closed again: the board can be opened as usual.
    ScopedBoardReference board = OpenUnit0(status);
    EXPECT_TRUE(board);
    EXPECT_EQ(status, 0);

    const size_t before = keys.size();
    status = kErrFileFormat;
    InterfaceBuilder::GetSupportedKeys({VEXABoardZavenna::kInterfaceType, 0xFFFF}, keys, status);
    EXPECT_EQ(keys.size(), before);
}

} // namespace
