/*
 * Exercises the byte stream that the configuration records are built on, and then the string and
 * enumeration item that use it. Writes append at the end of the data and leave the cursor alone,
 * while reads start at the cursor and either take all the bytes they need or none. Because lengths
 * come from a peer, most cases run right at the edge of the data and check that a refused call
 * changed neither its target nor the stream. The status texts and the mapping of driver types are
 * checked at the end.
 */
#include "vexacfgs/source/ConfigSession/AttributeTypes.h"
#include "vexacfgs/source/ConfigSession/ConfigStatus.h"
#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include "tests/vexacfgs/StreamBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using test::Bytes;

TEST(ByteStream, WritesEveryScalarLittleEndian)
{
    OwnedByteStream stream;
    EXPECT_EQ(ByteStreamWrite<uint32_t>(stream, 0x01020304), kCfgOk);
    EXPECT_EQ(ByteStreamWrite<double>(stream, 1.0), kCfgOk);
    EXPECT_EQ(ByteStreamWrite<int64_t>(stream, -2), kCfgOk);
    EXPECT_EQ(ByteStreamWrite<uint64_t>(stream, 0x0102030405060708), kCfgOk);
    // A bool takes a single byte, unlike the boolean attribute component, which is sent as a whole
    // word.
    EXPECT_EQ(ByteStreamWrite(stream, true), kCfgOk);
    EXPECT_EQ(Bytes(stream), test::Hex("04030201 000000000000f03f feffffffffffffff 0807060504030201 01"));
    // Appending never sets a read position on a fresh stream, so a writer has to call
    // ByteStreamRewind before reading back.
    EXPECT_EQ(stream.cursor, nullptr);
}

TEST(ByteStream, ReadsWhatIsThereAndRefusesWhatIsNot)
{
    // The parts are 4, 8 and 1 bytes, which leaves two. The flag byte is 2, to show that it need
    // not be 1 to read as true.
    OwnedByteStream stream(test::Hex("04030201 000000000000f03f 02 0a0b"));
    uint32_t word = 0;
    double number = 0;
    bool flag = false;
    EXPECT_EQ(ByteStreamRead(word, stream), kCfgOk);
    EXPECT_EQ(ByteStreamRead(number, stream), kCfgOk);
    EXPECT_EQ(ByteStreamRead(flag, stream), kCfgOk);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(number, 1.0);
    EXPECT_TRUE(flag);

    // Two bytes left: a 4-byte read takes nothing and leaves its target alone.
    word = 77;
    EXPECT_EQ(ByteStreamRead(word, stream), kCfgErrLoadStream);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(ByteStreamRemaining(stream), 2u);
    uint8_t raw[3] = {9, 9, 9};
    EXPECT_EQ(ByteStreamReadBytes(stream, raw, 3), kCfgErrLoadStream);
    EXPECT_EQ(raw[0], 9);
    // The refused request for three bytes consumed nothing, so asking for the two that remain
    // still succeeds.
    EXPECT_EQ(ByteStreamReadBytes(stream, raw, 2), kCfgOk);
    EXPECT_EQ(raw[1], 0x0b);
}

TEST(ByteStream, ReadsNothingWithoutDataOrCursor)
{
    ByteStream_struct empty;
    uint32_t word = 5;
    bool flag = true;
    EXPECT_EQ(ByteStreamRead(word, empty), kCfgErrLoadStream);
    EXPECT_EQ(ByteStreamRead(flag, empty), kCfgErrLoadStream);
    EXPECT_EQ(word, 5u);
    EXPECT_TRUE(flag);

    OwnedByteStream unset(test::Hex("01000000"));
    unset.cursor = nullptr;
    EXPECT_EQ(ByteStreamRead(word, unset), kCfgErrLoadStream);
    // A cursor outside the data (as a peer could never set one, but a caller might) reads nothing either.
    unset.cursor = unset.data + 5;
    EXPECT_EQ(ByteStreamRead(word, unset), kCfgErrLoadStream);
}

TEST(ByteStream, AnAppendPastThirtyTwoBitsLeavesTheStreamAsItWas)
{
    // The size is near the limit; the block itself is small, since nothing may be written to it.
    uint8_t block[4] = {};
    ByteStream_struct stream{0xFFFFFFF0u, block, block};
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which would wrap to 0x10 in 32 bits. The sum has to be
    // checked before the block is resized or written.
    EXPECT_EQ(ByteStreamWriteBytes(stream, block, 0x20), kCfgErrOutOfMemory);
    EXPECT_EQ(stream.size, 0xFFFFFFF0u);
    EXPECT_EQ(stream.data, block);
}

TEST(ByteStream, AnAppendKeepsTheReadPositionWhenTheBlockMoves)
{
    OwnedByteStream stream(test::Hex("01000000 02000000"));
    uint32_t word = 0;
    ASSERT_EQ(ByteStreamRead(word, stream), kCfgOk);
    // Four thousand more bytes outgrow an 8-byte block, and a cursor kept as a bare pointer would
    // then be stale. It has to be carried over as an offset, here 4, so that the next read gives
    // 2.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ByteStreamWrite<uint32_t>(stream, 9), kCfgOk);
    EXPECT_EQ(ByteStreamRead(word, stream), kCfgOk);
    EXPECT_EQ(word, 2u);
}

