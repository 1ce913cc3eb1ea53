// Host images and driver buffers: an acquisition into the pixels of a host image, a finished buffer copied into a
// host image reshaped to fit, and a locked buffer handed out as the host image that wraps it. The host images are
// locked, reshaped and marked by the image-services module, looked up by name.
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/ImageServices.h"
#include "vexa/source/User/Interface/OverwriteModes.h"
#include "vexa/source/User/Interface/UnitValues.h"

#include "vexa/vexa.h"

#include "hosts/wirebench/RealTimeHost.h"

#include "platform/ksl/Thread.h"
#include "platform/util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using namespace vexa;

namespace {

using LockFunction = int32_t(void* const* images, const uint32_t* flags, uint32_t count);
using ReconstructFunction = int32_t(WB_GRImage* image, uint32_t type, uint32_t width, uint32_t height, int32_t border,
                                    uint32_t, uint32_t bits, void** pixel, uint32_t* rowPixels);
using Reconstruct2Function = int32_t(WB_GRImage* image, uint32_t type, uint32_t width, uint32_t height, int32_t border,
                                     uint32_t, uint32_t bits, uint32_t anywhere, void** pixel, uint32_t* rowPixels);
using MarkFunction = int32_t(WB_GRImage* image, uint32_t mark, void** pixel);

constexpr int32_t kKeepBorder = -1;
constexpr uint32_t kUnmark = 0;
/// The board type whose system-memory acquisitions are always 8 bits per component.
constexpr uint32_t kBoardType8320 = 0x8320;

/// The host's error record, packed: a status byte, the code (big-endian) and the handle of a source string.
class ErrorRecord
{
public:
    int32_t Code() const { return util::Load<int32_t>(m_bytes + kCodeOffset, util::ByteOrder::big); }
    void* Source() const
    {
        void* source = nullptr;
        std::memcpy(&source, m_bytes + kSourceOffset, sizeof source);
        return source;
    }
    void* get() { return m_bytes; }

private:
    static constexpr size_t kCodeOffset = 1;
    static constexpr size_t kSourceOffset = 5;
    uint8_t m_bytes[kSourceOffset + sizeof(void*)] = {};
};

/// A host image locked and reshaped for one copy; on every way out its pixels are unmarked and it is unlocked.
class PreparedImage
{
public:
    PreparedImage(VEXAAcqUnit& unit, WB_GRImage* hostImage, uint32_t width, uint32_t height, int32_t& status)
        : m_hostImage(hostImage), m_height(height)
    {
        const uint32_t imageType = ReadWhileClear(unit, kAttrImageType, status);
        const uint32_t bits = ReadWhileClear(unit, kAttrBitsPerComponent, status);
        m_bytesPerPixel = ReadWhileClear(unit, kAttrBytesPerPixel, status);
        if (Failed(status))
            return;
        if (width == 0 || height == 0) {
            SetError(status, kErrZeroImageSize);
            return;
        }
        auto* lock = reinterpret_cast<LockFunction*>(GetImageServicesFunction("LockImage"));
        auto* reconstruct =
            reinterpret_cast<ReconstructFunction*>(GetImageServicesFunction("Gen_ReconstructImageAndMarkAsExternal"));
        if (lock == nullptr || reconstruct == nullptr) {
            SetError(status, kErrRegistry);
            return;
        }
        if (MergeStatus(status, lock(&m_hostImage->image, &kWriteLock, 1)); Failed(status))
            return;
        m_locked = true;
        MergeStatus(status,
                    reconstruct(m_hostImage, imageType, width, height, kKeepBorder, 0, bits, &m_pixels, &m_rowPixels));
    }

    ~PreparedImage()
    {
        if (m_pixels != nullptr)
            if (auto* mark = reinterpret_cast<MarkFunction*>(GetImageServicesFunction("Gen_MarkExternalBuffer")))
                mark(m_hostImage, kUnmark, &m_pixels);
        if (m_locked)
            if (auto* unlock = reinterpret_cast<LockFunction*>(GetImageServicesFunction("UnlockImage")))
                unlock(&m_hostImage->image, &kWriteLock, 1);
    }
    PreparedImage(const PreparedImage&) = delete;
    PreparedImage& operator=(const PreparedImage&) = delete;

