#include "hosts/image/ImageServices.h"

#include "platform/util/Export.h"

using namespace grimage;

namespace {

Status Reconstruct(HostImage* host, uint32_t type, uint32_t width, uint32_t height, uint32_t bits, void** pixel,
                   uint32_t* rowPixels)
{
    if (host == nullptr || pixel == nullptr || rowPixels == nullptr)
        return kErrNullPointer;
    if (const Status status = ResizeAndCastImage(host->image, width, height, type); status != kOk)
        return status;
    if (bits != 0)
        SetBitDepth(host->image, bits);
    if (const Status status = GetImagePixel(host->image, 0, 0, pixel); status != kOk)
        return status;
    host->image->external = 1;
    *rowPixels = host->image->lineWidth;
    return kOk;
}

} // namespace

extern "C" {

QV_EXPORT int32_t LockImage(GRImage_struct* const* images, const uint32_t* flags, uint32_t count)
{
    return grimage::LockImage(images, flags, count);
}

QV_EXPORT int32_t UnlockImage(GRImage_struct* const* images, const uint32_t* flags, uint32_t count)
{
    return grimage::UnlockImage(images, flags, count);
}

// The border is the library's own (none); the driver passes -1 for "keep it".
QV_EXPORT int32_t Gen_ReconstructImageAndMarkAsExternal(HostImage* image, uint32_t type, uint32_t width,
                                                        uint32_t height, int32_t, uint32_t, uint32_t bits, void** pixel,
                                                        uint32_t* rowPixels)
{
    return Reconstruct(image, type, width, height, bits, pixel, rowPixels);
}

// Every image's memory may lie anywhere here, so the placement flag changes nothing.
QV_EXPORT int32_t Gen_ReconstructImageAndMarkAsExternal2(HostImage* image, uint32_t type, uint32_t width,
                                                         uint32_t height, int32_t, uint32_t, uint32_t bits, uint32_t,
                                                         void** pixel, uint32_t* rowPixels)
{
    return Reconstruct(image, type, width, height, bits, pixel, rowPixels);
}

// Marks (1) or unmarks (0) the pixels as written from outside. The third word is the caller's and is not used.
QV_EXPORT int32_t Gen_MarkExternalBuffer(HostImage* image, uint32_t mark, void*)
{
    if (image == nullptr)
        return kErrNullPointer;
    if (!grimage::IsImage(image->image))
        return kErrNotAnImage;
    image->image->external = mark != 0 ? 1 : 0;
    return kOk;
}

QV_EXPORT int32_t IsImage(const GRImage_struct* image)
{
    return grimage::IsImage(image);
}

// The address of the pixel at (x, y); -1 for an image the library does not know.
QV_EXPORT int32_t GIP(GRImage_struct* image, uint32_t x, uint32_t y, void** pixel)
{
    constexpr int32_t kFailed = -1;
    return GetImagePixel(image, x, y, pixel) == kOk ? kOk : kFailed;
}

QV_EXPORT int32_t Gen_SaveBuffer(const char* fileName, const void* buffer, uint32_t bitDepth, uint32_t formatCode,
                                 uint32_t rowPixels, uint32_t height)
{
    return SavePixels(fileName, buffer, bitDepth, formatCode, rowPixels, height);
}

// Bayer decoding and plotting need the host's display and colour engine, which this controller does not have.
QV_EXPORT int32_t Gen_BayerColorDecode(ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord,
                                       ServiceWord, ServiceWord, ServiceWord, uint8_t, ServiceWord, ServiceWord)
{
    return kErrNotSupported;
}

QV_EXPORT int32_t Gen_CalculateBayerColorLUT(ServiceWord, ServiceWord, ServiceWord, ServiceWord, double, double, double)
{
    return kErrNotSupported;
}

QV_EXPORT int32_t Gen_PlotImage(ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord,
                                ServiceWord, ServiceWord, ServiceWord)
{
    return kErrNotSupported;
}

QV_EXPORT int32_t Gen_PlotImageToDC(ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord,
                                    ServiceWord, ServiceWord, ServiceWord)
{
    return kErrNotSupported;
}
}
