#include "vexacfgs/source/ConfigSession/CfgImage.h"

#include "vexacfgs/source/ConfigSession/ImageRecord.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <exception>

namespace {

constexpr uint32_t kLockRead = 0;
constexpr uint32_t kLockWrite = 1;

/// Red text over a transparent background.
constexpr uint8_t kTextForeground[4] = {0xFF, 0x00, 0x00, 0x00};
constexpr uint8_t kTextBackground[4] = {0x00, 0x00, 0x00, 0xFF};

/// The conversion's version of the transfer record.
constexpr uint32_t kTransferVersion = 2;

/// The transfer-record words that the stream carries after its leading word, in stream order.
constexpr uint32_t kStreamedWords[] = {19, 22, 16, 11, 3, 4, 5, 8, 6, 7, 9, 10, 12, 14};
constexpr uint32_t kFirstBlockSizeWord = 12;

/// Each pixel arrives as one little-endian number, colour ones too (0x00RRGGBB, or 16 bits a channel in 64), as the
/// conversion writes it; the image keeps it in the host's order.
void LoadPixels(uint8_t* target, const uint8_t* source, uint64_t bytes, uint32_t bytesPerPixel)
{
    if (std::endian::native == std::endian::little || bytesPerPixel == 1) {
        std::memcpy(target, source, bytes);
        return;
    }
    for (uint64_t at = 0; at + bytesPerPixel <= bytes; at += bytesPerPixel)
        for (uint32_t i = 0; i < bytesPerPixel; ++i)
            target[at + i] = source[at + bytesPerPixel - 1 - i];
}

/// The work's failure wins over the unlock's.
ConfigStatus WorkThenUnlock(ConfigStatus work, ConfigStatus unlock)
{
    return work != kCfgOk ? work : unlock;
}

/// Releases a transfer record's blocks however Save leaves.
struct RecordBlocks
{
    grimage::RPCImage_struct& record;
    ~RecordBlocks() { grimage::rpcDisposeImageBytes2(&record, 0, grimage::kRPCImageRecordSize); }
};

} // namespace

CfgImage::~CfgImage()
{
    Dispose();
}

ConfigStatus CfgImage::Create()
{
    if (grimage::IsImage(m_image))
        return kCfgOk;
    const ConfigStatus status = grimage::NewImage(&m_image, 0, 0, 0, 0);
    m_owned = true;
    return status;
}