    void* pixels() const { return m_pixels; }
    uint32_t rowPixels() const { return m_rowPixels; }
    /// The bytes the reshaped image holds: its rows at its pitch.
    uint64_t bytes() const { return uint64_t{m_rowPixels} * m_bytesPerPixel * m_height; }

private:
    static constexpr uint32_t kWriteLock = 1;
    WB_GRImage* m_hostImage;
    uint32_t m_height;
    uint32_t m_bytesPerPixel = 0;
    bool m_locked = false;
    void* m_pixels = nullptr;
    uint32_t m_rowPixels = 0;
};

/// While a blocking host call runs, a host program stopped meanwhile has the session cleaned up.
class CleanupDuringCall
{
public:
    explicit CleanupDuringCall(uint32_t sessionId)
    {
        RTSetCleanupProc(WirebenchHelper::CleanupProc, sessionId, kWBCleanupDuringCall);
    }
    ~CleanupDuringCall() { RTSetCleanupProc(nullptr, 0, kWBCleanupDuringCall); }
    CleanupDuringCall(const CleanupDuringCall&) = delete;
    CleanupDuringCall& operator=(const CleanupDuringCall&) = delete;
};

/// The frame of the three exports that resolve their session themselves: no older driver is asked.
template <typename Work>
int32_t WithHostSession(uint32_t sessionId, Work&& work)
{
    CleanupDuringCall cleanup(sessionId);
    return WithUnit(sessionId, std::forward<Work>(work));
}

/// The session's image size and the time a buffer may take, read while the status is clear.
struct ImageGeometry
{
    uint32_t width;
    uint32_t height;
    uint32_t frameTimeout;

    static ImageGeometry Read(const VEXAAcqUnit& unit, int32_t& status)
    {
        const uint32_t width = ReadWhileClear(unit, kAttrRoiWidth, status);
        const uint32_t height = ReadWhileClear(unit, kAttrRoiHeight, status);
        return {width, height, ReadWhileClear(unit, kAttrFrameTimeout, status)};
    }
};

/// The kinds of the rectangle descriptor of imgCopyAcquiredBuffer_WB.
enum RectangleKind : uint32_t
{
    kRectangleOval = 1,
    kRectangleAnnulus = 2,
    kRectangleRotated = 3,
    kRectangleClipped = 4,
};

/// The area a rectangle descriptor (kind, left, top, right, bottom) picks of a width x height image.
QVVEXAShared::Rect AreaOfDescriptor(VexaHostHandle descriptor, uint32_t width, uint32_t height, int32_t& status)
{
    uint32_t words[5] = {};
    std::memcpy(words, *static_cast<void* const*>(descriptor), sizeof words);
    const uint32_t kind = words[0];
    if (kind == kRectangleOval || kind == kRectangleAnnulus || kind == kRectangleRotated) {
        SetError(status, kErrRegionOutOfRange);
        return {};
    }
    if (kind != kRectangleClipped)
        return QVVEXAShared::Rect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    const auto clamp = [](uint32_t word) { return static_cast<int32_t>(word) < 0 ? 0u : word; };
    const uint32_t left = clamp(words[1]);
    const uint32_t top = clamp(words[2]);
    const uint32_t right = std::min(words[3], width);
    const uint32_t bottom = std::min(words[4], height);
    // A rectangle that starts past its clipped end holds no pixel; it would wrap to the whole image.
    if (left > right || top > bottom) {
        SetError(status, kErrRegionOutOfRange);
        return {};
    }
    return QVVEXAShared::Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                              static_cast<int32_t>(std::min(right - left, width)),
                              static_cast<int32_t>(std::min(bottom - top, height)));
}

