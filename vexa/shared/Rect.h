// The rectangle of the driver and the configuration server: an acquisition window, a region or a maximum image.
#pragma once

#include <cstdint>

namespace QVVEXAShared {

/// Six signed words in this memory order: left, width, top, height, right, bottom. Right and bottom always follow from
/// the other four: every copy computes them again, so a rectangle never carries stale edges.
struct Rect
{
    int32_t left = 0;
    int32_t width = 0;
    int32_t top = 0;
    int32_t height = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    Rect() = default;
    /// Arguments in reading order, not memory order.
    Rect(int32_t left_, int32_t top_, int32_t width_, int32_t height_)
        : left(left_), width(width_), top(top_), height(height_)
    {
        Derive();
    }
    Rect(const Rect& other) : left(other.left), width(other.width), top(other.top), height(other.height) { Derive(); }
    Rect& operator=(const Rect& other)
    {
        left = other.left;
        width = other.width;
        top = other.top;
        height = other.height;
        Derive();
        return *this;
    }

    friend bool operator==(const Rect& a, const Rect& b)
    {
        return a.left == b.left && a.width == b.width && a.top == b.top && a.height == b.height && a.right == b.right &&
               a.bottom == b.bottom;
    }

private:
    // The target's arithmetic wraps; so does this, without undefined behaviour.
    void Derive()
    {
        right = static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(width));
        bottom = static_cast<int32_t>(static_cast<uint32_t>(top) + static_cast<uint32_t>(height));
    }
};

static_assert(sizeof(Rect) == 24, "a caller's buffer holds the six words");

} // namespace QVVEXAShared
