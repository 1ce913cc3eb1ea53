// Buffers and buffer lists through the exports: allocation, the items of elements and lists, and their refusals.
#include "tests/vexa/api/ExportFixture.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace apitest {
namespace {

using BufferExports = ExportTest;

TEST_F(BufferExports, BuffersWithoutASessionAndOnboardMarkers)
{
    void* buffer = nullptr;
    // An id of 0 is accepted here: the buffer then belongs to no session, and the caller frees it
    // with imgDisposeBuffer.
    ASSERT_EQ(imgCreateBuffer(0, kImgHostMemory, 4096, &buffer), 0);
    ASSERT_NE(buffer, nullptr);
    // Touches the last byte, to show that the whole requested size can be written.
    static_cast<uint8_t*>(buffer)[4095] = 1;
    EXPECT_EQ(imgDisposeBuffer(buffer), 0);
    // The address is looked up among those handed out, so a second disposal is reported instead of
    // freeing the memory twice.
    EXPECT_EQ(imgDisposeBuffer(buffer), kErrUnknownBufferAddress) << "freed already";

    // A non-null start value shows that the failing call itself sets the pointer to null.
    buffer = reinterpret_cast<void*>(1);
    EXPECT_EQ(imgCreateBuffer(0, kImgHostMemory, 0, &buffer), kErrBufferTooSmall);
    EXPECT_EQ(buffer, nullptr);
    // For onboard memory the result is a fixed marker, not an address. It must not be
    // dereferenced, yet it can be disposed of like a buffer.
    EXPECT_EQ(imgCreateBuffer(0, kImgOnboardMemory, 100, &buffer), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer), VEXA_ONBOARD_BUFFER_MARKER);
    EXPECT_EQ(imgDisposeBuffer(buffer), 0);

    // Null is accepted without an error, as free does, while an address that the driver never
    // handed out, such as that of a local variable, is refused.
    EXPECT_EQ(imgDisposeBuffer(nullptr), 0);
    int local = 0;
    EXPECT_EQ(imgDisposeBuffer(&local), kErrUnknownBufferAddress);
    EXPECT_EQ(imgCreateBuffer(0, kImgHostMemory, 4096, nullptr), kErrInvalidArgument);
}