/// Reshapes a host image for an acquisition into its pixels, through the host-environment functions of a services
/// module that cannot reconstruct and mark an image itself. The pixel pointer is not learnt on this path.
void ReconstructThroughHost(WB_GRImage* hostImage, uint32_t imageType, uint32_t width, uint32_t height, uint32_t bits,
                            uint32_t& rowPixels, int32_t& status)
{
    using GetPixelPtr =
        void(WB_GRImage*, void**, uint32_t, uint32_t, uint32_t, int32_t*, uint32_t*, uint32_t*, uint32_t*, void*);
    using Reconstruct = void(WB_GRImage*, uint32_t, uint32_t, uint32_t, int32_t, uint32_t, void*);
    using BitDepth = void(WB_GRImage*, uint32_t, uint32_t*, void*);
    using DisposeString = void(void*);
    constexpr uint32_t kImageTypeI16 = 1;
    constexpr uint32_t kImageTypeRGBU64 = 6;
    constexpr uint32_t kSixteenBits = 16;
    constexpr uint32_t kPixelPointerMode = 2;

    auto* getPixelPtr = reinterpret_cast<GetPixelPtr*>(GetImageServicesFunction("WB_GetImagePixelPtr"));
    auto* reconstruct = reinterpret_cast<Reconstruct*>(GetImageServicesFunction("WB_ReconstructImage"));
    auto* bitDepth = reinterpret_cast<BitDepth*>(GetImageServicesFunction("WB_ImageBitDepth2"));
    auto* disposeString = reinterpret_cast<DisposeString*>(GetImageServicesFunction("WB_DisposeString"));
    if (getPixelPtr == nullptr || reconstruct == nullptr || bitDepth == nullptr || disposeString == nullptr)
        return SetError(status, kErrRegistry);

    ErrorRecord error;
    void* pixel = nullptr;
    int32_t border = 0;
    uint32_t unused[2] = {};
    getPixelPtr(hostImage, &pixel, 0, 0, kPixelPointerMode, &border, &rowPixels, &unused[0], &unused[1], error.get());
    if (error.Code() == 0)
        reconstruct(hostImage, imageType, width, height, border, 0, error.get());
    uint32_t depth = bits;
    if (error.Code() == 0 && (imageType == kImageTypeRGBU64 || (imageType == kImageTypeI16 && bits != kSixteenBits)))
        bitDepth(hostImage, 1, &depth, error.get());
    if (error.Code() == 0)
        getPixelPtr(hostImage, &pixel, 0, 0, kPixelPointerMode, &border, &rowPixels, &unused[0], &unused[1],
                    error.get());
    disposeString(error.Source());
    if (error.Code() != 0)
        SetError(status, error.Code());
}

} // namespace

extern "C" {

int32_t imgGrabAcquire_WB(uint32_t sessionId, uint32_t waitForNext, WB_GRImage* hostImage, uint32_t* copiedNumber)
{
    if (hostImage == nullptr || copiedNumber == nullptr)
        return kErrInvalidArgument;
    *copiedNumber = 0;
    return WithHostSession(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        // Pinned from before the check until the copy is over: a list that takes the image meanwhile would have its
        // memory moved by the reshape, and one that has it now is refused.
        const BufferHold pin = WirebenchHelper::PinHostImage(hostImage, status);
        if (Failed(status))
            return;
        const auto [width, height, timeout] = ImageGeometry::Read(unit, status);
        // The host's flag: non-zero takes the last buffer, 0 waits for the next.
        BufferNumber wanted = static_cast<uint32_t>(waitForNext != 0 ? kImgBufferLast : kImgBufferNext);
        if (!Failed(status))
            unit.WaitForBuffer(wanted, timeout, true, status);
        PreparedImage image(unit, hostImage, width, height, status);
        if (Failed(status))
            return;
        BufferNumber copied = 0;
        uint32_t index = 0;
        unit.CopyBufferArea(static_cast<uint32_t>(kImgBufferLast),
                            QVVEXAShared::Rect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)),
                            {image.pixels(), image.rowPixels(), pin, image.bytes()}, copied, index,
                            OverwriteMode::TakeOldest, status);
        *copiedNumber = copied;
    });
}

