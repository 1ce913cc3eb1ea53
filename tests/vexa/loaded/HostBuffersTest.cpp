// Host images as the buffers of the host's list, handed back to the host by extraction and examination; pending
// waits cancelled or collected; and the host's smaller services: the attribute filter and the restore of scaling
// and region at the end of an acquisition.
#include "tests/vexa/loaded/Host.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace loaded {
namespace {

constexpr uint32_t kNoOverride = 0xFFFFFFFF;

class HostBuffers : public Host
{
protected:
    /// A list of the host's images, the last element looping back to the first.
    void MakeImageList()
    {
        ASSERT_EQ(driver.imgCreateBufList_WB(sessionId, kRingSize, &listId), 0);
        for (uint32_t i = 0; i < kRingSize; ++i) {
            images.push_back(std::make_unique<HostImage>("buffer " + std::to_string(i)));
            ASSERT_EQ(driver.imgConfigureBuffer_WB(sessionId, i, images[i]->cluster(), kNoOverride, 0), 0)
                << "element " << i;
            const uint32_t command = i + 1 == kRingSize ? kImgCommandLoop : kImgCommandNext;
            ASSERT_EQ(driver.imgSetBufferElement2(listId, i, kBufItemCommand, command), 0);
        }
    }

    /// The name and image that the host gets for one element.
    std::pair<std::string, void*> Exported(uint32_t element)
    {
        WB_GRImage out{};
        EXPECT_EQ(driver.imgGetImageFromBufList_WB(listId, element, &out), 0);
        std::pair<std::string, void*> result{wirebench::HandleText(static_cast<UHandle>(out.name)), out.image};
        DSDisposeHandle(static_cast<UHandle>(out.name));
        return result;
    }