TEST_F(BufferExports, ANewListAnswersItsDefaults)
{
    uint32_t list = 0;
    ASSERT_EQ(imgCreateBufList(3, &list), 0);
    ASSERT_NE(list, 0u);
    for (uint32_t element = 0; element < 3; ++element) {
        // Set anew for each element, so that a getter that wrote nothing would leave 99 and fail
        // the first check.
        uintptr_t value = 99;
        EXPECT_EQ(imgGetBufferElement(list, element, kBufItemCommand, &value), 0);
        EXPECT_EQ(value, uintptr_t{kImgCommandNone});
        EXPECT_EQ(imgGetBufferElement(list, element, kBufItemAddress, &value), 0);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(imgGetBufferElement(list, element, kBufItemKey4, &value), 0);
        EXPECT_EQ(value, 0u) << "the recorded value, before any validation";
    }
    uintptr_t count = 0;
    // The count belongs to the list as a whole; the element index is only there because the call
    // needs one.
    EXPECT_EQ(imgGetBufferElement(list, 0, kBufItemElementCount, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(imgDisposeBufList(list, 1), 0);
    // The first disposal took the number out of use, so the same number now finds no list.
    EXPECT_EQ(imgDisposeBufList(list, 1), kErrBufferListNotFound);
}

TEST_F(BufferExports, ItemsAreWrittenInTheirOwnWidth)
{
    uint32_t list = 0;
    ASSERT_EQ(imgCreateBufList(2, &list), 0);
    // Serves only for its addresses, which are stored and read back; the test never reads or
    // writes its bytes.
    uint8_t image[64];
    EXPECT_EQ(imgSetBufferElement2(list, 1, kBufItemAddress, static_cast<void*>(image)), 0);
    EXPECT_EQ(imgSetBufferElement(list, 1, kBufItemFreeAddress, static_cast<void*>(image + 8)), 0);
    EXPECT_EQ(imgSetBufferElement2(list, 1, kBufItemCommand, uint32_t{kImgCommandLoop}), 0);
    EXPECT_EQ(imgSetBufferElement2(list, 1, kBufItemKey4, 5u), 0);
    // The flag is reduced to 0 or 1: the 7 written here reads back as 1 further down.
    EXPECT_EQ(imgSetBufferElement2(list, 1, kBufItemReleaseFlag, 7u), 0);
    // The index 0x1000 lies far outside the two elements and still succeeds, because this item
    // belongs to the list and not to an element.
    EXPECT_EQ(imgSetBufferElement2(list, 0x1000, kBufItemListBufferSize, 64u), 0) << "the index is not used";

    // The result slot has the width of a pointer for every item, so that addresses and 32-bit
    // words can share one getter.
    uintptr_t value = 0;
    EXPECT_EQ(imgGetBufferElement(list, 1, kBufItemAddress, &value), 0);
    EXPECT_EQ(value, reinterpret_cast<uintptr_t>(image));
    EXPECT_EQ(imgGetBufferElement(list, 1, kBufItemFreeAddress, &value), 0);
    EXPECT_EQ(value, reinterpret_cast<uintptr_t>(image + 8));
    EXPECT_EQ(imgGetBufferElement(list, 1, kBufItemCommand, &value), 0);
    EXPECT_EQ(value, uintptr_t{kImgCommandLoop});
    EXPECT_EQ(imgGetBufferElement(list, 1, kBufItemKey4, &value), 0);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(imgGetBufferElement(list, 1, kBufItemReleaseFlag, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(imgGetBufferElement(list, 0x2000, kBufItemListBufferSize, &value), 0);
    EXPECT_EQ(value, 64u);

    // The override is removed again with 0xFFFFFFFF; the element count cannot be written.
    EXPECT_EQ(imgSetBufferElement2(list, 1, kBufItemKey4, 0xFFFFFFFFu), 0);
    EXPECT_EQ(imgGetBufferElement(list, 1, kBufItemKey4, &value), 0);
    EXPECT_EQ(value, 0u);
    // The write reports success and changes nothing: the count stays 2 instead of becoming 10. A
    // result of 0 is therefore no proof that this item was taken over.
    EXPECT_EQ(imgSetBufferElement2(list, 0, kBufItemElementCount, 10u), 0);
    EXPECT_EQ(imgGetBufferElement(list, 0, kBufItemElementCount, &value), 0);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(imgDisposeBufList(list, 0), 0);
}

TEST_F(BufferExports, BadItemsIndexesAndListsAreRefused)
{
    uint32_t list = 0;
    ASSERT_EQ(imgCreateBufList(2, &list), 0);
    // Any value but 0 will do; it tells a result that was set to 0 from one that was left alone.
    uintptr_t value = 77;
    // A list of two has the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(imgGetBufferElement(list, 2, kBufItemCommand, &value), kErrNoBufferAtPosition);
    EXPECT_EQ(value, 0u) << "an index past the end reads 0";
    EXPECT_EQ(imgSetBufferElement2(list, 2, kBufItemCommand, 1u), kErrNoBufferAtPosition);
    EXPECT_EQ(imgGetBufferElement(list, 0, 0x3FF60999, &value), kErrUnknownBufferItem);
    EXPECT_EQ(imgSetBufferElement2(list, 0, 0x3FF60999, 1u), kErrUnknownBufferItem);
    // This item is refused for two different reasons: writing it is never allowed, and reading it
    // needs a session that uses the list.
    EXPECT_EQ(imgSetBufferElement2(list, 0, kBufItemActualImageHeight, 1u), kErrAttributeNotWritable);
    EXPECT_EQ(imgGetBufferElement(list, 0, kBufItemActualImageHeight, &value), kErrBufferOverwritten)
        << "no session uses the list";
    EXPECT_EQ(imgGetBufferElement(list, 0, kBufItemCommand, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgCreateBufList(2, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgMemLock(list), 0);
    EXPECT_EQ(imgMemUnlock(list), 0);
    // From here on the number is stale, and the calls below use it on purpose.
    EXPECT_EQ(imgDisposeBufList(list, 0), 0);

    value = 77;
    // With no list at all the result keeps its 77, unlike the index past the end above, which set
    // it to 0.
    EXPECT_EQ(imgGetBufferElement(list, 0, kBufItemCommand, &value), kErrBufferListNotFound);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(imgSetBufferElement2(list, 0, kBufItemCommand, 1u), kErrBufferListNotFound);
    EXPECT_EQ(imgMemLock(list), kErrBufferListNotFound);
    EXPECT_EQ(imgMemUnlock(list), kErrBufferListNotFound);
    // Both the session id 0 and the list are invalid, so the code returned shows which of them is
    // examined first.
    EXPECT_EQ(qvvexauSessionConfigure(0, list, 1), kErrBufferListNotFound) << "the list is looked up first";
}

TEST_F(BufferExports, ClearingFillsTheImageRowsOfAnElementThatHasABuffer)
{
    OpenSession();
    uint32_t list = 0;
    ASSERT_EQ(imgCreateBufList(1, &list), 0);
    // Clearing works on an element of the session's current list, so the list has to be attached
    // before any clear can find a buffer.
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrCurrentBufList, list), 0);
    EXPECT_EQ(imgSessionClearBuffer(sessionId, 0, 0x1FF), kErrInvalidArgument) << "a new element has no buffer";

    // Three rows of four pixels, six pixels apart.
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrRoiWidth, 4), 0);
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrRoiHeight, 3), 0);
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrRowPixels, 6), 0);
    // Three rows of six bytes take 18; the last two bytes lie beyond the image and must stay as
    // they are.
    uint8_t buffer[20];
    std::fill(std::begin(buffer), std::end(buffer), 0x11);
    ASSERT_EQ(imgSetBufferElement2(list, 0, kBufItemAddress, static_cast<void*>(buffer)), 0);
    // Only the low byte of the value is used: 0x1FF fills the pixels with 0xFF.
    EXPECT_EQ(imgSessionClearBuffer(sessionId, 0, 0x1FF), 0);
    // Bytes 0 to 3, 6 to 9 and 12 to 15 are pixels. The two bytes after each row are its gap, so
    // 4, 5, 10, 11, 16 and 17 keep 0x11, as do 18 and 19 behind the last row.
    for (size_t i = 0; i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], i < 18 && i % 6 < 4 ? 0xFF : 0x11) << i;
    EXPECT_EQ(imgSessionClearBuffer(0, 0, 0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgDisposeBufList(list, 0), 0);
}

