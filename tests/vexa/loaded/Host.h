// The loaded driver's host variants with the host's own images, handles and occurrences: the exports a host test
// uses, a named host image, and an interface opened for the host with one session on it.
#pragma once

#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include "hosts/image/ImageLibrary.h"
#include "hosts/wirebench/RealTimeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace loaded {

#define HOST_EXPORT(name) decltype(&::name) name = loaded::Bind<decltype(::name)>(#name)

struct HostDriver : Driver
{
    HOST_EXPORT(imgInterfaceOpen_WB);
    HOST_EXPORT(imgClose_WB);
    HOST_EXPORT(imgGrabAcquire_WB);
    HOST_EXPORT(imgCopyAcquiredBuffer_WB);
    HOST_EXPORT(imgSessionCopyAreaWithOccur);
    HOST_EXPORT(imgSessionCopyAreaWithOccur2);
    HOST_EXPORT(imgSessionWaitSignalWithOccur);
    HOST_EXPORT(imgGetOccurData);
    HOST_EXPORT(imgPulseStart_WB);
    HOST_EXPORT(imgPulseStop);
    HOST_EXPORT(imgPulseRate);
    HOST_EXPORT(imgInterfaceFromSession);
    HOST_EXPORT(imgCreateBufList_WB);
    HOST_EXPORT(imgGetBufList_WB);
    HOST_EXPORT(imgDisposeBufList_WB);
    HOST_EXPORT(imgConfigureBuffer_WB);
    HOST_EXPORT(imgGetImageFromBufList_WB);
    HOST_EXPORT(imgExtractBuffer_WB);
    HOST_EXPORT(imgSessionReleaseBuffer_WB);
    HOST_EXPORT(imgEnsureEqualBorders_WB);
    HOST_EXPORT(imgSessionExamineBufferWithOccur);
    HOST_EXPORT(imgSessionWaitBufferWithOccur);
    HOST_EXPORT(imgSessionWaitSignalWithOccur2);
    HOST_EXPORT(imgSessionCancelOccurrences);
    HOST_EXPORT(imgStoreCameraConfigToString_WB);
    HOST_EXPORT(imgPopScalingAndROIOnFinished_WB);
    HOST_EXPORT(qvvexauConfigureFilter_WB);
    HOST_EXPORT(qvvexauGetFilteredIDs_WB);
    HOST_EXPORT(imgStoreCameraConfigToString);
    HOST_EXPORT(imgDisposeBuffer);
    HOST_EXPORT(imgSessionCopyAreaWbHelper);
    HOST_EXPORT(imgGetBufferElement);
    HOST_EXPORT(qvvexauAutoExposureNonSamsung);
    HOST_EXPORT(qvvexauLoadLightingLimits);
    HOST_EXPORT(imgGrabSetup);
};

#undef HOST_EXPORT

inline constexpr uint32_t kRingSize = 4;
inline constexpr uint32_t kLast = static_cast<uint32_t>(kImgBufferLast);
inline constexpr uint32_t kWaitMs = 10000;

/// A host image of the library with a name, disposed with the test.
class HostImage
{
public:
    explicit HostImage(const std::string& name = "frame")
    {
        EXPECT_EQ(grimage::NewImage(&m_image, 0, 0, 0, 0), grimage::kOk);
        m_cluster = {wirebench::NewStringHandle(name), m_image};
    }
    ~HostImage()
    {
        DSDisposeHandle(static_cast<UHandle>(m_cluster.name));
        grimage::DisposeImage(m_image);
    }
    WB_GRImage* cluster() { return &m_cluster; }
    const GRImage_struct& image() const { return *m_image; }
    GRImage_struct* get() const { return m_image; }
    const uint8_t* Row(uint32_t y) const { return m_image->pixels + y * m_image->lineWidth; }

private:
    GRImage_struct* m_image = nullptr;
    WB_GRImage m_cluster{};
};

class Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Loaded());
        ASSERT_EQ(driver.imgInterfaceOpen_WB("boardIndex:0", &interfaceId), 0);
        ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
    }
    void TearDown() override
    {
        if (interfaceId == 0)
            return;
        driver.imgSessionStopAcquisition(sessionId);
        EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
        EXPECT_EQ(driver.imgClose_WB(interfaceId, 1), 0);
    }
    void StartRing() { ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0); }

    HostDriver driver;
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
    void* ring[kRingSize] = {};
};

} // namespace loaded
