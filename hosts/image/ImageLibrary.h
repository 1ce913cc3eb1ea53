// The image library that the configuration server and the image-services module work on: images with real pixels,
// reader and writer locks, copy, convert, text drawing and the transfer record that carries an image to a remote tool.
#pragma once

#include <cstddef>
#include <cstdint>

/// The library's image object, handled by pointer. Callers read the documented words directly: the type at byte 12,
/// the width at 16, the height at 20, the border at 32 and the row length in pixels at 36. Hosts keep a copy of the
/// first kImageHeaderBytes as the image's header. Everything else is the library's.
struct GRImage_struct
{
    uint32_t magic;
    uint32_t significantBits;
    uint32_t bytesPerPixel;
    uint32_t type;
    uint32_t width;
    uint32_t height;
    uint32_t readers;
    uint32_t writers;
    /// Pixels kept around the image; this library keeps none.
    uint32_t border;
    uint32_t lineWidth;
    uint8_t* pixels;
    /// Non-zero while the pixels are written from outside the library (an acquisition into the image's memory).
    uint32_t external;
    uint32_t reserved[9];
};
inline constexpr size_t kImageHeaderBytes = 84;
static_assert(offsetof(GRImage_struct, type) == 12 && offsetof(GRImage_struct, width) == 16 &&
              offsetof(GRImage_struct, height) == 20 && offsetof(GRImage_struct, border) == 32 &&
              offsetof(GRImage_struct, lineWidth) == 36 && sizeof(GRImage_struct) >= kImageHeaderBytes);

namespace grimage {

using Status = int32_t;

inline constexpr Status kOk = 0;
inline constexpr Status kErrNotAnImage = static_cast<Status>(0xBFF90001);
inline constexpr Status kErrNullPointer = static_cast<Status>(0xBFF90002);
inline constexpr Status kErrBadType = static_cast<Status>(0xBFF90003);
inline constexpr Status kErrBadSize = static_cast<Status>(0xBFF90004);
inline constexpr Status kErrOutOfMemory = static_cast<Status>(0xBFF90005);
inline constexpr Status kErrTypeMismatch = static_cast<Status>(0xBFF90006);
inline constexpr Status kErrNotLocked = static_cast<Status>(0xBFF90007);
inline constexpr Status kErrBadRecord = static_cast<Status>(0xBFF90008);
inline constexpr Status kErrBadCompression = static_cast<Status>(0xBFF90009);
inline constexpr Status kErrNotSupported = static_cast<Status>(0xBFF9000A);
inline constexpr Status kErrFile = static_cast<Status>(0xBFF9000B);

/// Image types and their pixels: 8-bit grey, signed 16-bit grey, 32-bit float grey, 32-bit colour 0x00RRGGBB,
/// 64-bit colour with four 16-bit components (blue lowest) and unsigned 16-bit grey.
enum ImageType : uint32_t
{
    kU8 = 0,
    kI16 = 1,
    kSGL = 2,
    kRGB32 = 4,
    kRGBU64 = 6,
    kU16 = 7,
};

/// Bytes of one pixel of a type, 0 for a type the library does not know.
uint32_t BytesPerPixel(uint32_t type);

/// Rows start 8 bytes apart at the least, so a row holds whole 64-bit words.
inline constexpr uint32_t kRowAlignment = 8;

/// Non-zero for a live image of this library; 0 for anything else, a null pointer included.
int32_t IsImage(const GRImage_struct* image);
/// A new 0 x 0 image of type 0. The four further arguments are reserved and must be 0.
Status NewImage(GRImage_struct** image, uint32_t, uint32_t, uint32_t, uint32_t);
Status DisposeImage(GRImage_struct* image);
Status SetBitDepth(GRImage_struct* image, uint32_t bits);
/// New size and type; the pixels become 0. Refused while the image is locked by someone else.
Status ResizeAndCastImage(GRImage_struct* image, uint32_t width, uint32_t height, uint32_t type);

/// Takes the locks of `count` images at once (flag 1 write, 0 read), waiting until all of them can be had, so two
/// callers that lock the same images in another order cannot deadlock. A thread that holds the write lock of an
/// image may lock it again. Each successful call is undone by one UnlockImage with the same arrays.
Status LockImage(GRImage_struct* const* images, const uint32_t* flags, uint32_t count);
Status UnlockImage(GRImage_struct* const* images, const uint32_t* flags, uint32_t count);

/// A point and a rectangle: left and top, then right and bottom (exclusive).
struct Point
{
    int32_t x;
    int32_t y;
};
struct Rect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

/// Draws text with the library's 7-pixel-high font, top left at the point. The colours are four bytes each:
/// red, green, blue and transparency; a transparency of 0xFF leaves the pixels under it alone. Grey images take
/// the largest of the three components. The two reserved arguments must be 0.
Status TextToImage(GRImage_struct* image, const char* text, uint32_t, uint32_t, const uint8_t* foreground,
                   const uint8_t* background, const Point* point);
/// Copies the part of the rectangle that lies inside the source to the point of the destination, clipped to it.
/// Both images have one type.
Status CopyImageRect(const GRImage_struct* source, const Rect* rect, GRImage_struct* destination, const Point* point);
/// Makes the destination a copy of the source in the destination's type.
Status Convert(const GRImage_struct* source, GRImage_struct* destination);
/// The address of the pixel at (x, y).
Status GetImagePixel(GRImage_struct* image, uint32_t x, uint32_t y, void** pixel);

/// The transfer record: 23 words, of which 13 and 15 are the addresses of two byte blocks owned by the record.
/// Filled: 0 the record size, 1 its version, 3 type, 4 width, 5 height, 8 row length in pixels, 12 the size of the
/// first block (the rows top first at their row length, samples little-endian, padding zero), 14 that of the
/// second (always empty), 16 significant bits, 19 the compression used, 22 the quality asked for; the rest 0.
struct RPCImage_struct
{
    uint32_t words0to12[13];
    uint8_t* firstBlock;
    uint32_t secondSize;
    uint8_t* secondBlock;
    uint32_t words16to22[7];
};
/// The record size callers pass: that of the record on the wire, whatever the native struct occupies.
inline constexpr uint32_t kRPCImageRecordSize = 92;
inline constexpr uint32_t kRPCImageVersion = 2;
/// Compression types: 0 and 1 send the rows as they are, and the record then says 0.
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionDefault = 1;

/// Word n of a record, for n other than 13 and 15.
uint32_t RecordWord(const RPCImage_struct& record, uint32_t n);

Status rpcInitImage2(RPCImage_struct* record, uint32_t recordSize);
/// The record describes the image; a record that held blocks has them freed first.
Status RpcConvertToRPCImage3(RPCImage_struct* record, const GRImage_struct* image, uint32_t recordSize,
                             uint32_t version, uint32_t compressionType, uint32_t, uint32_t quality, uint32_t);
Status rpcDisposeImageBytes2(RPCImage_struct* record, uint32_t, uint32_t recordSize);

/// Writes `height` rows of `rowPixels` pixels as a PNG file at a controller path (on the disk). `bitDepth` 8 reads
/// 8-bit grey, 9 to 16 reads 16-bit grey (scaled to 8 bits by the depth), 32 reads 0x00RRGGBB and, with format code 4,
/// a depth above 23 reads 64-bit colour. Format codes 0, 4 and 17 are known.
Status SavePixels(const char* hostPath, const void* pixels, uint32_t bitDepth, uint32_t formatCode, uint32_t rowPixels,
                  uint32_t height);

} // namespace grimage