// Every call uses the id 0, which is invalid too. The code that comes back therefore tells which
// check ran first, and a missing array or buffer pointer wins over the id.
TEST_F(BufferExports, TheSetUpExportsRefuseMissingArraysBeforeTheId)
{
    void* ring[2] = {};
    const uint32_t values[2] = {};
    EXPECT_EQ(imgRingSetup(0, 2, nullptr, 0, 0), kErrInvalidArgument);
    EXPECT_EQ(imgSequenceSetup(0, 2, nullptr, values, 0, 0), kErrInvalidArgument);
    EXPECT_EQ(imgSequenceSetup(0, 2, ring, nullptr, 0, 0), kErrInvalidArgument) << "no element values";
    // With the array present the id is the only thing left to refuse.
    EXPECT_EQ(imgRingSetup(0, 2, ring, 0, 0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSnap(0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgSnapArea(0, nullptr, 0, 0, 8, 8, 0), kErrInvalidArgument);
    EXPECT_EQ(imgGrab(0, nullptr, 0), kErrInvalidArgument);
    EXPECT_EQ(imgGrabArea(0, nullptr, 0, 0, 0, 8, 8, 0), kErrInvalidArgument);
    // The pointer variable may hold null; what the snap and grab exports refuse is a missing
    // address of that variable.
    void* buffer = nullptr;
    EXPECT_EQ(imgSnap(0, &buffer), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgGrabSetup(0, 0), kErrInvalidInterfaceOrSession);
    // A setup that was refused has put no buffer into the caller's array.
    EXPECT_EQ(ring[0], nullptr);
}

TEST_F(BufferExports, ASessionBufferThatWouldPassFourGigabytesIsRefused)
{
    OpenSession();
    // The size of (height + offset) rows would wrap at 32 bits to almost nothing.
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrRoiHeight, 0xFFFFFFFF), 0);
    void* buffer = nullptr;
    // The null pointer asks the export for a buffer of its own, so the size has to be worked out
    // before anything is allocated.
    EXPECT_EQ(imgGrab(sessionId, &buffer, 0), kErrOutOfMemory);
    EXPECT_EQ(buffer, nullptr);
    // The snap meets the size at another place than the grab, hence the different code; in both
    // cases the pointer stays null.
    EXPECT_EQ(imgSnap(sessionId, &buffer), kErrBufferTooSmall) << "the unit's own buffer size does not fit 32 bits";
    EXPECT_EQ(buffer, nullptr);
    // The area form takes its height from the arguments, so it has to refuse the size without help
    // from the region attribute.
    EXPECT_EQ(imgGrabArea(sessionId, &buffer, 0, 0, 0, 0xFFFFFFFF, 16, 0), kErrOutOfMemory);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(BufferExports, ASnappedAreaLeavesTheRegionAsItWas)
{
    OpenSession();
    // Differs from the 16 passed to the snap below, so a row width that was changed and not put
    // back would show.
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrRowPixelsOverride, 700), 0);
    // Room for ten rows of sixteen bytes, the size of the area asked for.
    std::vector<uint8_t> area(16 * 10);
    void* buffer = area.data();
    // The snap itself fails on this board's stand-ins; the region comes back all the same.
    EXPECT_LT(imgSnapArea(sessionId, &buffer, 2, 8, 10, 16, 16), 0);
    // The values from before the call: the full image at 0, 0 and the override set above. The
    // arguments 2, 8, 10 and 16 must have left no trace in any of them.
    const std::pair<uint32_t, uint32_t> expected[] = {{kAttrRoiLeft, 0},
                                                      {kAttrRoiTop, 0},
                                                      {kAttrRoiWidth, kWidth},
                                                      {kAttrRoiHeight, kHeight},
                                                      {kAttrRowPixelsOverride, 700}};
    for (const auto& [id, value] : expected) {
        uint32_t now = 0;
        EXPECT_EQ(imgGetAttribute(sessionId, id, &now), 0);
        // The failing attribute is printed by its id in hexadecimal.
        EXPECT_EQ(now, value) << std::hex << id;
    }
}

// The id is 0 in all three calls, so the missing result pointers are seen to be checked before it;
// only the call with both pointers gets as far as the id.
TEST_F(BufferExports, AnOnboardBufferNeedsBothResultWords)
{
    uint32_t number = 0;
    uint32_t info = 0;
    EXPECT_EQ(qvvexauSessionGetOnboardBuffer(0, 0, nullptr, &info), kErrInvalidArgument);
    EXPECT_EQ(qvvexauSessionGetOnboardBuffer(0, 0, &number, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauSessionGetOnboardBuffer(0, 0, &number, &info), kErrInvalidInterfaceOrSession);
}

} // namespace
} // namespace apitest