    uint32_t listId = 0;
    std::vector<std::unique_ptr<HostImage>> images;
};

TEST_F(HostBuffers, TheHostsImagesServeAsTheListsBuffersAndComeBackWithTheirFrames)
{
    MakeImageList();
    uint32_t tracked = 0;
    EXPECT_EQ(driver.imgGetBufList_WB(interfaceId, &tracked), 0);
    EXPECT_EQ(tracked, listId);
    EXPECT_EQ(Exported(2), std::make_pair(std::string("buffer 2"), static_cast<void*>(images[2]->get())));

    HostImage spare("spare");
    EXPECT_EQ(driver.imgConfigureBuffer_WB(sessionId, 1, images[0]->cluster(), kNoOverride, 0), kErrImageAlreadyBuffer);
    EXPECT_EQ(driver.imgConfigureBuffer_WB(sessionId, kRingSize, spare.cluster(), kNoOverride, 0),
              kErrNoBufferAtPosition);
    EXPECT_EQ(Exported(1).first, "buffer 1");

    ASSERT_EQ(driver.imgSessionConfigure(sessionId, listId), 0);
    ASSERT_EQ(driver.imgSessionStartAcquisition(sessionId), 0);
    // A running acquisition keeps filling the images it has.
    EXPECT_EQ(driver.imgConfigureBuffer_WB(sessionId, 1, spare.cluster(), kNoOverride, 0), kErrAcquisitionInProgress);
    EXPECT_EQ(Exported(1).first, "buffer 1");

    EXPECT_EQ(driver.imgSessionReleaseBuffer_WB(sessionId), 0) << "nothing extracted, nothing released";
    WB_GRImage out{};
    uint32_t number = 0, width = 0, height = 0;
    ASSERT_EQ(driver.imgExtractBuffer_WB(sessionId, 3, kImgOverwriteGetNewest, &out, &number, &width, &height), 0);
    EXPECT_GE(number, 3u);
    EXPECT_EQ(width, kColumns);
    EXPECT_EQ(height, kLines);
    ASSERT_EQ(out.image, images[number % kRingSize]->get());
    EXPECT_EQ(wirebench::HandleText(static_cast<UHandle>(out.name)), "buffer " + std::to_string(number % kRingSize));
    EXPECT_EQ(FirstDifference(images[number % kRingSize]->Row(0), kColumns, 0, 0, kColumns, kLines, number), "");

    // The next extraction gives the first buffer back before it locks another.
    const uint32_t first = number;
    ASSERT_EQ(driver.imgExtractBuffer_WB(sessionId, first + 1, kImgOverwriteGetNewest, &out, &number, &width, &height),
              0);
    EXPECT_GT(number, first);
    EXPECT_EQ(
        driver.imgExtractBuffer_WB(sessionId, static_cast<uint32_t>(kImgBufferNone), 0, &out, &number, &width, &height),
        0);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(width, 0u);

    // An examination by occurrence hands out the image of its buffer and leaves the buffer locked until released.
    const uint32_t occurrence = wirebench::NewOccurrence();
    ASSERT_EQ(driver.imgSessionExamineBufferWithOccur(sessionId, first + 2, kImgOverwriteGetNewest, &occurrence), 0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
    uint32_t index = 0, notReady = 1;
    ASSERT_EQ(driver.imgGetOccurData(&occurrence, &number, &index, &out, &notReady), 0);
    EXPECT_EQ(index, number % kRingSize);
    EXPECT_EQ(out.image, images[index]->get());
    EXPECT_EQ(driver.imgSessionReleaseBuffer_WB(sessionId), 0);
    DSDisposeHandle(static_cast<UHandle>(out.name));
    wirebench::DisposeOccurrence(occurrence);

    ASSERT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
    // Closing the interface disposes of its list.
    EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
    EXPECT_EQ(driver.imgClose_WB(interfaceId, 1), 0);
    interfaceId = 0;
    EXPECT_EQ(driver.imgDisposeBufList(listId, 0), kErrBufferListNotFound);
}

TEST_F(HostBuffers, AGrabOrACopyIntoAnImageOfTheListIsRefusedAndLeavesItsPixelsInPlace)
{
    MakeImageList();
    ASSERT_EQ(driver.imgSessionConfigure(sessionId, listId), 0);
    ASSERT_EQ(driver.imgSessionStartAcquisition(sessionId), 0);
    // Reshaping the image would free the memory the acquisition goes on filling.
    const uint8_t* pixels = images[0]->image().pixels;
    UHandle rectangle = DSNewHandle(5 * sizeof(uint32_t));
    const uint32_t whole[5] = {0, 0, 0, 0, 0};
    std::memcpy(*rectangle, whole, sizeof whole);
    uint32_t number = 7, index = 7;
    EXPECT_EQ(driver.imgGrabAcquire_WB(sessionId, 0, images[0]->cluster(), &number), kErrImageAlreadyBuffer);
    EXPECT_EQ(number, 0u);
    number = 7;
    EXPECT_EQ(driver.imgCopyAcquiredBuffer_WB(sessionId, kLast, kImgOverwriteGetNewest, rectangle, images[0]->cluster(),
                                              &number, &index),
              kErrImageAlreadyBuffer);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(images[0]->image().pixels, pixels);
    EXPECT_EQ(images[0]->image().width, kColumns);
    DSDisposeHandle(rectangle);

    // An image outside the list is still filled.
    HostImage spare("spare");
    ASSERT_EQ(driver.imgGrabAcquire_WB(sessionId, 0, spare.cluster(), &number), 0);
    EXPECT_EQ(FirstDifference(spare.Row(0), spare.image().lineWidth, 0, 0, kColumns, kLines, number), "");
}
TEST_F(HostBuffers, AnOnboardAcquisitionLeavesTheHostImageAlone)
{
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrAcquireToSystemMemory, 0), 0);
    ASSERT_EQ(driver.imgCreateBufList_WB(sessionId, 1, &listId), 0);
    HostImage host;
    ASSERT_EQ(driver.imgConfigureBuffer_WB(sessionId, 0, host.cluster(), kNoOverride, 0), 0);
    uintptr_t address = 0;
    ASSERT_EQ(driver.imgGetBufferElement(listId, 0, kBufItemAddress, &address), 0);
    EXPECT_EQ(address, VEXA_ONBOARD_BUFFER_MARKER);
    EXPECT_EQ(host.image().width, 0u) << "not reshaped";
    WB_GRImage out{};
    EXPECT_EQ(driver.imgGetImageFromBufList_WB(listId, 0, &out), 0);
    EXPECT_EQ(out.image, nullptr) << "no host image is tracked for an onboard buffer";
}

