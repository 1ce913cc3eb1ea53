/*
 * Keeps a process-wide set of images with shared read locks and exclusive write locks, converts
 * and copies their pixels, and packs them into a flat record. An image is known by its address,
 * which calls look up in the registry under its mutex before they touch the image. A new image has
 * no pixels until a resize or a conversion gives it some. Image locks are counts in the image; a
 * thread that waits for one sleeps on the registry's condition variable until an unlock or a
 * disposal wakes it. The record owns its own copy of the pixels.
 */
#include "hosts/image/ImageLibrary.h"

#include "platform/util/ByteOrder.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace grimage {
namespace {

constexpr uint32_t kImageMagic = 0x47524D31;

/// What the library keeps beside the public words of an image.
struct ImageObject : GRImage_struct
{
    // Owns the memory that the public pixels pointer refers to, so Resize changes the two
    // together.
    std::unique_ptr<uint8_t[]> storage;
    // Has a meaning only while writers is above zero; UnlockImage clears it with the last write
    // lock.
    std::thread::id writer;
};

/// Every live image, and the one lock that guards all image locks and sizes.
struct Registry
{
    std::mutex lock;
    // Signalled when lock counts fall or an image goes, as either can let a waiting LockImage go
    // on.
    std::condition_variable released;
    std::map<const GRImage_struct*, std::unique_ptr<ImageObject>> images;
};

/// Built when the library is loaded, so before any module that uses it and destroyed after the last such module's
/// teardown, which may still release the images it holds; one built on first use would go before that teardown.
Registry registry;

Registry& TheRegistry()
{
    return registry;
}

// Compares the address and does not read through it, so a null or disposed pointer can be asked
// about. The caller holds registry.lock and uses the result only while it does, since DisposeImage
// can erase the entry afterwards.
ImageObject* Find(Registry& registry, const GRImage_struct* image)
{
    const auto found = registry.images.find(image);
    return found == registry.images.end() ? nullptr : found->second.get();
}

// Rounds a row up to kRowAlignment bytes and returns it in pixels, which is exact when the
// alignment is a multiple of the pixel size. Were the alignment 16, a width of 5 at 4 bytes would
// be 20 bytes, rounded to 32, so 8 pixels.
uint32_t RowPixels(uint32_t width, uint32_t bytes)
{
    const uint64_t rowBytes = (uint64_t{width} * bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    return static_cast<uint32_t>(rowBytes / bytes);
}

// lineWidth counts pixels and includes the row's padding. With a lineWidth of 8 and 4 bytes a
// pixel, x 2 and y 3 lie at byte (3 * 8 + 2) * 4 = 104. The caller checks the bounds.
uint8_t* PixelAt(const GRImage_struct& image, uint32_t x, uint32_t y)
{
    return image.pixels + (uint64_t{y} * image.lineWidth + x) * image.bytesPerPixel;
}

/// A pixel as red, green and blue on a 16-bit scale, and the grey value of a grey type, for conversion.
struct Sample
{
    double grey;
    uint16_t red, green, blue;
};

bool IsColour(uint32_t type)
{
    return type == kRGB32 || type == kRGBU64;
}

// Clamps first, because converting a double outside the integer's range is undefined. The fraction
// is dropped.
uint16_t ClampU16(double value)
{
    return static_cast<uint16_t>(std::clamp(value, 0.0, 65535.0));
}

// memcpy spares the address any need for alignment. A grey type leaves the colours zero and a
// colour type leaves grey zero, so WriteSample has to be told which half counts.
Sample ReadSample(uint32_t type, const uint8_t* at)
{
    switch (type) {
    case kU8: return {double(*at), 0, 0, 0};
    case kI16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        return {double(v), 0, 0, 0};
    }
    case kU16: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return {double(v), 0, 0, 0};
    }
    case kSGL: {
        float v;
        std::memcpy(&v, at, 4);
        return {double(v), 0, 0, 0};
    }
    case kRGB32: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        // Multiplying by 257 spreads 8 bits over the full 16: 0xFF becomes 0xFFFF and 0x80 becomes
        // 0x8080. WriteSample divides by 257 to get back.
        return {0, uint16_t(((v >> 16) & 0xFF) * 257), uint16_t(((v >> 8) & 0xFF) * 257), uint16_t((v & 0xFF) * 257)};
    }
    default: {
        uint64_t v;
        std::memcpy(&v, at, 8);
        return {0, uint16_t(v >> 32), uint16_t(v >> 16), uint16_t(v)};
    }
    }
}

