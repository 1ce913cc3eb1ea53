#include "vexacfgs/source/ConfigSession/ImageRecord.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<uint32_t> s_RPCImageCompressionType{kCompressionDefault};
std::atomic<uint32_t> s_RPCImageQuality{750};

struct Resolution
{
    uint32_t width;
    uint32_t height;
};
constexpr Resolution kDisplayResolutions[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
constexpr uint32_t kRefreshRate = 60;

/// Copies one sample between native order and the record's little-endian order; the same swap goes both ways.
void CopySample(uint8_t* to, const uint8_t* from, uint32_t bytes)
{
    switch (bytes) {
    case 1: *to = *from; break;
    case 2: util::Store(to, util::Load<uint16_t>(from, util::ByteOrder::native), kStreamOrder); break;
    case 4: util::Store(to, util::Load<uint32_t>(from, util::ByteOrder::native), kStreamOrder); break;
    case 8: util::Store(to, util::Load<uint64_t>(from, util::ByteOrder::native), kStreamOrder); break;
    }
}

void CopySampleBack(uint8_t* to, const uint8_t* from, uint32_t bytes)
{
    switch (bytes) {
    case 1: *to = *from; break;
    case 2: util::Store(to, util::Load<uint16_t>(from, kStreamOrder), util::ByteOrder::native); break;
    case 4: util::Store(to, util::Load<uint32_t>(from, kStreamOrder), util::ByteOrder::native); break;
    case 8: util::Store(to, util::Load<uint64_t>(from, kStreamOrder), util::ByteOrder::native); break;
    }
}

} // namespace

ConfigStatus ImageTypeForDepth(uint32_t bitsPerPixel, ImageType& type)
{
    if (bitsPerPixel <= 8)
        type = kImageTypeU8;
    else if (bitsPerPixel <= 16)
        type = kImageTypeI16;
    else if (bitsPerPixel <= 32)
        type = kImageTypeRGB32;
    else if (bitsPerPixel <= 64)
        type = kImageTypeRGBU64;
    else
        return kDriverErrImageDepth;
    return kCfgOk;
}

uint32_t BytesPerPixel(uint32_t type)
{
    switch (type) {
    case kImageTypeU8: return 1;
    case kImageTypeI16: return 2;
    case kImageTypeRGB32: return 4;
    case kImageTypeRGBU64: return 8;
    default: return 0;
    }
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
    const uint32_t depth = (type == kImageTypeRGB32 || type == kImageTypeRGBU64) ? 24 : type == kImageTypeI16 ? 16 : 8;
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

ConfigStatus ImageRecord::FromPixels(const ImagePixels& image, uint32_t compressionType, uint32_t quality,
                                     ImageRecord& record)
{
    const uint32_t bytes = BytesPerPixel(image.type);
    if ((compressionType != kCompressionNone && compressionType != kCompressionDefault) || bytes == 0 ||
        image.lineWidth < image.width || (image.firstPixel == nullptr && image.height != 0 && image.width != 0))
        return kCfgErrSaveStream;
    const uint64_t rowBytes = uint64_t{image.lineWidth} * bytes;
    const uint64_t total = rowBytes * image.height;
    if (total > UINT32_MAX - kImageRecordHeaderSize)
        return kCfgErrOutOfMemory;

    ImageRecord made;
    try {
        made.pixels.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return kCfgErrOutOfMemory;
    }
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* from = image.firstPixel + y * rowBytes;
        uint8_t* to = made.pixels.data() + y * rowBytes;
        for (uint32_t x = 0; x < image.width; ++x)
            CopySample(to + uint64_t{x} * bytes, from + uint64_t{x} * bytes, bytes);
    }
    made.compression = kCompressionRaw;
    made.quality = quality;
    made.significantBits = image.significantBits;
    made.type = image.type;
    made.width = image.width;
    made.height = image.height;
    made.rowPixels = image.lineWidth;
    record = std::move(made);
    return kCfgOk;
}

ConfigStatus ImageRecord::Save(ByteStream_struct& stream) const
{
    const uint32_t words[] = {kImageRecordMagic,
                              compression,
                              quality,
                              significantBits,
                              0,
                              type,
                              width,
                              height,
                              rowPixels,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint32_t>(pixels.size()),
                              0};
    static_assert(sizeof(words) == kImageRecordHeaderSize);
    uint8_t* place = nullptr;
    const ConfigStatus status = ByteStreamAppend(stream, kImageRecordHeaderSize + uint64_t{pixels.size()}, place);
    if (status != kCfgOk)
        return status;
    for (size_t i = 0; i < std::size(words); ++i)
        util::Store(place + 4 * i, words[i], kStreamOrder);
    if (!pixels.empty())
        std::memcpy(place + kImageRecordHeaderSize, pixels.data(), pixels.size());
    return kCfgOk;
}

ConfigStatus ImageRecord::Load(ByteStream_struct& stream)
{
    if (ByteStreamRemaining(stream) == 0)
        return kCfgOk;
    auto reader = ByteStreamReader(stream);
    uint32_t words[15] = {};
    for (auto& word : words)
        word = reader.Read<uint32_t>();
    const auto [magic, compression, quality, bits, zero, type, width, height, rowPixels, z1, z2, z3, z4, firstSize,
                secondSize] = words;
    const auto first = reader.ReadBytes(firstSize);
    reader.Skip(secondSize);
    if (reader.Ok() && (magic != kImageRecordMagic || compression != kCompressionRaw || rowPixels < width ||
                        !RowsFillBlock(rowPixels, height, BytesPerPixel(type), firstSize)))
        reader.Fail();
    if (!reader.Ok())
        return kCfgErrLoadStream;

    std::vector<uint8_t> loaded;
    try {
        loaded.assign(first.begin(), first.end());
    } catch (const std::bad_alloc&) {
        return kCfgErrOutOfMemory;
    }
    ByteStreamConsume(stream, reader);
    this->compression = compression;
    this->quality = quality;
    this->significantBits = bits;
    this->type = type;
    this->width = width;
    this->height = height;
    this->rowPixels = rowPixels;
    pixels = std::move(loaded);
    return kCfgOk;
}

void ImageRecord::CopyPixelsTo(uint8_t* firstPixel, uint32_t lineWidth) const
{
    const uint32_t bytes = BytesPerPixel(type);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* from = pixels.data() + uint64_t{y} * rowPixels * bytes;
        uint8_t* to = firstPixel + uint64_t{y} * lineWidth * bytes;
        for (uint32_t x = 0; x < width; ++x)
            CopySampleBack(to + uint64_t{x} * bytes, from + uint64_t{x} * bytes, bytes);
    }
}
