// Bus objects: a device's register windows, its location on the bus, and the resolvers of its interrupt.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>

using tBusWindowType = uint32_t;
inline constexpr tBusWindowType kBusWindowMemoryMapped = 3;

/// Which base address register a window lies in: kBusAddressSpaceBar0 + n is BAR n.
using tBusAddressSpace = uint32_t;
inline constexpr tBusAddressSpace kBusAddressSpaceBar0 = 1;

/// How an access is ordered. On this host every access is complete when the call returns, so both orders hold
/// whether asked for or not.
using tBusAccessFlags = uint32_t;
/// The access is not moved before earlier accesses.
inline constexpr tBusAccessFlags kBusAccessOrdered = 0x40000000;
/// Writes still posted are pushed to the device before a read.
inline constexpr tBusAccessFlags kBusAccessFlushPosted = 0x80000000;

using tBusLocationSelector = uint32_t;
inline constexpr tBusLocationSelector kBusLocationBus = 0;
inline constexpr tBusLocationSelector kBusLocationDevice = 1;
inline constexpr tBusLocationSelector kBusLocationFunction = 2;

/// What a primary resolver answers.
using tBusInterruptStatusCode = uint32_t;
/// Not this device's interrupt, or nothing left for the deferred stage.
inline constexpr tBusInterruptStatusCode kBusInterruptNotRecognized = 0;
/// Work was recorded: the secondary resolver runs.
inline constexpr tBusInterruptStatusCode kBusInterruptRecognized = 1;

/// The interrupt line of a device; each device has one.
using tBusInterruptLine = uint32_t;
inline constexpr tBusInterruptLine kBusInterruptLineDevice = 0;
/// Whether other resolvers may share the line.
using tBusInterruptSharing = uint32_t;
inline constexpr tBusInterruptSharing kBusInterruptExclusive = 0;
inline constexpr tBusInterruptSharing kBusInterruptShared = 1;

class iBusInterruptResolver
{
public:
    virtual ~iBusInterruptResolver() = default;
    virtual tBusInterruptStatusCode resolveThisInterrupt() = 0;
};

/// A mapped register window; opaque.
struct tBusWindow;
/// An installed resolver pair; 0 names none.
using tBusInterruptRegistration = uint32_t;

/// The bus object of one device. After the device left the bus, reads answer all ones and writes are dropped.
class iBus
{
public:
    virtual ~iBus() = default;

    /// Maps the part of the address space from `start` to its end. Null when the status held an error, the type or
    /// space is not the device's, `start` lies outside, or the device is gone.
    virtual tBusWindow* mapWindow(tBusWindowType type, tBusAddressSpace space, uint32_t start,
                                  tStatus* status = nullptr) = 0;
    /// Releases the window and clears the caller's handle.
    virtual void releaseWindow(tBusWindow** window) = 0;

    /// An access that does not lie wholly inside the window reads all ones and writes nothing.
    virtual uint8_t read8(const tBusWindow* window, uint32_t offset, tBusAccessFlags flags) = 0;
    virtual uint16_t read16(const tBusWindow* window, uint32_t offset, tBusAccessFlags flags) = 0;
    virtual uint32_t read32(const tBusWindow* window, uint32_t offset, tBusAccessFlags flags) = 0;
    virtual void write8(const tBusWindow* window, uint32_t offset, uint8_t value, tBusAccessFlags flags) = 0;
    virtual void write16(const tBusWindow* window, uint32_t offset, uint16_t value, tBusAccessFlags flags) = 0;
    virtual void write32(const tBusWindow* window, uint32_t offset, uint32_t value, tBusAccessFlags flags) = 0;

    virtual uint32_t getLocation(tBusLocationSelector selector, tStatus* status = nullptr) const = 0;

    /// The primary resolver runs first on each interrupt of the device; the secondary, which may block, runs after
    /// it when it answered kBusInterruptRecognized. Both stay the caller's and must live until they are removed.
    virtual tBusInterruptRegistration installInterruptResolvers(tBusInterruptLine line, tBusInterruptSharing sharing,
                                                                iBusInterruptResolver* primary,
                                                                iBusInterruptResolver* secondary,
                                                                tStatus* status = nullptr) = 0;
    /// Removes the pair; waits for an interrupt that is being resolved.
    virtual void removeInterruptResolvers(tBusInterruptRegistration registration) = 0;
};

/// The bus object of the device at `busIndex` (kDevAttrBusIndex). Null when there is none.
iBus* busNewBusObject(uint32_t busIndex, tStatus* status = nullptr);
/// Removes its resolvers, releases its windows and deletes it.
void busDeleteBusObject(iBus* bus);

namespace ksl {

/// True while the calling thread runs a primary resolver: the interrupt-time stage, which must not block.
bool InInterruptContext();

} // namespace ksl
