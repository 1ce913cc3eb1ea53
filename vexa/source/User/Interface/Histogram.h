// The brightness histogram behind the auto-exposure export: counting loops over 8-bit, 16-bit and colour pixels,
// and the black and white positions of a histogram's 1 % and 99 % points.
#pragma once

#include <cstdint>

/// Each adds one count per pixel, `count` pixels `step` samples apart, to the counter of the pixel's value. No bound
/// is checked: 8-bit and 32-bit colour pixels need 256 counters, 16-bit and 64-bit colour ones 65536.
void HistogramAdd8Bit(const uint8_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram);
void HistogramAdd16Bit(const uint16_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram);
/// The luminance of the first three 8-bit components: blue first, red third.
void HistogramAddColor32(const uint8_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram);
/// The luminance of the first three 16-bit components.
void HistogramAddColor64(const uint16_t* pixels, uint32_t count, uint32_t step, uint32_t* histogram);

/// The layouts of the auto-exposure image (attribute 0x3FF604EF): colour, first component only, or monochrome.
enum class ExposureLayout
{
    Colour,
    FirstComponent,
    Monochrome,
};

/// The counters an image of `bits` bits per component is counted into: every value its 8-bit or 16-bit samples can
/// hold, so that a sample holding more bits than the unit says lands beyond the 2^bits counters that
/// ExposurePositions reads.
uint32_t ExposureCounters(uint32_t bits);

/// Counts the samples of an image of `bytes` bytes into `histogram` (ExposureCounters(bits) counters, zeroed by the
/// caller) and gives the number of values counted in `counted`. 0xBFF60001 for a layout or sample size it cannot
/// count.
int32_t CountExposureSamples(const void* image, uint32_t bytes, uint32_t components, uint32_t padding, uint32_t bits,
                             ExposureLayout layout, uint32_t* histogram, uint32_t& counted);

/// Makes the histogram of `levels` counters cumulative and gives the fractional positions of its 1 % and 99 % points
/// among `counted` values.
void ExposurePositions(uint32_t* histogram, uint32_t levels, uint32_t counted, double& black, double& white);
