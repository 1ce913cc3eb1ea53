// Reading and writing a unit's 32-bit attributes in the exports, where each step runs only while the status is
// still 0, and the geometry the grab and snap exports size their buffers by.
#pragma once

#include "vexa/source/User/Board/VEXAAcqUnit.h"

#include "vexa/VexaAttributes.h"

#include <cstdint>

namespace vexa {

inline uint32_t ReadWhileClear(const VEXAAcqUnit& unit, uint32_t id, int32_t& status)
{
    return status == 0 ? unit.GetAttributeValue<uint32_t>(id, status) : 0;
}

inline void WriteWhileClear(VEXAAcqUnit& unit, uint32_t id, uint32_t value, int32_t& status)
{
    if (status == 0)
        unit.SetAttributeValue<uint32_t>(id, value, status);
}

inline bool IsRunningOrPaused(const VEXAAcqUnit& unit)
{
    const uint32_t state = unit.GetExecutionState();
    return state == ExecutionState::Running || state == ExecutionState::Paused;
}

/// Where in its buffer an acquisition puts the image: the offsets in pixels and lines, and the pitch.
struct ImagePlacement
{
    uint32_t offsetPixels = 0;
    uint32_t offsetLines = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t rowPixels = 0;

    static ImagePlacement Read(const VEXAAcqUnit& unit, int32_t& status)
    {
        ImagePlacement placement;
        placement.offsetPixels = ReadWhileClear(unit, kAttrImageOffsetX, status);
        placement.offsetLines = ReadWhileClear(unit, kAttrImageOffsetY, status);
        placement.bytesPerPixel = ReadWhileClear(unit, kAttrBytesPerPixel, status);
        placement.rowPixels = ReadWhileClear(unit, kAttrRowPixels, status);
        return placement;
    }

    /// The image's first byte, from the start of the buffer.
    uint64_t ByteOffset() const { return (uint64_t{offsetLines} * rowPixels + offsetPixels) * bytesPerPixel; }

    /// A buffer that holds `height` lines of `width` pixels at this place.
    uint64_t BufferBytes(uint32_t width, uint32_t height) const
    {
        return ((uint64_t{height} + offsetLines) * rowPixels + offsetPixels + width) * bytesPerPixel;
    }
};

/// A size the 32-bit allocator can take; 0xBFF60003 for a larger one.
inline uint32_t CheckedBufferSize(uint64_t bytes, int32_t& status)
{
    if (bytes > UINT32_MAX) {
        SetError(status, kErrOutOfMemory);
        return 0;
    }
    return static_cast<uint32_t>(bytes);
}

} // namespace vexa