ConfigStatus CfgImage::Resize(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
{
    grimage::ImageType type = grimage::kU8;
    if (const ConfigStatus status = ImageTypeForDepth(bitsPerPixel, type); status != kCfgOk)
        return status;
    if (const ConfigStatus status = Create(); status != kCfgOk)
        return status;
    return grimage::ResizeAndCastImage(m_image, width, height, type);
}

ConfigStatus CfgImage::SetBitDepth(uint32_t bits)
{
    grimage::SetBitDepth(m_image, bits);
    return kCfgOk;
}

void CfgImage::Attach(GRImage_struct* image)
{
    if (image == m_image)
        return;
    Dispose();
    m_image = image;
    m_owned = false;
}

ConfigStatus CfgImage::Dispose()
{
    const ConfigStatus status = m_owned ? grimage::DisposeImage(m_image) : kCfgOk;
    m_image = nullptr;
    m_owned = false;
    return status;
}

void* CfgImage::GetPixelPointer() const
{
    void* pixel = nullptr;
    return grimage::GetImagePixel(m_image, 0, 0, &pixel) == grimage::kOk ? pixel : nullptr;
}

uint32_t CfgImage::GetLineWidth() const
{
    return grimage::IsImage(m_image) ? m_image->lineWidth : 0;
}

uint32_t CfgImage::GetWidth() const
{
    return grimage::IsImage(m_image) ? m_image->width : 0;
}

uint32_t CfgImage::GetHeight() const
{
    return grimage::IsImage(m_image) ? m_image->height : 0;
}

ConfigStatus CfgImage::Lock(uint32_t flag) const
{
    GRImage_struct* const images[] = {m_image};
    const uint32_t flags[] = {flag};
    return grimage::LockImage(images, flags, 1);
}

ConfigStatus CfgImage::Unlock(uint32_t flag) const
{
    GRImage_struct* const images[] = {m_image};
    const uint32_t flags[] = {flag};
    return grimage::UnlockImage(images, flags, 1);
}

ConfigStatus CfgImage::LockForWrite() const
{
    return Lock(kLockWrite);
}

ConfigStatus CfgImage::UnlockForWrite() const
{
    return Unlock(kLockWrite);
}

ConfigStatus CfgImage::LockForRead() const
{
    return Lock(kLockRead);
}

ConfigStatus CfgImage::UnlockForRead() const
{
    return Unlock(kLockRead);
}

ConfigStatus CfgImage::DrawText(int32_t x, int32_t y, const SuperKSLString& text)
{
    if (const ConfigStatus status = LockForWrite(); status != kCfgOk)
        return status;
    const grimage::Point point{x, y};
    const ConfigStatus drawn =
        grimage::TextToImage(m_image, text.c_str(), 0, 0, kTextForeground, kTextBackground, &point);
    return WorkThenUnlock(drawn, UnlockForWrite());
}

template <typename Work>
ConfigStatus CfgImage::WithBothLocked(const CfgImage& source, Work work)
{
    GRImage_struct* const images[] = {source.m_image, m_image};
    const uint32_t flags[] = {kLockRead, kLockWrite};
    if (const ConfigStatus status = grimage::LockImage(images, flags, std::size(images)); status != kCfgOk)
        return status;
    const ConfigStatus done = work();
    return WorkThenUnlock(done, grimage::UnlockImage(images, flags, std::size(images)));
}

ConfigStatus CfgImage::CopyRect(int32_t pointX, int32_t pointY, int32_t sizeX, int32_t sizeY, const CfgImage& source,
                                int32_t originX, int32_t originY)
{
    return WithBothLocked(source, [&] {
        // The far corner in 64 bits, clamped, so that a huge size cannot wrap to a corner before the origin.
        const auto corner = [](int32_t origin, int32_t size) {
            return static_cast<int32_t>(std::clamp<int64_t>(int64_t{origin} + size, INT32_MIN, INT32_MAX));
        };
        const grimage::Rect rect{originX, originY, corner(originX, sizeX), corner(originY, sizeY)};
        const grimage::Point point{pointX, pointY};
        return grimage::CopyImageRect(source.m_image, &rect, m_image, &point);
    });
}

ConfigStatus CfgImage::Convert(const CfgImage& source)
{
    return WithBothLocked(source, [&] { return grimage::Convert(source.m_image, m_image); });
}

ConfigStatus CfgImage::Save(ByteStream_struct& stream) const
{
    if (m_image == nullptr)
        return kCfgErrBadPointer;
    try {
        grimage::RPCImage_struct record{};
        grimage::rpcInitImage2(&record, grimage::kRPCImageRecordSize);
        const RecordBlocks blocks{record};

        uint32_t compressionType = 0, quality = 0;
        AccessCompressionSettings(&compressionType, &quality, false);
        ConfigStatus status = LockForRead();
        if (status == kCfgOk) {
            const grimage::Status converted = grimage::RpcConvertToRPCImage3(
                &record, m_image, grimage::kRPCImageRecordSize, kTransferVersion, compressionType, 0, quality, 0);
            status = UnlockForRead();
            // An image that cannot be converted (an unknown compression type) is not sent at all.
            if (converted != grimage::kOk)
                return kCfgErrSaveStream;
        }
        if (status == kCfgOk)
            status = ByteStreamWrite<uint32_t>(stream, kImageRecordMagic);
        for (const uint32_t word : kStreamedWords) {
            if (status != kCfgOk)
                break;
            status = ByteStreamWrite<uint32_t>(stream, grimage::RecordWord(record, word));
        }
        if (status == kCfgOk && record.firstBlock != nullptr)
            status = ByteStreamWriteBytes(stream, record.firstBlock, grimage::RecordWord(record, kFirstBlockSizeWord));
        if (status == kCfgOk && record.secondBlock != nullptr)
            status = ByteStreamWriteBytes(stream, record.secondBlock, record.secondSize);
        return status;
    } catch (const std::exception&) {
        return kCfgErrConfigureFailed;
    }
}

ConfigStatus CfgImage::Load(ByteStream_struct& stream)
{
    if (ByteStreamRemaining(stream) == 0)
        return kCfgOk;
    util::ByteReader reader = ByteStreamReader(stream);
    if (reader.Read<uint32_t>() != kImageRecordMagic)
        return kCfgErrLoadStream;
    uint32_t words[std::size(kStreamedWords)] = {};
    for (uint32_t& word : words)
        word = reader.Read<uint32_t>();
    // In stream order: compression, quality, significant bits, 0, type, width, height, row length, four zeros and
    // the two block sizes.
    const uint32_t compression = words[0];
    const uint32_t significantBits = words[2];
    const uint32_t type = words[4];
    const uint32_t width = words[5];
    const uint32_t height = words[6];
    const uint32_t rowLength = words[7];
    const uint32_t firstSize = words[12];
    const uint32_t secondSize = words[13];
    const uint32_t bytesPerPixel = grimage::BytesPerPixel(type);
    const std::span<const uint8_t> pixels = reader.ReadBytes(firstSize);
    reader.Skip(secondSize);
    // Only raw rows can be rebuilt: a record that says it is compressed does not hold them.
    if (!reader.Ok() || compression != grimage::kCompressionNone || rowLength < width ||
        !RowsFillBlock(rowLength, height, bytesPerPixel, firstSize))
        return kCfgErrLoadStream;
    try {
        if (const ConfigStatus status = Create(); status != kCfgOk)
            return status;
        if (const ConfigStatus status = grimage::ResizeAndCastImage(m_image, width, height, type); status != kCfgOk)
            return status;
        grimage::SetBitDepth(m_image, significantBits);
        if (const ConfigStatus status = LockForWrite(); status != kCfgOk)
            return status;
        auto* target = static_cast<uint8_t*>(GetPixelPointer());
        const uint64_t targetRow = uint64_t{GetLineWidth()} * bytesPerPixel;
        const uint64_t sourceRow = uint64_t{rowLength} * bytesPerPixel;
        const uint64_t rowBytes = uint64_t{width} * bytesPerPixel;
        for (uint32_t row = 0; target && row < height; ++row)
            LoadPixels(target + row * targetRow, pixels.data() + row * sourceRow, rowBytes, bytesPerPixel);
        const ConfigStatus status = UnlockForWrite();
        if (status == kCfgOk)
            ByteStreamConsume(stream, reader);
        return status;
    } catch (const std::exception&) {
        return kCfgErrConfigureFailed;
    }
}

ConfigStatus CfgImage::Display() const
{
    try {
        if (const ConfigStatus status = LockForRead(); status != kCfgOk)
            return status;
        return UnlockForRead();
    } catch (const std::exception&) {
        return kCfgErrConfigureFailed;
    }
}

ConfigStatus CfgImage::AccessCompressionSettings(uint32_t* type, uint32_t* quality, bool set)
{
    return ::AccessCompressionSettings(type, quality, set);
}

uint32_t CfgImage::GetDisplayMode(const GRImage_struct* image)
{
    if (!grimage::IsImage(image))
        return kNoDisplayMode;
    return DisplayMode(image->type, image->width, image->height);
}
