// The engine's services that drivers call from their host variants: memory handles and array resizing, occurrences,
// clean-up procedures run when a client program stops, and the class name of the target. The engine's own side
// (making occurrences, waiting on them, running and stopping client programs) is in namespace wirebench below.
#pragma once

#include "platform/util/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// A relocatable block of the engine's memory manager: the handle points to the block's current address.
using UHandle = void**;

/// Codes of the memory manager and the engine.
inline constexpr int32_t kWBNoError = 0;
inline constexpr int32_t kWBOutOfMemory = 2;
inline constexpr int32_t kWBBadArgument = 1;
inline constexpr int32_t kWBNotFound = 42;

/// The element types of NumericArrayResize.
enum WBNumericType : int32_t
{
    kWBTypeI8 = 1,
    kWBTypeI16 = 2,
    kWBTypeI32 = 3,
    kWBTypeI64 = 4,
    kWBTypeU8 = 5,
    kWBTypeU16 = 6,
    kWBTypeU32 = 7,
    kWBTypeU64 = 8,
    kWBTypeSingle = 9,
    kWBTypeDouble = 10,
};

/// A procedure run when the program that registered it stops; its data word is given back to it.
using WBCleanupProc = int32_t (*)(uintptr_t data);

/// The modes of RTSetCleanupProc.
enum WBCleanupMode : int32_t
{
    kWBCleanupRemove = 0,
    kWBCleanupOnStop = 2,
    /// For the length of one blocking call of the calling thread; (no procedure, 0, this mode) withdraws it.
    kWBCleanupDuringCall = 6,
};

extern "C" {

/// A new handle of `size` bytes, zero-filled; null when memory is short.
QV_EXPORT UHandle DSNewHandle(size_t size);
/// Frees a handle; kWBBadArgument for one this manager did not make (or made and freed).
QV_EXPORT int32_t DSDisposeHandle(UHandle handle);
/// The size of a live handle's block, 0 for anything else.
QV_EXPORT size_t DSGetHandleSize(UHandle handle);

/// Makes *handle an array of `dimensions` 32-bit sizes followed by `count` elements of `type`, keeping what it held
/// (a null *handle gets a new one). The sizes are not written: the caller sets them.
QV_EXPORT int32_t NumericArrayResize(int32_t type, int32_t dimensions, UHandle* handle, size_t count);

/// Fires an occurrence: every waiter on it wakes. kWBNotFound for an occurrence the engine did not make.
QV_EXPORT int32_t Occur(uint32_t occurrence);

/// Registers (kWBCleanupOnStop, kWBCleanupDuringCall) or removes (kWBCleanupRemove) `proc` with `data` for the
/// calling client program.
QV_EXPORT int32_t RTSetCleanupProc(WBCleanupProc proc, uintptr_t data, int32_t mode);

/// Leaves in *name (a handle that starts null) a string handle with the class name of the target: a 32-bit length
/// followed by the bytes. The target reference is the engine's and is not looked into here.
QV_EXPORT int32_t TargetClassName(const void* target, UHandle* name);
}

namespace wirebench {

/// The class name the controller reports as its target: [wirebench] target_class in platform.ini.
inline constexpr const char* kDefaultTargetClass = "QV.RT.Controller";

/// A new occurrence, never 0.
QV_EXPORT uint32_t NewOccurrence();
QV_EXPORT void DisposeOccurrence(uint32_t occurrence);
/// How often the occurrence has fired since it was made.
QV_EXPORT uint64_t OccurrenceCount(uint32_t occurrence);
/// Waits until the occurrence has fired more than `seen` times; false when the time ran out first or it is unknown.
QV_EXPORT bool WaitOnOccurrence(uint32_t occurrence, uint64_t seen, uint32_t timeoutMs);

/// The client program the calling thread runs; 0 is the engine itself.
QV_EXPORT uint32_t CurrentClient();
/// Runs the calling thread as `client` while it lives.
class QV_EXPORT ClientScope
{
public:
    explicit ClientScope(uint32_t client);
    ~ClientScope();
    ClientScope(const ClientScope&) = delete;
    ClientScope& operator=(const ClientScope&) = delete;

private:
    uint32_t m_previous;
};
/// Stops a client program: its clean-up procedures run once each, on the calling thread, newest first. Answers how
/// many ran.
QV_EXPORT uint32_t StopClient(uint32_t client);
/// The registrations of a client that are still waiting.
QV_EXPORT uint32_t CleanupCount(uint32_t client);

/// A string handle's text, empty for a null handle.
QV_EXPORT std::string HandleText(UHandle handle);
/// A new string handle holding `text`; null when memory is short.
QV_EXPORT UHandle NewStringHandle(const std::string& text);

} // namespace wirebench
