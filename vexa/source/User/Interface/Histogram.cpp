/*
 * Counts pixel values into counters the caller owns, then finds where the dark and bright ends of
 * the distribution lie. CountExposureSamples checks layout and sample size and picks one of four
 * counting functions, which share the Add loop and differ in how a pixel becomes a bin.
 * ExposurePositions then turns the same counters into running totals and interpolates two
 * positions, so counting must be finished first.
 */
#include "vexa/source/User/Interface/Histogram.h"

#include "vexa/VexaStatus.h"

#include <cmath>

namespace {

// The weights sum to 1, so a full-scale pixel stays in range: 255 in all three components becomes
// 255.5 with the rounding and lands in bin 255.
constexpr double kBlueWeight = 0.114;
constexpr double kGreenWeight = 0.587;
constexpr double kRedWeight = 0.299;
constexpr double kRounding = 0.5;
constexpr double kBlackPoint = 0.01;
constexpr double kWhitePoint = 0.99;
constexpr uint32_t kBitsPerByte = 8;
constexpr uint32_t kByteValues = 256;
constexpr uint32_t kWordValues = 65536;
constexpr uint32_t kColourComponents = 3;

/// Summed in this order, each step one fused multiply-add, so every build gives the same bin.
template <typename Sample>
uint32_t Luminance(const Sample* pixel)
{
    double t = kBlueWeight * pixel[0];
    t = std::fma(kRedWeight, pixel[2], t);
    t = std::fma(kGreenWeight, pixel[1], t);
    return static_cast<uint32_t>(t + kRounding);
}

template <typename Sample, typename Bin>
void Add(const Sample* pixels, uint32_t count, uint32_t step, uint32_t* histogram, Bin bin)
{
    for (uint32_t i = 0; i < count; ++i, pixels += step)
        ++histogram[bin(pixels)];
}

double Position(const uint32_t* cumulative, uint32_t levels, uint32_t counted, double point)
{
    const double wanted = counted * point;
    // Truncated, so a target below one value stops the search at once: 1 % of 50 values is 0.5,
    // and the position is 0.0.
    const auto threshold = static_cast<uint32_t>(wanted);
    uint32_t k = 0;
    while (k + 1 < levels && cumulative[k] < threshold)
        ++k;
    if (k == 0)
        return 0.0;
    // Totals 2, 6, 10 of 10 values at 0.99 want 9.9, stop at k = 2 and give 1 + 3.9 / 4 = 1.975.
    // The span is 0 only when the levels ran out before the threshold was reached and the last
    // counter is empty.
    const double below = cumulative[k - 1];
    const double span = double(cumulative[k]) - below;
    return span == 0.0 ? double(k - 1) : (k - 1) + (wanted - below) / span;
}

} // namespace

void HistogramAdd8Bit(const uint8_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram)
{
    Add(pixels, count, step, histogram, [](const uint8_t* p) { return *p; });
}

void HistogramAdd16Bit(const uint16_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram)
{
    Add(pixels, count, step, histogram, [](const uint16_t* p) { return *p; });
}

void HistogramAddColor32(const uint8_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram)
{
    Add(pixels, count, step, histogram, [](const uint8_t* p) { return Luminance(p); });
}

void HistogramAddColor64(const uint16_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram)
{
    Add(pixels, count, step, histogram, [](const uint16_t* p) { return Luminance(p); });
}

uint32_t ExposureCounters(uint32_t bits)
{
    return bits <= kBitsPerByte ? kByteValues : kWordValues;
}

int32_t CountExposureSamples(const void* image, uint32_t bytes, uint32_t components, uint32_t padding, uint32_t bits,
                             ExposureLayout layout, uint32_t* histogram, uint32_t& counted)
{
    // Rounds up to whole bytes: 10 bits take 2, while 17 bits give 3 and are refused.
    const uint32_t bytesPerSample = (bits + kBitsPerByte - 1) / kBitsPerByte;
    const uint32_t step = components + padding;
    counted = 0;
    if (bytesPerSample != 1 && bytesPerSample != 2)
        return kErrNotSupported;
    const uint32_t samples = bytes / bytesPerSample;
    const auto* bytePixels = static_cast<const uint8_t*>(image);
    const auto* wordPixels = static_cast<const uint16_t*>(image);
    if (layout == ExposureLayout::Monochrome) {
        if (components != 1)
            return kErrNotSupported;
        counted = samples;
        if (bytesPerSample == 1)
            HistogramAdd8Bit(bytePixels, counted, 1, histogram);
        else
            HistogramAdd16Bit(wordPixels, counted, 1, histogram);
        return 0;
    }
    // A pixel has at least the three components the colour luminance reads.
    if (step == 0 || (layout == ExposureLayout::Colour && step < kColourComponents))
        return kErrNotSupported;
    // A pixel cut off at the end is dropped: 14 one-byte samples with step 4 count as 3 pixels.
    counted = samples / step;
    const bool colour = layout == ExposureLayout::Colour;
    if (bytesPerSample == 1)
        colour ? HistogramAddColor32(bytePixels, counted, step, histogram)
               : HistogramAdd8Bit(bytePixels, counted, step, histogram);
    else
        colour ? HistogramAddColor64(wordPixels, counted, step, histogram)
               : HistogramAdd16Bit(wordPixels, counted, step, histogram);
    return 0;
}

void ExposurePositions(uint32_t* histogram, uint32_t levels, uint32_t counted, double& black, double& white)
{
    for (uint32_t i = 1; i < levels; ++i)
        histogram[i] += histogram[i - 1];
    black = Position(histogram, levels, counted, kBlackPoint);
    white = Position(histogram, levels, counted, kWhitePoint);
}