TEST_F(HostBuffers, AnImageTheHostDisposedOfIsLetGoWithoutTouchingIt)
{
    MakeImageList();
    EXPECT_EQ(images[0]->image().external, 1u) << "an acquisition writes into it";
    GRImage_struct* gone = images[1]->get();
    ASSERT_EQ(grimage::DisposeImage(gone), grimage::kOk);
    // The record of the disposed image stands in with its saved header; nothing reads the freed image.
    EXPECT_EQ(driver.imgDisposeBufList_WB(sessionId), 0);
    EXPECT_EQ(images[0]->image().external, 0u) << "the live images are unmarked";
}

TEST_F(HostBuffers, ImagesWithAnotherBorderAreFound)
{
    ASSERT_EQ(driver.imgCreateBufList_WB(sessionId, 2, &listId), 0);
    HostImage first("first"), second("second");
    first.get()->border = 2;
    second.get()->border = 3;
    ASSERT_EQ(driver.imgConfigureBuffer_WB(sessionId, 0, first.cluster(), kNoOverride, 0), 0);
    EXPECT_EQ(driver.imgEnsureEqualBorders_WB(sessionId), 0);
    ASSERT_EQ(driver.imgConfigureBuffer_WB(sessionId, 1, second.cluster(), kNoOverride, 0), 0);
    EXPECT_EQ(driver.imgEnsureEqualBorders_WB(interfaceId), kErrUnequalImageBorders);
}

TEST_F(HostBuffers, AListCanBeForgotten)
{
    MakeImageList();
    EXPECT_EQ(driver.imgEnsureEqualBorders_WB(sessionId), 0);
    uint32_t tracked = 7;
    EXPECT_EQ(driver.imgGetBufList_WB(interfaceId, nullptr), kErrInvalidArgument);

    EXPECT_EQ(driver.imgDisposeBufList_WB(interfaceId), 0);
    EXPECT_EQ(driver.imgGetBufList_WB(interfaceId, &tracked), 0);
    EXPECT_EQ(tracked, 0u);
    EXPECT_EQ(driver.imgDisposeBufList(listId, 0), kErrBufferListNotFound);
    // With no list there is none to dispose of.
    EXPECT_EQ(driver.imgDisposeBufList_WB(interfaceId), kErrBufferListNotFound);
}

TEST_F(HostBuffers, CancellingEndsARepeatingWaitButNotOneThatKeepsItsResult)
{
    StartRing();
    const uint32_t repeating = wirebench::NewOccurrence();
    ASSERT_EQ(driver.imgSessionWaitSignalWithOccur2(sessionId, kImgSignalStatus, kImgFrameDone, kImgSignalRising,
                                                    kWaitMs, 0, 0, &repeating),
              0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(repeating, 2, kWaitMs)) << "it fires on every frame";

    uint32_t last = 0;
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &last), 0);
    const uint32_t kept = wirebench::NewOccurrence();
    ASSERT_EQ(driver.imgSessionWaitBufferWithOccur(sessionId, last + 3, kWaitMs, &kept), 0);

    const uint64_t before = wirebench::OccurrenceCount(repeating);
    ASSERT_EQ(driver.imgSessionCancelOccurrences(sessionId, 1), 0);
    const uint64_t atCancel = wirebench::OccurrenceCount(repeating);
    EXPECT_GE(atCancel, before + 1) << "cancelling fires it once";
    EXPECT_FALSE(wirebench::WaitOnOccurrence(repeating, atCancel, 300)) << "and it fires no more";

    ASSERT_TRUE(wirebench::WaitOnOccurrence(kept, 0, kWaitMs));
    uint32_t word1 = 0, word2 = 0, notReady = 1;
    EXPECT_EQ(driver.imgGetOccurData(&kept, &word1, &word2, nullptr, &notReady), 0);
    EXPECT_EQ(notReady, 0u);
    EXPECT_EQ(driver.imgGetOccurData(&kept, &word1, nullptr, nullptr, &notReady), kErrInvalidArgument);
    wirebench::DisposeOccurrence(repeating);
    wirebench::DisposeOccurrence(kept);
}

