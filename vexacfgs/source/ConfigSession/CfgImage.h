// One image of the image library as the configuration server uses it: made or adopted, sized for an acquisition,
// locked around every use, and written to a byte stream in the library's compressed transfer form.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"
#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include "hosts/image/ImageLibrary.h"

#include <cstdint>

class CfgImage
{
public:
    CfgImage() = default;
    CfgImage(const CfgImage&) = delete;
    CfgImage& operator=(const CfgImage&) = delete;
    /// Disposes the image as Dispose does.
    virtual ~CfgImage();

    /// Appends the image: 0x00090000, twelve words of the transfer record, the two block sizes and the blocks.
    virtual ConfigStatus Save(ByteStream_struct& stream) const;
    /// Rebuilds the image from a record as Save writes it. With no byte left it reads nothing and leaves the image;
    /// a record that does not hold what it announces gives kCfgErrLoadStream and leaves the stream unread.
    virtual ConfigStatus Load(ByteStream_struct& stream);
    /// Takes and releases a read lock; shows nothing.
    virtual ConfigStatus Display() const;

    /// Makes sure an image exists; a new one is owned, even when making it failed.
    ConfigStatus Create();
    /// Creates the image if needed and gives it the size and the type for the pixel depth.
    ConfigStatus Resize(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
    /// The number of significant bits; 0 whatever the library answers.
    ConfigStatus SetBitDepth(uint32_t bits);
    GRImage_struct* GetImage() const { return m_image; }
    /// Adopts a caller's image without owning it; the pointer already held changes nothing.
    void Attach(GRImage_struct* image);
    /// Frees an owned image and forgets the pointer.
    ConfigStatus Dispose();

    /// The first pixel, or null when the library cannot give it.
    void* GetPixelPointer() const;
    uint32_t GetLineWidth() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;

    ConfigStatus LockForWrite() const;
    ConfigStatus UnlockForWrite() const;
    ConfigStatus LockForRead() const;
    ConfigStatus UnlockForRead() const;

    ConfigStatus DrawText(int32_t x, int32_t y, const SuperKSLString& text);
    /// Copies sizeX x sizeY pixels from (originX, originY) of the source to (pointX, pointY) of this image.
    ConfigStatus CopyRect(int32_t pointX, int32_t pointY, int32_t sizeX, int32_t sizeY, const CfgImage& source,
                          int32_t originX, int32_t originY);
    /// Converts the source into this image's type.
    ConfigStatus Convert(const CfgImage& source);

    /// The module-wide compression type and quality that every Save uses: set from the pointers, or read into them.
    static ConfigStatus AccessCompressionSettings(uint32_t* type, uint32_t* quality, bool set);
    /// The display mode word of an image, 0xFFFFFFFF for no image.
    static uint32_t GetDisplayMode(const GRImage_struct* image);

private:
    ConfigStatus Lock(uint32_t flag) const;
    ConfigStatus Unlock(uint32_t flag) const;
    /// Runs `work` with the source read-locked and this image write-locked, in one lock call, source first.
    template <typename Work>
    ConfigStatus WithBothLocked(const CfgImage& source, Work work);

    GRImage_struct* m_image = nullptr;
    bool m_owned = false;
};