// Grey to grey keeps the number and clamps it to the destination's range without scaling: a kU16
// value of 1000 becomes 255 in kU8.
void WriteSample(uint32_t type, uint8_t* at, Sample s, bool fromColour)
{
    // Grey from colour is the mean of the components on the destination's scale; colour from grey repeats it.
    const double mean16 = (double(s.red) + s.green + s.blue) / 3.0;
    // A kRGB32 pixel of 255, 128, 0 reads as 65535, 32896, 0. The mean is about 32810.3, which
    // divided by 257 is about 127.7, and kU8 stores 127.
    const double grey = fromColour ? (type == kU8 ? mean16 / 257.0 : mean16) : s.grey;
    if (!fromColour && IsColour(type)) {
        // For kRGB32 a grey of 200 becomes 51400, which the store below divides back to 200;
        // anything above 255 saturates.
        const uint16_t g = ClampU16(type == kRGB32 ? s.grey * 257.0 : s.grey);
        s = {0, g, g, g};
    }
    switch (type) {
    case kU8: *at = static_cast<uint8_t>(std::clamp(grey, 0.0, 255.0)); break;
    case kI16: {
        const auto v = static_cast<int16_t>(std::clamp(grey, -32768.0, 32767.0));
        std::memcpy(at, &v, 2);
        break;
    }
    case kU16: {
        const uint16_t v = ClampU16(grey);
        std::memcpy(at, &v, 2);
        break;
    }
    case kSGL: {
        const auto v = static_cast<float>(grey);
        std::memcpy(at, &v, 4);
        break;
    }
    case kRGB32: {
        const uint32_t v = uint32_t(s.red / 257) << 16 | uint32_t(s.green / 257) << 8 | uint32_t(s.blue / 257);
        std::memcpy(at, &v, 4);
        break;
    }
    default: {
        const uint64_t v = uint64_t{s.red} << 32 | uint64_t{s.green} << 16 | s.blue;
        std::memcpy(at, &v, 8);
        break;
    }
    }
}

// A thread that holds the write lock may take more locks of either kind. Readers are counted but
// not identified, so a thread has to give up its own read lock before it asks to write.
bool Grantable(const ImageObject& image, bool write)
{
    const bool ownWriter = image.writers > 0 && image.writer == std::this_thread::get_id();
    if (write)
        return ownWriter || (image.writers == 0 && image.readers == 0);
    return ownWriter || image.writers == 0;
}

// All checks and the allocation come before the first change, so a failure leaves the image as it
// was. Success frees the old pixels, which ends the life of pointers from GetImagePixel, and the
// new ones start as zero.
Status Resize(ImageObject& image, uint32_t width, uint32_t height, uint32_t type)
{
    const uint32_t bytes = BytesPerPixel(type);
    if (bytes == 0)
        return kErrBadType;
    // Only the caller's own write lock, or no lock at all, lets the pixels move.
    if (!Grantable(image, true))
        return kErrNotLocked;
    const uint32_t rowPixels = RowPixels(width, bytes);
    const uint64_t size = uint64_t{rowPixels} * bytes * height;
    // The width limit also catches a rounded width that wrapped in RowPixels' cast. At 0x10000000
    // pixels of 8 bytes a row has about 2^31 bytes, so no 32-bit height can overflow the 64-bit
    // product.
    if (width > 0x10000000 || size > (uint64_t{1} << 32))
        return kErrBadSize;
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[std::max<uint64_t>(size, 1)]());
    if (!storage)
        return kErrOutOfMemory;
    image.storage = std::move(storage);
    image.pixels = image.storage.get();
    image.type = type;
    image.bytesPerPixel = bytes;
    image.width = width;
    image.height = height;
    image.lineWidth = rowPixels;
    // Zero stands for the full depth. A depth already set is kept but cut to the new pixel: 12
    // bits stay 12 in kU16 and become 8 in kU8.
    image.significantBits = std::min(image.significantBits == 0 ? 8 * bytes : image.significantBits, 8 * bytes);
    return kOk;
}