int32_t imgCopyAcquiredBuffer_WB(uint32_t sessionId, uint32_t bufferNumber, uint32_t overwriteMode,
                                 VexaHostHandle rectangle, WB_GRImage* hostImage, uint32_t* copiedNumber,
                                 uint32_t* copiedIndex)
{
    if (rectangle == nullptr || *static_cast<void**>(rectangle) == nullptr || hostImage == nullptr ||
        copiedNumber == nullptr || copiedIndex == nullptr)
        return kErrInvalidArgument;
    *copiedNumber = 0;
    *copiedIndex = 0;
    if (!IsOverwriteMode(overwriteMode))
        return kErrInvalidArgument;
    return WithHostSession(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        // As in imgGrabAcquire_WB.
        const BufferHold pin = WirebenchHelper::PinHostImage(hostImage, status);
        if (Failed(status))
            return;
        const auto [width, height, timeout] = ImageGeometry::Read(unit, status);
        if (Failed(status))
            return;
        const QVVEXAShared::Rect area = AreaOfDescriptor(rectangle, width, height, status);
        BufferNumber wanted = bufferNumber;
        if (!Failed(status))
            unit.WaitForBuffer(wanted, timeout, true, status);
        PreparedImage image(unit, hostImage, static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height),
                            status);
        if (Failed(status))
            return;
        const uint32_t copyNumber = bufferNumber == static_cast<uint32_t>(kImgBufferNext)
                                        ? static_cast<uint32_t>(kImgBufferLast)
                                        : bufferNumber;
        BufferNumber copied = 0;
        uint32_t index = 0;
        unit.CopyBufferArea(copyNumber, area, {image.pixels(), image.rowPixels(), pin, image.bytes()}, copied, index,
                            OverwriteMode::Enum{overwriteMode}, status);
        *copiedNumber = copied;
        *copiedIndex = index;
    });
}

int32_t imgExtractBuffer_WB(uint32_t sessionId, uint32_t bufferNumber, uint32_t overwriteMode, WB_GRImage* imageHandle,
                            uint32_t* actualBufferNumber, uint32_t* width, uint32_t* height)
{
    if (imageHandle == nullptr || actualBufferNumber == nullptr || width == nullptr || height == nullptr)
        return kErrInvalidArgument;
    *actualBufferNumber = 0;
    *width = 0;
    *height = 0;
    if (!IsOverwriteMode(overwriteMode))
        return kErrInvalidArgument;
    return WithHostSession(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        auto& helper = WirebenchHelper::Get();
        const uint32_t interfaceId = unit.GetInterfaceId();
        // Only an interface that the host opened has the flag through which the host's release gives the buffer
        // back: on any other nothing is locked, and the extract fails as the host's calls on it do.
        const bool extracted = helper.IsBufferExtracted(interfaceId, status);
        if (Failed(status))
            return;
        int32_t flagStatus = 0;
        if (extracted) {
            unit.ReleaseBuffer(status);
            helper.SetBufferExtracted(interfaceId, false, flagStatus);
        }
        if (Failed(status) || bufferNumber == static_cast<uint32_t>(kImgBufferNone))
            return;
        BufferNumber requested = bufferNumber;
        BufferNumber number = 0;
        uint32_t index = 0;
        unit.ExamineBuffer(requested, number, index, OverwriteMode::Enum{overwriteMode}, status);
        if (Failed(status))
            return;
        *actualBufferNumber = number;
        *width = unit.GetAttributeValue<uint32_t>(kAttrRoiWidth, status);
        // A unit without variable-height acquisition reads it as off.
        int32_t variableStatus = 0;
        const bool variableHeight =
            unit.GetAttributeValue<uint32_t>(kAttrControlFlagC4, variableStatus) != 0 && !Failed(variableStatus);
        *height = variableHeight ? unit.GetVHAHeight(index, status)
                                 : unit.GetAttributeValue<uint32_t>(kAttrRoiHeight, status);
        const uint32_t listId = helper.GetBufList(interfaceId);
        if (listId != 0) {
            const WirebenchHelper::ImageReference image = helper.GetImageForBuffer(listId, index, status);
            if (image)
                image->Export(imageHandle, status);
        }
        helper.SetBufferExtracted(interfaceId, true, flagStatus);
    });
}

