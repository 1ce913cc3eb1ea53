#include "hosts/image/ImageLibrary.h"

#include "platform/os/Files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace grimage {
namespace {

constexpr uint32_t kFormatColour32 = 0;
constexpr uint32_t kFormatColour64 = 4;
constexpr uint32_t kFormatGrey = 17;

/// The pixels of a saved buffer, as 8-bit samples of one or three channels.
struct Picture
{
    int channels = 0;
    std::vector<uint8_t> samples;
};

Status ToPicture(const uint8_t* pixels, uint32_t bitDepth, uint32_t formatCode, uint32_t count, Picture& picture)
{
    if (formatCode != kFormatColour32 && formatCode != kFormatColour64 && formatCode != kFormatGrey)
        return kErrNotSupported;
    if (bitDepth == 0 || bitDepth > 64)
        return kErrNotSupported;
    if (bitDepth <= 16 && formatCode == kFormatGrey) {
        picture.channels = 1;
        picture.samples.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (bitDepth <= 8) {
                picture.samples[i] = pixels[i];
            } else {
                uint16_t v;
                std::memcpy(&v, pixels + 2 * uint64_t{i}, 2);
                picture.samples[i] = static_cast<uint8_t>(std::min<uint32_t>(v >> (bitDepth - 8), 0xFF));
            }
        }
        return kOk;
    }
    if (bitDepth <= 16)
        return kErrNotSupported;
    const bool wide = formatCode == kFormatColour64 && bitDepth > 23;
    picture.channels = 3;
    picture.samples.resize(uint64_t{count} * 3);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* to = &picture.samples[uint64_t{i} * 3];
        if (wide) {
            uint64_t v;
            std::memcpy(&v, pixels + 8 * uint64_t{i}, 8);
            to[0] = uint8_t(v >> 40);
            to[1] = uint8_t(v >> 24);
            to[2] = uint8_t(v >> 8);
        } else {
            uint32_t v;
            std::memcpy(&v, pixels + 4 * uint64_t{i}, 4);
            to[0] = uint8_t(v >> 16);
            to[1] = uint8_t(v >> 8);
            to[2] = uint8_t(v);
        }
    }
    return kOk;
}

void Append(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* from = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
}

/// Writes the file beside its place, flushes it and renames it there, so that neither a reader nor a restart after a
/// crash ever meets half a picture.
Status Replace(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return os::ReplaceFile(path.c_str(), content) ? kErrFile : kOk;
}

} // namespace

Status SavePixels(const char* path, const void* pixels, uint32_t bitDepth, uint32_t formatCode, uint32_t rowPixels,
                  uint32_t height)
{
    if (path == nullptr || pixels == nullptr)
        return kErrNullPointer;
    if (rowPixels == 0 || height == 0 || rowPixels > 0x8000 || height > 0x8000)
        return kErrBadSize;
    Picture picture;
    if (const Status status =
            ToPicture(static_cast<const uint8_t*>(pixels), bitDepth, formatCode, rowPixels * height, picture);
        status != kOk)
        return status;
    std::vector<uint8_t> png;
    const int stride = static_cast<int>(rowPixels) * picture.channels;
    if (stbi_write_png_to_func(Append, &png, static_cast<int>(rowPixels), static_cast<int>(height), picture.channels,
                               picture.samples.data(), stride) == 0)
        return kErrFile;
    return Replace(path, png);
}

} // namespace grimage