// The host's release gives an extracted buffer back through a flag that only an interface opened for the host has.
// On a plain one the host's extract and examination lock nothing and fail as the host's other calls on it do, so the
// grab's ring goes on, and a later extract does not wait for a buffer that a locked one keeps from coming.
TEST_F(SessionTest, TheHostsExtractLocksNothingOnAPlainInterfaceAndSaysSo)
{
    HostDriver host;
    ASSERT_EQ(host.imgGrabSetup(sessionId, 1), 0);
    ASSERT_EQ(driver.imgSessionWaitBuffer(sessionId, 0, kWaitMs), 0);
    WB_GRImage out{};
    uint32_t number = 7, width = 7, height = 7;
    ASSERT_EQ(host.imgExtractBuffer_WB(sessionId, 0, kImgOverwriteGetOldest, &out, &number, &width, &height),
              kErrInvalidInterfaceOrSession);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(out.image, nullptr);
    EXPECT_EQ(
        host.imgExtractBuffer_WB(sessionId, static_cast<uint32_t>(kImgBufferNone), 0, &out, &number, &width, &height),
        kErrInvalidInterfaceOrSession);
    EXPECT_EQ(host.imgSessionReleaseBuffer_WB(sessionId), kErrInvalidInterfaceOrSession);
    const uint32_t occurrence = wirebench::NewOccurrence();
    ASSERT_EQ(host.imgSessionExamineBufferWithOccur(sessionId, 0, kImgOverwriteGetOldest, &occurrence), 0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
    uint32_t index = 0, notReady = 1;
    EXPECT_EQ(host.imgGetOccurData(&occurrence, &number, &index, &out, &notReady), kErrInvalidInterfaceOrSession);
    wirebench::DisposeOccurrence(occurrence);

    // Nothing holds the ring: buffers come past the first ones, and the next extract is answered at once.
    uint32_t last = 0;
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &last), 0);
    EXPECT_EQ(driver.imgSessionWaitBuffer(sessionId, last + 4, kWaitMs), 0);
    EXPECT_EQ(host.imgExtractBuffer_WB(sessionId, static_cast<uint32_t>(kImgBufferNext), kImgOverwriteGetNewest, &out,
                                       &number, &width, &height),
              kErrInvalidInterfaceOrSession);
}

TEST(HostCleanup, AStoppedProgramLosesTheResultsItDidNotCollect)
{
    HostDriver driver;
    ASSERT_TRUE(driver.Loaded());
    constexpr uint32_t kProgram = 8;
    const uint32_t occurrence = wirebench::NewOccurrence();
    {
        wirebench::ClientScope program(kProgram);
        uint32_t interfaceId = 0, sessionId = 0;
        ASSERT_EQ(driver.imgInterfaceOpen_WB("boardIndex:0", &interfaceId), 0);
        ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
        void* ring[kRingSize] = {};
        ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0);
        ASSERT_EQ(driver.imgSessionWaitBufferWithOccur(interfaceId, 1, kWaitMs, &occurrence), 0);
        ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
    }
    EXPECT_EQ(wirebench::StopClient(kProgram), 1u);
    uint32_t word1 = 0, word2 = 0, notReady = 0;
    EXPECT_EQ(driver.imgGetOccurData(&occurrence, &word1, &word2, nullptr, &notReady), kErrOccurrenceNotFired);
    EXPECT_EQ(notReady, 1u);
    wirebench::DisposeOccurrence(occurrence);
}

