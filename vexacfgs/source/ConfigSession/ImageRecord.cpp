#include "vexacfgs/source/ConfigSession/ImageRecord.h"

#include <atomic>
#include <iterator>

namespace {

std::atomic<uint32_t> s_RPCImageCompressionType{grimage::kCompressionDefault};
std::atomic<uint32_t> s_RPCImageQuality{750};

struct Resolution
{
    uint32_t width;
    uint32_t height;
};
constexpr Resolution kDisplayResolutions[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
constexpr uint32_t kRefreshRate = 60;

} // namespace

ConfigStatus ImageTypeForDepth(uint32_t bitsPerPixel, grimage::ImageType& type)
{
    if (bitsPerPixel <= 8)
        type = grimage::kU8;
    else if (bitsPerPixel <= 16)
        type = grimage::kI16;
    else if (bitsPerPixel <= 32)
        type = grimage::kRGB32;
    else if (bitsPerPixel <= 64)
        type = grimage::kRGBU64;
    else
        return kDriverErrImageDepth;
    return kCfgOk;
}

bool RowsFillBlock(uint32_t rowPixels, uint32_t height, uint32_t bytesPerPixel, uint32_t blockSize)
{
    return bytesPerPixel != 0 && blockSize % bytesPerPixel == 0 &&
           uint64_t{rowPixels} * height == blockSize / bytesPerPixel;
}

uint32_t DisplayMode(uint32_t type, uint32_t width, uint32_t height)
{
    Resolution chosen = kDisplayResolutions[std::size(kDisplayResolutions) - 1];
    for (const auto& resolution : kDisplayResolutions) {
        if (resolution.width >= width && resolution.height >= height) {
            chosen = resolution;
            break;
        }
    }
    const uint32_t depth = (type == grimage::kRGB32 || type == grimage::kRGBU64) ? 24 : type == grimage::kI16 ? 16 : 8;
    return chosen.width << 21 | chosen.height << 13 | kRefreshRate << 8 | depth;
}

ConfigStatus AccessCompressionSettings(uint32_t* type, uint32_t* quality, bool set)
{
    if (set) {
        if (type)
            s_RPCImageCompressionType = *type;
        if (quality)
            s_RPCImageQuality = *quality;
    } else {
        if (type)
            *type = s_RPCImageCompressionType;
        if (quality)
            *quality = s_RPCImageQuality;
    }
    return kCfgOk;
}
