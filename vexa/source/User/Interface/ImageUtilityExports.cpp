// Image helpers: the driver's own colour quantizer, and calls that only forward to the image-services module
// (Bayer decoding, saving a buffer, plotting). The services function is looked up by name on every call.
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Interface/ImageServices.h"

#include "vexa/vexa.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

using Word = uintptr_t;
using BayerColorDecodeFunction = int32_t(Word, Word, Word, Word, Word, Word, Word, Word, Word, uint8_t, Word, Word);
using BayerColorLutFunction = int32_t(Word, Word, Word, Word, double, double, double);
using SaveBufferFunction = int32_t(const char* fileName, const void* buffer, uint32_t bitDepth, uint32_t formatCode,
                                   uint32_t rowPixels, uint32_t height);
using PlotFunction = int32_t(Word, Word, Word, Word, Word, Word, Word, Word, Word);

/// What the ninth word of a plot receives when it comes through the eight-word exports.
constexpr Word kPlotDefaultNinthWord = 0;

/// Calls the services function of that name, or answers 0xBFF600E8 when the module or the function is missing.
template <typename Function, typename... Arguments>
int32_t CallServices(const char* name, Arguments... arguments)
{
    void* function = GetImageServicesFunction(name);
    if (function == nullptr)
        return kErrRegistry;
    return reinterpret_cast<Function*>(function)(arguments...);
}

/// The plot functions report two of their failures in the services' own codes.
int32_t PlotStatus(int32_t status)
{
    switch (status) {
    case kErrLegacyFunctionMissing: return kErrImageServicesFunction;
    case kErrLegacyInvalidArgument: return kErrImageServicesArgument;
    default: return status;
    }
}

// The quantizer's colour codes: five bits a channel, red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
constexpr uint32_t kColourCodes = 1u << 15;
constexpr uint32_t kPaletteSize = 256;

uint16_t ColourCode(uint32_t pixel)
{
    return static_cast<uint16_t>(((pixel >> 9) & 0x7C00) | ((pixel >> 6) & 0x3E0) | ((pixel >> 3) & 0x1F));
}

/// A colour code widened to 0x00RRGGBB, each channel at the top of its byte.
uint32_t UndecimateColor(uint32_t code)
{
    return ((code & 0x7C00) << 9) | ((code & 0x3E0) << 6) | ((code & 0x1F) << 3);
}

int32_t SquaredDistance(uint32_t a, uint32_t b)
{
    const auto channel = [&](uint32_t shift) {
        const int32_t d = static_cast<int32_t>((a >> shift) & 0x1F) - static_cast<int32_t>((b >> shift) & 0x1F);
        return d * d;
    };
    return channel(0) + channel(5) + channel(10);
}

/// One histogram entry; after the palette is chosen the count holds the code's palette index.
struct ColourCount
{
    uint16_t code;
    uint32_t count;
};