TEST_F(Host, TheAttributeFilterIsSwitchedAndListsNothingForAnotherTarget)
{
    uint32_t value = 0;
    EXPECT_EQ(driver.qvvexauConfigureFilter_WB(1, &value), 0);
    uint32_t enabled = 7;
    VexaHostHandle ids = nullptr;
    EXPECT_EQ(driver.qvvexauGetFilteredIDs_WB(&enabled, &ids, nullptr), 0);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(ids, nullptr);

    value = 0xFFFFFFFF;
    EXPECT_EQ(driver.qvvexauConfigureFilter_WB(1, &value), 0);
    value = 7;
    EXPECT_EQ(driver.qvvexauConfigureFilter_WB(0, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(driver.qvvexauConfigureFilter_WB(1, nullptr), kErrInvalidArgument);
    EXPECT_EQ(driver.qvvexauGetFilteredIDs_WB(nullptr, &ids, nullptr), kErrInvalidArgument);

    ASSERT_EQ(driver.qvvexauGetFilteredIDs_WB(&enabled, &ids, nullptr), 0);
    EXPECT_EQ(enabled, 1u);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(DSGetHandleSize(static_cast<UHandle>(ids)), sizeof(uint32_t));
    EXPECT_EQ(**static_cast<uint32_t**>(ids), 0u) << "no ids for a target that is not the camera head";
    DSDisposeHandle(static_cast<UHandle>(ids));
}

TEST_F(Host, TheCameraHeadTargetGetsItsIdsInAscendingOrder)
{
    test::WriteRootFile("platform.ini", "[wirebench]\ntarget_class = QV.RT.Sightbox\n");
    uint32_t enabled = 0;
    VexaHostHandle ids = wirebench::NewStringHandle("old");
    ASSERT_EQ(driver.qvvexauGetFilteredIDs_WB(&enabled, &ids, nullptr), 0);
    EXPECT_EQ(enabled, 1u);
    const auto* words = *static_cast<uint32_t**>(ids);
    ASSERT_GT(words[0], 0u);
    EXPECT_EQ(DSGetHandleSize(static_cast<UHandle>(ids)), sizeof(uint32_t) * (1 + words[0]));
    for (uint32_t i = 1; i < words[0]; ++i)
        EXPECT_LT(words[i], words[i + 1]);
    DSDisposeHandle(static_cast<UHandle>(ids));

    // Only the whole name is that target's.
    test::WriteRootFile("platform.ini", "[wirebench]\ntarget_class = QV.RT\n");
    ids = nullptr;
    ASSERT_EQ(driver.qvvexauGetFilteredIDs_WB(&enabled, &ids, nullptr), 0);
    EXPECT_EQ(**static_cast<uint32_t**>(ids), 0u);
    DSDisposeHandle(static_cast<UHandle>(ids));
}

TEST_F(Host, TheRegionIsPutBackWhenTheAcquisitionEnds)
{
    uint32_t channel = 0, horizontal = 0, vertical = 0;
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrChannel, &channel), 0);
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrHorizontalScaling, &horizontal), 0);
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrVerticalScaling, &vertical), 0);
    ASSERT_EQ(driver.imgPopScalingAndROIOnFinished_WB(sessionId, channel, horizontal, vertical, 100, 8, 4, 320), 0);
    void* image = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &image), 0);
    // The completion runs on the driver's worker; the region is read until both of its sizes are back.
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(test::Eventually([&] {
        return driver.imgGetAttribute(sessionId, kAttrRoiWidth, &width) == 0 &&
               driver.imgGetAttribute(sessionId, kAttrRoiHeight, &height) == 0 && width == 320 && height == 100;
    })) << width
        << " x " << height;
}

TEST_F(Host, ABoardWithoutATextConfigurationLeavesTheHostsStringAlone)
{
    EXPECT_EQ(driver.imgStoreCameraConfigToString_WB(sessionId, nullptr), kErrInvalidArgument);
    // The model board keeps new-style camera files, which have no text form.
    char* text = nullptr;
    EXPECT_EQ(driver.imgStoreCameraConfigToString(sessionId, &text), kErrNotSupported);
    VexaHostHandle handle = wirebench::NewStringHandle("old");
    EXPECT_EQ(driver.imgStoreCameraConfigToString_WB(sessionId, &handle), kErrNotSupported);
    EXPECT_EQ(wirebench::HandleText(static_cast<UHandle>(handle)), "old") << "a failed store keeps the handle";
    EXPECT_EQ(DSDisposeHandle(static_cast<UHandle>(handle)), kWBNoError);
}

} // namespace
} // namespace loaded