int32_t imgConfigureBuffer_WB(uint32_t sessionId, uint32_t element, WB_GRImage* hostImage, uint32_t attributeOverride,
                              uint32_t valueA)
{
    constexpr uint32_t kNoOverride = 0xFFFFFFFF;
    return RunGuarded([&]() -> int32_t {
        uint32_t newStyle = 0;
        int32_t status = imgIsNewStyleInterface(sessionId, &newStyle);
        if (!Failed(status) && newStyle == 0 && attributeOverride == kNoOverride)
            status = imgGetAttribute(sessionId, kAttrChannel, &attributeOverride);
        if (Failed(status))
            return status;
        uint32_t toSystemMemory = 0;
        if (Failed(status = imgGetAttribute(sessionId, kAttrAcquireToSystemMemory, &toSystemMemory)))
            return status;
        void* pixel = nullptr;
        BufferHold claim;
        if (toSystemMemory != 0) {
            if (hostImage == nullptr)
                return kErrInvalidArgument;
            // Pinned before the reshape, so that no other list or call takes the image between the check and the
            // element's record; the pin goes on to the element's image.
            claim = WirebenchHelper::PinHostImage(hostImage, status);
            if (Failed(status))
                return status;
            uint32_t boardType = 0;
            uint32_t bits = 0;
            uint32_t width = 0;
            uint32_t height = 0;
            uint32_t imageType = 0;
            status = imgGetAttribute(sessionId, kAttrBoardType, &boardType);
            if (!Failed(status) && boardType == kBoardType8320)
                bits = 8;
            else if (!Failed(status))
                status = imgGetAttribute(sessionId, kAttrBitsPerComponent, &bits);
            if (!Failed(status))
                status = imgGetAttribute(sessionId, kAttrRoiWidth, &width);
            if (!Failed(status))
                status = imgGetAttribute(sessionId, kAttrRoiHeight, &height);
            if (!Failed(status))
                status = imgGetAttribute(sessionId, kAttrImageType, &imageType);
            if (Failed(status))
                return status;
            if (width == 0 || height == 0)
                return kErrZeroImageSize;

            const ScopedBoardReference board = VEXABoard::FindByPublicId(sessionId, false);
            if (!board)
                return kErrInvalidInterfaceOrSession;
            uint32_t rowPixels = 0;
            if (auto* reconstruct = reinterpret_cast<ReconstructFunction*>(
                    GetImageServicesFunction("Gen_ReconstructImageAndMarkAsExternal"))) {
                const bool anywhere = !board.board()->Is32BitPhysMemLimited();
                if (tKSLSysInfo::getPlatformPointerSizeInBytes() <= 4 || anywhere) {
                    status = reconstruct(hostImage, imageType, width, height, kKeepBorder, 0, bits, &pixel, &rowPixels);
                } else {
                    auto* reconstruct2 = reinterpret_cast<Reconstruct2Function*>(
                        GetImageServicesFunction("Gen_ReconstructImageAndMarkAsExternal2"));
                    status = reconstruct2 == nullptr ? int32_t{kErrRegistry}
                                                     : reconstruct2(hostImage, imageType, width, height, kKeepBorder, 0,
                                                                    bits, 1, &pixel, &rowPixels);
                }
            } else {
                ReconstructThroughHost(hostImage, imageType, width, height, bits, rowPixels, status);
            }
            if (!Failed(status))
                status = imgSetAttribute2(sessionId, kAttrRowPixels, rowPixels);
            if (Failed(status))
                return NormalizeStatus(status);
        }
        return WirebenchHelper::Get().ConfigureBuffer(sessionId, element, hostImage, attributeOverride, valueA,
                                                      reinterpret_cast<uintptr_t>(pixel), std::move(claim));
    });
}

} // extern "C"