/// The images of a lock call with one entry each; an image named twice takes the stronger lock once.
Status Collect(Registry& registry, GRImage_struct* const* images, const uint32_t* flags, uint32_t count,
               std::vector<std::pair<ImageObject*, bool>>& wanted)
{
    if (count != 0 && (images == nullptr || flags == nullptr))
        return kErrNullPointer;
    for (uint32_t i = 0; i < count; ++i) {
        ImageObject* image = Find(registry, images[i]);
        if (image == nullptr)
            return kErrNotAnImage;
        const bool write = flags[i] != 0;
        const auto same = std::find_if(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == image; });
        if (same == wanted.end())
            wanted.emplace_back(image, write);
        else
            same->second = same->second || write;
    }
    return kOk;
}

} // namespace

// Zero marks an unknown type; Resize refuses a type by it.
uint32_t BytesPerPixel(uint32_t type)
{
    switch (type) {
    case kU8: return 1;
    case kI16:
    case kU16: return 2;
    case kSGL:
    case kRGB32: return 4;
    case kRGBU64: return 8;
    default: return 0;
    }
}

int32_t IsImage(const GRImage_struct* image)
{
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    return Find(registry, image) != nullptr ? 1 : 0;
}

// The four numbers are ignored: the image starts as an empty kU8 one and gets its size later.
Status NewImage(GRImage_struct** image, uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (image == nullptr)
        return kErrNullPointer;
    std::unique_ptr<ImageObject> made(new (std::nothrow) ImageObject{});
    if (!made)
        return kErrOutOfMemory;
    made->magic = kImageMagic;
    made->type = kU8;
    made->bytesPerPixel = 1;
    made->significantBits = 8;
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    GRImage_struct* key = made.get();
    registry.images.emplace(key, std::move(made));
    *image = key;
    return kOk;
}

// Does not look at the lock counts, so the caller must be done with the pixels.
Status DisposeImage(GRImage_struct* image)
{
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    const auto found = registry.images.find(image);
    if (found == registry.images.end())
        return kErrNotAnImage;
    registry.images.erase(found);
    // A thread that waits for this image wakes, looks it up again and returns kErrNotAnImage
    // instead of sleeping on.
    registry.released.notify_all();
    return kOk;
}

Status SetBitDepth(GRImage_struct* image, uint32_t bits)
{
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    ImageObject* found = Find(registry, image);
    if (found == nullptr)
        return kErrNotAnImage;
    // The limit follows the present type, so kU16 takes 1 to 16.
    if (bits == 0 || bits > 8 * found->bytesPerPixel)
        return kErrBadSize;
    found->significantBits = bits;
    return kOk;
}

Status ResizeAndCastImage(GRImage_struct* image, uint32_t width, uint32_t height, uint32_t type)
{
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    ImageObject* found = Find(registry, image);
    if (found == nullptr)
        return kErrNotAnImage;
    return Resize(*found, width, height, type);
}

// Takes all the locks or none: counts change only once every image can be granted, so two calls
// naming the same images in opposite order cannot each hold half. There is no time limit on the
// wait.
Status LockImage(GRImage_struct* const* images, const uint32_t* flags, uint32_t count)
{
    auto& registry = TheRegistry();
    std::unique_lock guard(registry.lock);
    for (;;) {
        // Built anew on each turn, since the wait gives up the mutex and an image may be disposed
        // of meanwhile, which would leave a dangling pointer here.
        std::vector<std::pair<ImageObject*, bool>> wanted;
        if (const Status status = Collect(registry, images, flags, count, wanted); status != kOk)
            return status;
        if (std::all_of(wanted.begin(), wanted.end(), [](const auto& w) { return Grantable(*w.first, w.second); })) {
            for (auto& [image, write] : wanted) {
                if (write) {
                    ++image->writers;
                    image->writer = std::this_thread::get_id();
                } else {
                    ++image->readers;
                }
            }
            return kOk;
        }
        registry.released.wait(guard);
    }
}