TEST(ByteStream, PeeksAndPatchesOnlyInsideTheData)
{
    OwnedByteStream stream(test::Hex("05000000 06000000"));
    VEXAcfgAttrType type{};
    EXPECT_EQ(ByteStreamPeekAt(type, stream, 4), kCfgOk);
    EXPECT_EQ(type, 6u);
    // Offset 5 leaves three of the eight bytes, too few for a word. Peeking works from the offset
    // given and not from the cursor, which has not moved.
    EXPECT_EQ(ByteStreamPeekAt(type, stream, 5), kCfgErrSaveStream);
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(stream.cursor, stream.data);

    EXPECT_EQ(ByteStreamWriteAt(stream, 0x0A0B0C0D, 0), kCfgOk);
    EXPECT_EQ(Bytes(stream), test::Hex("0d0c0b0a 06000000"));
    ByteStream_struct empty;
    EXPECT_EQ(ByteStreamWriteAt(empty, 1, 0), kCfgErrSaveStream);
    // A null source or a length of zero counts as nothing to do, so both succeed and no block is
    // allocated.
    EXPECT_EQ(ByteStreamWriteBytes(empty, nullptr, 4), kCfgOk);
    EXPECT_EQ(ByteStreamWriteBytes(empty, "x", 0), kCfgOk);
    EXPECT_EQ(empty.data, nullptr);
}

TEST(SuperKSLString, SavesItsLengthAndCharacters)
{
    OwnedByteStream stream;
    EXPECT_EQ(SuperKSLString("abc").Save(stream), kCfgOk);
    EXPECT_EQ(SuperKSLString().Save(stream), kCfgOk);
    EXPECT_EQ(Bytes(stream), test::Hex("03000000 616263 00000000"));
}

TEST(SuperKSLString, LoadsUpToANulAndSkipsTheWholeLength)
{
    // Three records in a row: five characters with a NUL as the third, an empty text, and a length
    // of 9 with only two bytes behind it.
    OwnedByteStream stream(test::Hex("05000000 6162006364 00000000 09000000 6162"));
    SuperKSLString text("old");
    EXPECT_EQ(text.Load(stream), kCfgOk);
    EXPECT_EQ(text.View(), "ab");
    // The text stops at the NUL, but the cursor moves by the full 4 + 5 bytes. Otherwise the next
    // record would be read from the middle of this one.
    EXPECT_EQ(ByteStreamPosition(stream), 9u);

    // A length of 0 is the empty text, not the text from before.
    EXPECT_EQ(text.Load(stream), kCfgOk);
    EXPECT_EQ(text.View(), "");

    // The peer's length is checked against what it sent.
    text = SuperKSLString("kept");
    EXPECT_EQ(text.Load(stream), kCfgErrLoadStream);
    EXPECT_EQ(text.View(), "kept");
    // The length word is given back as well: four bytes of length and the two characters are still
    // unread.
    EXPECT_EQ(ByteStreamRemaining(stream), 6u);
}

TEST(SuperKSLString, TakesWhatTheDriverWroteIntoItsBuffer)
{
    SuperKSLString text("ab");
    char* buffer = text.Reserve(512);
    std::strcpy(buffer, "a longer text");
    // The copy went through the raw pointer, so the object has not noticed the new text. Its
    // length must be measured again before View or Length is used.
    text.Remeasure();
    EXPECT_EQ(text.View(), "a longer text");
    EXPECT_EQ(text.Length(), 13u);
}

TEST(EnumItem, TravelsReversedAsOneNumber)
{
    VEXAjxEnumItem_struct item;
    item.value = 1;
    item.name[0] = 'A';
    OwnedByteStream stream;
    ASSERT_EQ(ByteStreamWrite(stream, item), kCfgOk);
    const auto bytes = Bytes(stream);
    ASSERT_EQ(bytes.size(), 520u);
    // The 512 name bytes are sent last to first, so name[0] arrives at index 511. Four zero bytes
    // and the value follow.
    EXPECT_EQ(bytes[511], 0x41);
    EXPECT_EQ(bytes[510], 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 512, bytes.end()), test::Hex("00000000 01000000"));
    // The reversal is done on the way out and must not disturb the caller's item.
    EXPECT_EQ(item.name[0], 'A');

    ByteStreamRewind(stream);
    VEXAjxEnumItem_struct back;
    ASSERT_EQ(ByteStreamRead(back, stream), kCfgOk);
    EXPECT_EQ(back.value, 1u);
    EXPECT_STREQ(back.name, "A");
}

TEST(EnumItem, ANameWithoutTerminatorIsCut)
{
    OwnedByteStream stream(test::Concat({test::Repeat('x', 512), test::Hex("00000000 07000000")}));
    VEXAjxEnumItem_struct item;
    ASSERT_EQ(ByteStreamRead(item, stream), kCfgOk);
    // All 512 characters are filled, so the last one is given up for the terminator and 511
    // remain.
    EXPECT_EQ(std::strlen(item.name), 511u);
    EXPECT_EQ(item.value, 7u);
}

TEST(ConfigStatus, CodesAreNegativeAndHaveTheirTexts)
{
    EXPECT_LT(kCfgErrSaveStream, 0);
    EXPECT_STREQ(FindConfigStatusText(0), "Spiffy!");
    EXPECT_STREQ(FindConfigStatusText(kCfgErrOutOfMemory), "Out of system memory.");
    // A code without an entry yields null, so callers have to test the result before printing it.
    EXPECT_EQ(FindConfigStatusText(static_cast<ConfigStatus>(0xBFFF8010)), nullptr);
    EXPECT_EQ(std::size(kConfigStatusTexts), 27u);
}

TEST(TypeConversion, MapsTheDriversTypes)
{
    EXPECT_EQ(ConvertDriverAttributeType(7), 7u);
    EXPECT_EQ(ConvertDriverAttributeType(1), 1u);
    // 100 is a valid type for components, but it is not one the driver reports, so it maps to 0
    // like any other unknown number.
    EXPECT_EQ(ConvertDriverAttributeType(100), 0u);
    EXPECT_EQ(ConvertDriverAttributeType(0), 0u);
    EXPECT_EQ(ConvertDriverAttributeType(-1), 0u);
}
