// Reading and writing attributes of boards and units through the exports, in every way a value can travel.
#include "tests/vexa/api/ExportFixture.h"

#include <cstring>
#include <string>

namespace apitest {
namespace {

using AttributeExports = ExportTest;

// One session id serves both reads: the serial number comes back as the fixture's kSerial and the
// row pixels as kWidth. A lookup that stopped at the board or at the unit alone would fail one of
// them.
TEST_F(AttributeExports, ABoardAttributeAnswersForASessionToo)
{
    OpenSession();
    uint32_t serial = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrSerialNumber, &serial), 0);
    EXPECT_EQ(serial, kSerial);
    uint32_t rowPixels = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrRowPixels, &rowPixels), 0);
    EXPECT_EQ(rowPixels, kWidth);
}

// The getter and both setters give the same code, so the refusal does not depend on the way the
// value travels.
TEST_F(AttributeExports, AnIdNeitherHasIsNotSupported)
{
    OpenSession();
    uint32_t value = 7;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrStcBrightness, &value), kErrAttributeNotSupported);
    EXPECT_EQ(imgSetAttribute(sessionId, kAttrStcBrightness, 1), kErrAttributeNotSupported);
    EXPECT_EQ(imgSetAttribute2(sessionId, kAttrStcBrightness, 1u), kErrAttributeNotSupported);
}

TEST_F(AttributeExports, EachValueTypeTravelsTheWayTheHeaderSays)
{
    OpenSession();
    // A word is the value itself.
    EXPECT_EQ(imgSetAttribute(sessionId, kAttrRowPixels, 700), 0);
    // The suffix matters: this export takes the value in the attribute's own type, which is an
    // unsigned 32-bit word here.
    EXPECT_EQ(imgSetAttribute2(sessionId, kAttrFrameTimeout, 1234u), 0);
    uint32_t word = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrRowPixels, &word), 0);
    EXPECT_EQ(word, 700u);
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrFrameTimeout, &word), 0);
    EXPECT_EQ(word, 1234u);

    // Any other type: its address for imgSetAttribute, the value in its own type for imgSetAttribute2.
    const double exposure = 12.5;
    // The integer argument carries the address of the double, so the variable has to stay alive
    // until the call returns.
    EXPECT_EQ(imgSetAttribute(sessionId, kDoubleAttribute, reinterpret_cast<uintptr_t>(&exposure)), 0);
    double real = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kDoubleAttribute, &real), 0);
    EXPECT_EQ(real, 12.5);
    EXPECT_EQ(imgSetAttribute2(sessionId, kDoubleAttribute, 0.25), 0);
    EXPECT_EQ(imgGetAttribute(sessionId, kDoubleAttribute, &real), 0);
    EXPECT_EQ(real, 0.25);

    // The initialiser runs left, width, top, height, and then the two edges. The edges go in as 0
    // and come back derived: right is 8 + 320 = 328 and bottom is 4 + 240 = 244.
    const VexaRect area = {8, 320, 4, 240, 0, 0};
    EXPECT_EQ(imgSetAttribute2(sessionId, kRectAttribute, area), 0);
    VexaRect back{};
    EXPECT_EQ(imgGetAttribute(sessionId, kRectAttribute, &back), 0);
    EXPECT_EQ(back.left, 8);
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.top, 4);
    EXPECT_EQ(back.height, 240);
    EXPECT_EQ(back.right, 328) << "the edges are computed again";
    EXPECT_EQ(back.bottom, 244);

    EXPECT_EQ(imgSetAttribute2(sessionId, kTextAttribute, "Someone"), 0);
    // As large as the 512 bytes that a text read may fill, the limit the next test pins down.
    char text[512] = {};
    EXPECT_EQ(imgGetAttribute(sessionId, kTextAttribute, text), 0);
    EXPECT_STREQ(text, "Someone");
    // For a text the two setters receive the same thing, a pointer to its characters; only the
    // cast to an integer differs.
    EXPECT_EQ(imgSetAttribute(sessionId, kTextAttribute, reinterpret_cast<uintptr_t>("Other")), 0);
    EXPECT_EQ(imgGetAttribute(sessionId, kTextAttribute, text), 0);
    EXPECT_STREQ(text, "Other");
}

TEST_F(AttributeExports, ALongTextFitsTheBufferCallersGive)
{
    OpenSession();
    // Far longer than the 512 bytes a read may fill, so the getter has to cut it.
    const std::string manufacturer(2000, 'M');
    EXPECT_EQ(imgSetAttribute2(sessionId, kTextAttribute, manufacturer.c_str()), 0);
    char buffer[600];
    // The pattern makes a write past the limit visible in the 88 bytes that follow it.
    std::memset(buffer, 0x55, sizeof(buffer));
    EXPECT_EQ(imgGetAttribute(sessionId, kTextAttribute, buffer), 0);
    // 511 characters and the terminator at index 511 make up the 512 bytes; index 512 is the first
    // that must keep its pattern.
    EXPECT_EQ(std::strlen(buffer), 511u);
    EXPECT_EQ(buffer[512], 0x55) << "nothing past the 512 bytes is written";
}

TEST_F(AttributeExports, NoUnitHasAUserLookupTable)
{
    OpenSession();
    const uint8_t table8[256] = {};
    const uint16_t table16[4096] = {};
    // With a real table the missing hardware support is the answer. A null table is refused before
    // that, and the last call, whose id is 0 as well, shows that the table is also checked before
    // the id.
    EXPECT_EQ(imgSessionSetUserLUT8bit(sessionId, 0, table8), kErrResourceUnavailable);
    EXPECT_EQ(imgSessionSetUserLUT16bit(sessionId, 0, table16), kErrResourceUnavailable);
    EXPECT_EQ(imgSessionSetUserLUT8bit(sessionId, 0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgSessionSetUserLUT16bit(0, 0, nullptr), kErrInvalidArgument);
}

TEST_F(AttributeExports, TheLostFramesListLeavesWhatWasNotFetched)
{
    OpenSession();
    // The 9s stand for whatever the caller had in the array. A successful call without lost frames
    // writes no entry, not even a 0, so old contents must not be taken for frame numbers.
    uint32_t list[4] = {9, 9, 9, 9};
    EXPECT_EQ(imgSessionGetLostFramesList(sessionId, list, 4), 0);
    for (uint32_t entry : list)
        EXPECT_EQ(entry, 9u) << "no frame was lost";
    EXPECT_EQ(imgSessionGetLostFramesList(sessionId, nullptr, 4), kErrInvalidArgument);
}

TEST_F(AttributeExports, APreparedPhysicalTransferSwitchesTheUnitToDirectBuffers)
{
    OpenSession();
    EXPECT_EQ(imgPreparePhysicalTransfer(sessionId, 0x10000000), 0);
    // Starts at 0, so the 1 read below can only come from the getter.
    uint32_t direct = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrDirectBuffers, &direct), 0);
    EXPECT_EQ(direct, 1u);
    // The setup and grab exports answer kErrInvalidInterfaceOrSession for the id 0; code that
    // compares results must not expect that here.
    EXPECT_EQ(imgPreparePhysicalTransfer(0, 0), kErrResourceUnavailable) << "an unknown id, in this export's words";
}

} // namespace
} // namespace apitest
