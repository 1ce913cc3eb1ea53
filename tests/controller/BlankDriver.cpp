// A stand-in for the driver whose board delivers nothing: every export the start-up snap binds succeeds, and the snap
// hands back a driver buffer in which every byte is the same. It counts the ids it has open.
#include "vexa/vexa.h"

#include "platform/ksl/Package.h"

#include <array>
#include <atomic>

namespace {

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 4;
constexpr uint8_t kUnwritten = 0xA5;
constexpr uint32_t kInterfaceId = 0x10;
constexpr uint32_t kSessionId = 0x12;
constexpr uint32_t kFrameBytes = kWidth * kHeight;

std::array<uint8_t, kFrameBytes> g_frame = [] {
    std::array<uint8_t, kFrameBytes> frame{};
    frame.fill(kUnwritten);
    return frame;
}();
std::atomic<int> g_open{0};

int32_t Entry(tKPMainEvent)
{
    return 0;
}

/// Starts the stand-in as the driver starts itself: its load hands the entry to the package framework.
struct Glue
{
    Glue() { pkgModulePackageEventLog(kKPMainLoad, "", "", "kpMain", &Entry); }
} g_glue;

} // namespace

extern "C" {

VEXA_API int32_t imgInterfaceOpen(const char*, uint32_t* interfaceId)
{
    *interfaceId = kInterfaceId;
    ++g_open;
    return 0;
}

VEXA_API int32_t imgSessionOpen(uint32_t, uint32_t* sessionId)
{
    *sessionId = kSessionId;
    ++g_open;
    return 0;
}

VEXA_API int32_t imgSessionGetBufferSize(uint32_t, uint32_t* size)
{
    *size = static_cast<uint32_t>(g_frame.size());
    return 0;
}

VEXA_API int32_t imgGetAttribute(uint32_t, uint32_t attribute, void* value)
{
    *static_cast<uint32_t*>(value) = attribute == kAttrRoiWidth ? kWidth : kHeight;
    return 0;
}

VEXA_API int32_t imgSnap(uint32_t, void** bufAddr)
{
    *bufAddr = g_frame.data();
    return 0;
}

// The start refuses the frame before it saves it, so this is never reached; a call fails the start.
VEXA_API int32_t imgSessionSaveBufferEx(uint32_t, const void*, const char*)
{
    return -1;
}

VEXA_API int32_t imgClose(uint32_t, uint32_t)
{
    --g_open;
    return 0;
}

/// The interfaces and sessions opened and not yet closed.
VEXA_API int controller_blank_driver_open()
{
    return g_open;
}

} // extern "C"