// Collect merges duplicates as it did for the lock, so the same arrays undo one LockImage. All
// counts are checked before any is lowered, so an error changes none.
Status UnlockImage(GRImage_struct* const* images, const uint32_t* flags, uint32_t count)
{
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    std::vector<std::pair<ImageObject*, bool>> wanted;
    if (const Status status = Collect(registry, images, flags, count, wanted); status != kOk)
        return status;
    for (auto& [image, write] : wanted) {
        if (write ? image->writers == 0 : image->readers == 0)
            return kErrNotLocked;
    }
    for (auto& [image, write] : wanted) {
        if (write && --image->writers == 0)
            image->writer = {};
        else if (!write)
            --image->readers;
    }
    registry.released.notify_all();
    return kOk;
}

Status CopyImageRect(const GRImage_struct* source, const Rect* rect, GRImage_struct* destination, const Point* point)
{
    if (rect == nullptr || point == nullptr)
        return kErrNullPointer;
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    const ImageObject* from = Find(registry, source);
    ImageObject* to = Find(registry, destination);
    if (from == nullptr || to == nullptr)
        return kErrNotAnImage;
    if (from->type != to->type)
        return kErrTypeMismatch;
    // Clip the rectangle to the source, then the shifted rectangle to the destination.
    int64_t left = std::max<int64_t>(rect->left, 0), top = std::max<int64_t>(rect->top, 0);
    int64_t right = std::min<int64_t>(rect->right, from->width), bottom = std::min<int64_t>(rect->bottom, from->height);
    // An edge moved in on the source moves the target by as much: a left of -3 with a point x of 2
    // gives left 0 and x 5.
    int64_t x = int64_t{point->x} + (left - rect->left), y = int64_t{point->y} + (top - rect->top);
    if (x < 0) {
        // x is negative here, so an x of -4 moves left 4 to the right.
        left -= x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        y = 0;
    }
    right = std::min<int64_t>(right, left + (int64_t{to->width} - x));
    bottom = std::min<int64_t>(bottom, top + (int64_t{to->height} - y));
    // An empty overlap is a success. The test must precede rowBytes, where a negative width would
    // turn into a huge size.
    if (right <= left || bottom <= top)
        return kOk;
    const size_t rowBytes = static_cast<size_t>(right - left) * from->bytesPerPixel;
    for (int64_t row = 0; row < bottom - top; ++row) {
        std::memmove(PixelAt(*to, uint32_t(x), uint32_t(y + row)), PixelAt(*from, uint32_t(left), uint32_t(top + row)),
                     rowBytes);
    }
    return kOk;
}

// The destination keeps its type and takes the source's size. Resize refuses it while it is
// locked, unless this thread holds the write lock.
Status Convert(const GRImage_struct* source, GRImage_struct* destination)
{
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    const ImageObject* from = Find(registry, source);
    ImageObject* to = Find(registry, destination);
    if (from == nullptr || to == nullptr)
        return kErrNotAnImage;
    // Resizing would replace the pixels with zeros before they were read.
    if (from == to)
        return kOk;
    const uint32_t type = to->type;
    if (const Status status = Resize(*to, from->width, from->height, type); status != kOk)
        return status;
    for (uint32_t y = 0; y < from->height; ++y) {
        for (uint32_t x = 0; x < from->width; ++x)
            WriteSample(type, PixelAt(*to, x, y), ReadSample(from->type, PixelAt(*from, x, y)), IsColour(from->type));
    }
    // Resize worked from the destination's old depth; the source's replaces it here, cut to the
    // new pixel.
    to->significantBits = std::min(from->significantBits, 8 * to->bytesPerPixel);
    return kOk;
}

Status GetImagePixel(GRImage_struct* image, uint32_t x, uint32_t y, void** pixel)
{
    if (pixel == nullptr)
        return kErrNullPointer;
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    ImageObject* found = Find(registry, image);
    if (found == nullptr)
        return kErrNotAnImage;
    // The origin passes even for an empty image, so success there does not promise a readable
    // pixel.
    if ((x >= found->width || y >= found->height) && !(x == 0 && y == 0))
        return kErrBadSize;
    *pixel = PixelAt(*found, x, y);
    return kOk;
}

// Words 13 and 15 and those above 22 read as 0. Word 19 comes from words16to22[3].
uint32_t RecordWord(const RPCImage_struct& record, uint32_t n)
{
    if (n < 13)
        return record.words0to12[n];
    if (n == 14)
        return record.secondSize;
    if (n >= 16 && n <= 22)
        return record.words16to22[n - 16];
    return 0;
}

