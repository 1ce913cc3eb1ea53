// The framing of the image record that the snap, grab and copy commands send, and the choices the configuration
// image makes from an image's depth and size. The record's words and pixels are the image library's conversion.
#pragma once

#include "vexacfgs/source/ConfigSession/ConfigStatus.h"

#include "hosts/image/ImageLibrary.h"

#include <cstdint>

/// The leading word of every image record.
inline constexpr uint32_t kImageRecordMagic = 0x00090000;

/// The type for a pixel depth; the driver's kDriverErrImageDepth past 64 bits.
ConfigStatus ImageTypeForDepth(uint32_t bitsPerPixel, grimage::ImageType& type);

/// Whether `height` rows of `rowPixels` pixels fill a block of `blockSize` bytes exactly; the product of the three
/// numbers is never formed, so it cannot wrap to a small block.
bool RowsFillBlock(uint32_t rowPixels, uint32_t height, uint32_t bytesPerPixel, uint32_t blockSize);

/// The display mode word: the smallest of 640 x 480, 800 x 600, 1024 x 768 and 1280 x 1024 that holds the image
/// (the last when none does) as width << 21 | height << 13, 60 in bits 8 to 15 and the colour depth in the low byte.
uint32_t DisplayMode(uint32_t type, uint32_t width, uint32_t height);
/// The word for something that is no image.
inline constexpr uint32_t kNoDisplayMode = 0xFFFFFFFF;

/// The module-wide compression settings, shared by all sessions and starting at 1 and 750 when the module loads:
/// with `set` both are replaced from the pointers, else both are read into them. A null pointer is skipped.
ConfigStatus AccessCompressionSettings(uint32_t* type, uint32_t* quality, bool set);
