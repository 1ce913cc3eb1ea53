/* What the plain C hosts of this folder share: their checks, which leave a case with 1 and say what failed, and the
 * frames that the board's camera makes, against which they check every image. A host that includes this declares
 * p_imgSessionExamineBuffer2 and p_imgSessionReleaseBuffer, its bindings of those exports, before it. */
#pragma once

#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

#include "tests/support/HostFail.h"

enum
{
    /* The width of the camera's frames, in one-byte pixels. */
    kFrameColumns = 640,
    /* 183 is 1/7 modulo 256: a frame's number modulo 256 from its first pixel, 7 n. */
    kInverseOfSeven = 183,
};

/* Leaves the case with 1 when the call fails. */
#define CHECK(call)                                                                                                    \
    do {                                                                                                               \
        int32_t status_ = (call);                                                                                      \
        if (status_ < 0) {                                                                                             \
            fprintf(stderr, "line %d: %s failed: 0x%08X\n", __LINE__, #call, (unsigned)status_);                       \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)

/* Leaves the case with 1 when the call does not answer that status. */
#define EXPECT_STATUS(call, expected)                                                                                  \
    do {                                                                                                               \
        int32_t status_ = (call);                                                                                      \
        if (status_ != (int32_t)(expected)) {                                                                          \
            fprintf(stderr, "line %d: %s answered 0x%08X, not 0x%08X\n", __LINE__, #call, (unsigned)status_,           \
                    (unsigned)(expected));                                                                             \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)

/* Leaves the case with 1 when the condition does not hold. */
#define EXPECT(condition)                                                                                              \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "line %d: %s does not hold\n", __LINE__, #condition);                                      \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)

/* Binds p_name to the export of the module `driver` that the host opened, or ends the host with 1. */
#define BIND_EXPORT(name)                                                                                              \
    p_##name = (__typeof__(&name))dlsym(driver, #name);                                                                \
    if (p_##name == NULL)                                                                                              \
        return Fail(#name, dlerror());

/* The byte that the camera writes at column x of line y of the acquisition's frame n. */
static inline uint8_t FramePixel(uint32_t x, uint32_t y, uint32_t n)
{
    return (uint8_t)(x + 3 * y + 7 * n);
}

/* 0 when `lines` whole lines of frame n lie in the buffer, the session's region starting at its first line. */
static inline int CheckFrame(const void* buffer, uint32_t lines, uint32_t n)
{
    const uint8_t* image = (const uint8_t*)buffer;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < kFrameColumns; ++x)
            if (image[y * kFrameColumns + x] != FramePixel(x, y, n)) {
                fprintf(stderr, "frame %u: line %u column %u reads %u\n", (unsigned)n, (unsigned)y, (unsigned)x,
                        (unsigned)image[y * kFrameColumns + x]);
                return 1;
            }
    return 0;
}

/* 0 when the buffer holds some whole frame, whose number modulo 256 follows from its first pixel. */
static inline int CheckSomeFrame(const void* buffer, uint32_t lines)
{
    return CheckFrame(buffer, lines, (uint8_t)(kInverseOfSeven * *(const uint8_t*)buffer));
}

/* Examines `frames` buffers of the session's running list in turn, from buffer number `first` on: each is the one of
 * the `count` buffers at its place in the ring and holds its whole frame of `lines` lines. */
static inline int CheckRunningFrames(uint32_t session, void* const* buffers, uint32_t count, uint32_t lines,
                                     uint32_t first, uint32_t frames)
{
    uint32_t wanted = first;
    for (uint32_t k = 0; k < frames; ++k) {
        uint32_t number = 0;
        void* address = NULL;
        CHECK(p_imgSessionExamineBuffer2(session, wanted, &number, &address));
        EXPECT(number >= wanted);
        EXPECT(address == buffers[number % count]);
        const int wrong = CheckFrame(address, lines, number);
        CHECK(p_imgSessionReleaseBuffer(session));
        if (wrong != 0)
            return 1;
        wanted = number + 1;
    }
    return 0;
}
