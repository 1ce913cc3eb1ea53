// The image record that the snap, grab and copy commands send: a header of little-endian words and the pixels as raw
// rows. Also the choices the configuration image makes from an image's depth and size.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"

#include <vector>

/// The image types of the image library, chosen by bits per pixel.
enum ImageType : uint32_t
{
    kImageTypeU8 = 0,
    kImageTypeI16 = 1,
    kImageTypeRGB32 = 4,
    kImageTypeRGBU64 = 6,
};

/// The compression the record says it used: the rows as they are.
inline constexpr uint32_t kCompressionRaw = 0;
/// The compression types a sender accepts; both send raw rows.
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionDefault = 1;

/// The leading word of every image record.
inline constexpr uint32_t kImageRecordMagic = 0x00090000;
inline constexpr size_t kImageRecordHeaderSize = 60;

/// The type for a pixel depth; the driver's kDriverErrImageDepth past 64 bits.
ConfigStatus ImageTypeForDepth(uint32_t bitsPerPixel, ImageType& type);
/// Bytes per pixel of an image type, 0 for a type the record cannot carry.
uint32_t BytesPerPixel(uint32_t type);

/// Whether `height` rows of `rowPixels` pixels fill a block of `blockSize` bytes exactly; the product of the three
/// numbers is never formed, so it cannot wrap to a small block.
bool RowsFillBlock(uint32_t rowPixels, uint32_t height, uint32_t bytesPerPixel, uint32_t blockSize);

/// The display mode word: the smallest of 640 x 480, 800 x 600, 1024 x 768 and 1280 x 1024 that holds the image
/// (the last when none does) as width << 21 | height << 13, 60 in bits 8 to 15 and the colour depth in the low byte.
uint32_t DisplayMode(uint32_t type, uint32_t width, uint32_t height);
/// The word for something that is no image.
inline constexpr uint32_t kNoDisplayMode = 0xFFFFFFFF;

/// The module-wide compression settings, shared by all sessions: with `set` both are replaced from the pointers,
/// else both are read into them. A null pointer is skipped.
ConfigStatus AccessCompressionSettings(uint32_t* type, uint32_t* quality, bool set);

/// Pixels as the image library holds them: rows `lineWidth` pixels apart, native samples.
struct ImagePixels
{
    uint32_t type = kImageTypeU8;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineWidth = 0;
    uint32_t significantBits = 0;
    const uint8_t* firstPixel = nullptr;
};

/// Words after the leading one: compression used, quality, significant bits, 0, image type, width, height, row length
/// in pixels, four zeros, the sizes of the two blocks; then the first block: the rows top first, each at the row
/// length with its padding zero, samples little-endian. The second block is always empty.
/// In the image library's 92-byte transfer record the header words after the leading one are words 19, 22, 16, 11,
/// 3, 4, 5, 8, 6, 7, 9, 10, then the block sizes 12 and 14.
struct ImageRecord
{
    uint32_t compression = kCompressionRaw;
    uint32_t quality = 0;
    uint32_t significantBits = 0;
    uint32_t type = kImageTypeU8;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPixels = 0;
    std::vector<uint8_t> pixels;

    /// Converts an image with the given settings. Compression types other than kCompressionNone and
    /// kCompressionDefault, an image type the record cannot carry or a line shorter than the width give
    /// kCfgErrSaveStream; no memory kCfgErrOutOfMemory.
    static ConfigStatus FromPixels(const ImagePixels& image, uint32_t compressionType, uint32_t quality,
                                   ImageRecord& record);

    ConfigStatus Save(ByteStream_struct& stream) const;
    /// With no byte left it reads nothing and gives kCfgOk with the record as it was. Otherwise a record that is
    /// short, names another leading word, a compression or type it cannot carry, or a first block whose size is not
    /// that of its rows gives kCfgErrLoadStream, and the record stays as it was.
    ConfigStatus Load(ByteStream_struct& stream);

    /// Writes the rows as native samples into an image of at least this width and height.
    void CopyPixelsTo(uint8_t* firstPixel, uint32_t lineWidth) const;
};