/// The palette index nearest to `code`; of equally near entries the lowest.
uint32_t NearestPaletteIndex(const std::array<ColourCount, kColourCodes>& histogram, uint32_t code)
{
    uint32_t best = 0;
    int32_t bestDistance = SquaredDistance(code, histogram[0].code);
    for (uint32_t k = 1; k < kPaletteSize; ++k) {
        const int32_t distance = SquaredDistance(code, histogram[k].code);
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

/// The session attribute, or its read's error, which ends the save.
int32_t ReadAttribute(uint32_t sessionId, uint32_t attribute, uint32_t& value)
{
    return imgGetAttribute(sessionId, attribute, &value);
}

/// The values of the unit's output function (attribute 0x3FF600AE) by the picture a saved buffer holds: 32-bit
/// colour, 8-bit or 16-bit grey, 10-bit grey, a depth the camera decides, and two kinds the save does not know.
namespace OutputFunction {
enum Enum : uint32_t
{
    Colour = 0,
    FirstGrey8 = 1,
    LastGrey8 = 7,
    FirstGrey16 = 8,
    LastGrey16 = 11,
    Unsaved12 = 12,
    Unsaved13 = 13,
    Grey16 = 14,
    AlternateColour = 15,
    Colour16 = 16,
    CameraDefined = 17,
    Grey10 = 18,
};
} // namespace OutputFunction

/// The bit depth and format code that the services function expects for an output function.
int32_t ChooseSaveFormat(uint32_t sessionId, uint32_t function, uint32_t& bitDepth, uint32_t& formatCode)
{
    constexpr uint32_t kFormatPlain = 0;
    constexpr uint32_t kFormatGrey = 17;
    constexpr uint32_t kFormatWideColour = 4;
    constexpr uint32_t kColourBits = 32;
    constexpr uint32_t kGrey8Bits = 8;
    constexpr uint32_t kGrey16Bits = 16;
    constexpr uint32_t kGrey10Bits = 10;
    constexpr uint32_t kCameraTypeColour = 6;
    constexpr uint32_t kWideColourBits = 23;
    using namespace OutputFunction;
    if (function == Colour || function == AlternateColour || function == Colour16) {
        bitDepth = kColourBits, formatCode = kFormatPlain;
    } else if (function >= FirstGrey8 && function <= LastGrey8) {
        bitDepth = kGrey8Bits, formatCode = kFormatGrey;
    } else if ((function >= FirstGrey16 && function <= LastGrey16) || function == Grey16) {
        bitDepth = kGrey16Bits, formatCode = kFormatGrey;
    } else if (function == Grey10) {
        bitDepth = kGrey10Bits, formatCode = kFormatGrey;
    } else if (function == CameraDefined) {
        uint32_t cameraType = 0;
        if (const int32_t status = ReadAttribute(sessionId, kAttrCameraType, cameraType); status < 0)
            return status;
        if (const int32_t status = ReadAttribute(sessionId, kAttrBitDepth, bitDepth); status < 0)
            return status;
        formatCode = cameraType == kCameraTypeColour && bitDepth > kWideColourBits ? kFormatWideColour : kFormatGrey;
    } else {
        // Unsaved12, Unsaved13 and anything above: the services decide what the code means.
        bitDepth = 0, formatCode = function;
    }
    return 0;
}

} // namespace

extern "C" {

int32_t imgQuantize_WB(const uint32_t* image, uint32_t width, uint32_t height, uint32_t rowPixels, uint32_t* palette,
                       uint8_t* indices)
{
    // 256 KB in the call's frame: the quantizer allocates nothing.
    std::array<ColourCount, kColourCodes> histogram;
    for (uint32_t c = 0; c < kColourCodes; ++c)
        histogram[c] = {static_cast<uint16_t>(c), 0};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ++histogram[ColourCode(image[size_t{y} * rowPixels + x])].count;

    std::sort(histogram.begin(), histogram.end(),
              [](const ColourCount& a, const ColourCount& b) { return a.count > b.count; });
    for (uint32_t k = 0; k < kPaletteSize; ++k) {
        palette[k] = histogram[k].code;
        histogram[k].count = k;
    }
    if (histogram[kPaletteSize].count != 0)
        for (uint32_t i = kPaletteSize; i < kColourCodes && histogram[i].count != 0; ++i)
            histogram[i].count = NearestPaletteIndex(histogram, histogram[i].code);
    std::sort(histogram.begin(), histogram.end(),
              [](const ColourCount& a, const ColourCount& b) { return a.code < b.code; });

    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            *indices++ = static_cast<uint8_t>(histogram[ColourCode(image[size_t{y} * rowPixels + x])].count);
    for (uint32_t k = 0; k < kPaletteSize; ++k)
        palette[k] = UndecimateColor(palette[k]);
    return 0;
}

int32_t imgBayerColorDecode(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                            uint8_t a10, Word a11, Word a12)
{
    return CallServices<BayerColorDecodeFunction>("Gen_BayerColorDecode", a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11,
                                                  a12);
}

int32_t imgCalculateBayerColorLUT(Word a1, Word a2, Word a3, Word a4, double a5, double a6, double a7)
{
    return CallServices<BayerColorLutFunction>("Gen_CalculateBayerColorLUT", a1, a2, a3, a4, a5, a6, a7);
}

int32_t imgSessionSaveBufferEx(uint32_t sessionId, const void* buffer, const char* fileName)
{
    uint32_t function = 0;
    if (const int32_t status = ReadAttribute(sessionId, kAttrStcOutputFunction, function); status < 0)
        return status;
    uint32_t bitDepth = 0;
    uint32_t formatCode = 0;
    if (const int32_t status = ChooseSaveFormat(sessionId, function, bitDepth, formatCode); status < 0)
        return status;
    uint32_t rowPixels = 0;
    if (const int32_t status = ReadAttribute(sessionId, kAttrRowPixels, rowPixels); status < 0)
        return status;
    uint32_t height = 0;
    if (const int32_t status = ReadAttribute(sessionId, kAttrRoiHeight, height); status < 0)
        return status;
    uint32_t bytesPerPixel = 0;
    if (const int32_t status = ReadAttribute(sessionId, kAttrBytesPerPixel, bytesPerPixel); status < 0)
        return status;
    // The services read the session's image out of the buffer: a driver buffer too small for it is not read past
    // its end. The caller sizes its own.
    const std::optional<uint32_t> room = BufferManager::RoomFrom(buffer);
    if (room && *room < uint64_t{rowPixels} * height * bytesPerPixel)
        return kErrBufferTooSmall;
    return CallServices<SaveBufferFunction>("Gen_SaveBuffer", fileName, buffer, bitDepth, formatCode, rowPixels,
                                            height);
}

int32_t imgPlotDC2(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9)
{
    return PlotStatus(CallServices<PlotFunction>("Gen_PlotImageToDC", a1, a2, a3, a4, a5, a6, a7, a8, a9));
}

int32_t imgPlot2(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9)
{
    return PlotStatus(CallServices<PlotFunction>("Gen_PlotImage", a1, a2, a3, a4, a5, a6, a7, a8, a9));
}

int32_t imgPlotDC(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8)
{
    return imgPlotDC2(a1, a2, a3, a4, a5, a6, a7, a8, kPlotDefaultNinthWord);
}

int32_t imgPlot(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8)
{
    return imgPlot2(a1, a2, a3, a4, a5, a6, a7, a8, kPlotDefaultNinthWord);
}

} // extern "C"
