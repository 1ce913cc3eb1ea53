#include "hosts/image/ImageLibrary.h"

#include <stb/stb_easy_font.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace grimage {
namespace {

constexpr uint8_t kTransparent = 0xFF;

/// One rectangle of a drawn glyph, in image pixels.
struct Box
{
    int64_t left, top, right, bottom;
};

void FillBox(GRImage_struct& image, const Box& box, const uint8_t* colour)
{
    if (colour[3] == kTransparent)
        return;
    const uint32_t red = colour[0], green = colour[1], blue = colour[2];
    const uint32_t grey = std::max({red, green, blue});
    const int64_t left = std::max<int64_t>(box.left, 0), top = std::max<int64_t>(box.top, 0);
    const int64_t right = std::min<int64_t>(box.right, image.width),
                  bottom = std::min<int64_t>(box.bottom, image.height);
    for (int64_t y = top; y < bottom; ++y) {
        for (int64_t x = left; x < right; ++x) {
            uint8_t* at = image.pixels + (uint64_t(y) * image.lineWidth + uint64_t(x)) * image.bytesPerPixel;
            switch (image.type) {
            case kU8: *at = static_cast<uint8_t>(grey); break;
            case kI16:
            case kU16: {
                const auto v = static_cast<uint16_t>(image.type == kI16 ? grey * 128 : grey * 257);
                std::memcpy(at, &v, 2);
                break;
            }
            case kSGL: {
                const auto v = static_cast<float>(grey);
                std::memcpy(at, &v, 4);
                break;
            }
            case kRGB32: {
                const uint32_t v = red << 16 | green << 8 | blue;
                std::memcpy(at, &v, 4);
                break;
            }
            default: {
                const uint64_t v = uint64_t{red * 257} << 32 | uint64_t{green * 257} << 16 | blue * 257;
                std::memcpy(at, &v, 8);
                break;
            }
            }
        }
    }
}

/// stb's vertex: position and colour, four to a quad.
struct Vertex
{
    float x, y, z;
    uint8_t colour[4];
};

} // namespace

Status TextToImage(GRImage_struct* image, const char* text, uint32_t, uint32_t, const uint8_t* foreground,
                   const uint8_t* background, const Point* point)
{
    if (text == nullptr || foreground == nullptr || background == nullptr || point == nullptr)
        return kErrNullPointer;
    if (!IsImage(image))
        return kErrNotAnImage;
    std::string line(text);
    // The font draws about 6 pixels per character; a quad per stroke, at most some 70 per character.
    std::vector<Vertex> vertices(line.size() * 70 * 4 + 4);
    uint8_t unused[4] = {};
    const int quads = stb_easy_font_print(0, 0, line.data(), unused, vertices.data(),
                                          static_cast<int>(vertices.size() * sizeof(Vertex)));
    const int64_t x = point->x, y = point->y;
    FillBox(*image, {x, y, x + stb_easy_font_width(line.data()), y + stb_easy_font_height(line.data())}, background);
    for (int q = 0; q < quads; ++q) {
        const Vertex& first = vertices[size_t(q) * 4];
        const Vertex& third = vertices[size_t(q) * 4 + 2];
        FillBox(*image, {x + int64_t(first.x), y + int64_t(first.y), x + int64_t(third.x), y + int64_t(third.y)},
                foreground);
    }
    return kOk;
}

} // namespace grimage