// Overwrites the block pointers without freeing them, so the record must own no blocks yet. It has
// to run before RpcConvertToRPCImage3, which frees whatever those pointers hold.
Status rpcInitImage2(RPCImage_struct* record, uint32_t recordSize)
{
    if (record == nullptr)
        return kErrNullPointer;
    if (recordSize != kRPCImageRecordSize)
        return kErrBadRecord;
    *record = {};
    record->words0to12[0] = kRPCImageRecordSize;
    record->words0to12[1] = kRPCImageVersion;
    return kOk;
}

Status rpcDisposeImageBytes2(RPCImage_struct* record, uint32_t, uint32_t recordSize)
{
    if (record == nullptr)
        return kErrNullPointer;
    if (recordSize != kRPCImageRecordSize)
        return kErrBadRecord;
    std::free(record->firstBlock);
    std::free(record->secondBlock);
    // With the pointers cleared, a second call frees only nulls, which does nothing.
    record->firstBlock = nullptr;
    record->secondBlock = nullptr;
    record->words0to12[12] = 0;
    record->secondSize = 0;
    return kOk;
}

// Both accepted compression types store the pixels uncompressed, and word 19 says so; quality is
// only noted in word 22.
Status RpcConvertToRPCImage3(RPCImage_struct* record, const GRImage_struct* image, uint32_t recordSize,
                             uint32_t version, uint32_t compressionType, uint32_t, uint32_t quality, uint32_t)
{
    if (record == nullptr)
        return kErrNullPointer;
    if (recordSize != kRPCImageRecordSize || version != kRPCImageVersion)
        return kErrBadRecord;
    if (compressionType != kCompressionNone && compressionType != kCompressionDefault)
        return kErrBadCompression;
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    const ImageObject* from = Find(registry, image);
    if (from == nullptr)
        return kErrNotAnImage;
    const uint32_t bytes = from->bytesPerPixel;
    const uint64_t size = uint64_t{from->lineWidth} * bytes * from->height;
    // Resize lets exactly 2^32 bytes through, one more than the 32-bit size in word 12 can hold.
    if (size > UINT32_MAX)
        return kErrBadSize;
    // Zeroed memory matters, because the loop writes only width pixels a row and leaves the
    // padding alone. It must come from the C allocator, as the record's blocks are released with
    // free.
    auto* block = static_cast<uint8_t*>(std::calloc(std::max<uint64_t>(size, 1), 1));
    if (block == nullptr)
        return kErrOutOfMemory;
    for (uint32_t y = 0; y < from->height; ++y) {
        for (uint32_t x = 0; x < from->width; ++x) {
            uint8_t* to = block + (uint64_t{y} * from->lineWidth + x) * bytes;
            const uint8_t* at = PixelAt(*from, x, y);
            switch (bytes) {
            case 1: *to = *at; break;
            // Each pixel is stored as one little-endian number of its size, so the record's bytes
            // are the same on any host.
            case 2: util::Store(to, util::Load<uint16_t>(at, util::ByteOrder::native), util::ByteOrder::little); break;
            case 4: util::Store(to, util::Load<uint32_t>(at, util::ByteOrder::native), util::ByteOrder::little); break;
            default: util::Store(to, util::Load<uint64_t>(at, util::ByteOrder::native), util::ByteOrder::little); break;
            }
        }
    }
    // The old blocks go only now that nothing can fail, so an error leaves the record as it was.
    std::free(record->firstBlock);
    std::free(record->secondBlock);
    *record = {};
    record->words0to12[0] = kRPCImageRecordSize;
    record->words0to12[1] = kRPCImageVersion;
    record->words0to12[3] = from->type;
    record->words0to12[4] = from->width;
    record->words0to12[5] = from->height;
    record->words0to12[8] = from->lineWidth;
    record->words0to12[12] = static_cast<uint32_t>(size);
    record->firstBlock = block;
    record->words16to22[16 - 16] = from->significantBits;
    record->words16to22[19 - 16] = kCompressionNone;
    record->words16to22[22 - 16] = quality;
    return kOk;
}

} // namespace grimage
