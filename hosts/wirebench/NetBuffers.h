// The engine's network-published variable buffers: bounded FIFOs and single points, each named by two words, with
// the module-side transfer functions and the value conversions between the engine's binary form and variants.
// Results are 0 on success. Modules see the buffers only through this header.
#pragma once

#include "hosts/wirebench/VariantHost.h"
#include "platform/util/Export.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wirebench {

/// The engine's timestamp: seconds since 1904-01-01 00:00:00 UTC and a binary fraction of a second.
using WBTime = TimeValue;

inline constexpr int32_t kNBOk = 0;
inline constexpr int32_t kNBNoSuchBuffer = -1;
inline constexpr int32_t kNBBadArgument = -2;
inline constexpr int32_t kNBConversionFailed = -3;

/// The engine's data type codes of a buffer element.
enum class NBType : uint32_t
{
    Double = 0,
    Single = 1,
    Int64 = 2,
    Int32 = 3,
    Int16 = 4,
    Int8 = 5,
    UInt64 = 6,
    UInt32 = 7,
    UInt16 = 8,
    UInt8 = 9,
    NumberArray = 10, ///< header, then up to p2 doubles
    Text = 11,        ///< header, then up to p2 UTF-16 units
    FirstArray = 12,  ///< 12 to 21: p1 values of code (type - 12)
    LastArray = 21,
    NumberArrays = 22, ///< p1 values of code 10
    Texts = 23,        ///< p1 values of code 11
    Boolean = 32,
};

/// Codes 10 and 11 open with this header; the elements follow it.
struct NBHeader
{
    uint32_t count; ///< elements in use, at most p2
    uint32_t reserved[5];
};
static_assert(sizeof(NBHeader) == 24);

/// Bytes of one element of (type, p1, p2) in 64 bits; 0 for an unknown code.
QV_EXPORT uint64_t NBTypeSize(uint32_t type, uint32_t p1, uint32_t p2);

// The engine's side: it makes the buffers and reads and writes them as its program runs.

struct NBRef
{
    uint32_t first;
    uint32_t second;
};

QV_EXPORT NBRef NBCreateFIFO(uint32_t elementSize, uint32_t capacity);
QV_EXPORT NBRef NBCreateSinglePoint(uint32_t elementSize);
QV_EXPORT bool NBExists(NBRef ref);

struct NBElement
{
    std::vector<uint8_t> bytes;
    WBTime time{};
    bool timestamped = false;
};

/// The oldest element (FIFO) or the value if it is new (single point); clears the single point's new flag.
QV_EXPORT std::optional<NBElement> NBEngineRead(NBRef ref);
/// Queues an element (a full FIFO refuses it) or replaces the single point's value and marks it new.
QV_EXPORT int32_t NBEngineWrite(NBRef ref, const void* bytes, uint32_t size);
QV_EXPORT int32_t NBStoredErrorCode(NBRef ref);
QV_EXPORT uint32_t NBCount(NBRef ref);

} // namespace wirebench

// The module's side. The first two arguments name the buffer; the trailing flag is always false from the modules.

/// A full FIFO drops its oldest element for the new one and reports `overflowed` 1; otherwise 0.
QV_EXPORT int32_t WBNBFIFOWriteInternal(uint32_t ref1, uint32_t ref2, uint32_t timestamped, const void* value,
                                        const wirebench::WBTime* time, uint32_t* overflowed, bool flag);
/// `empty` 1 when nothing was queued; then the value buffer is untouched.
QV_EXPORT int32_t WBNBFIFOReadInternal(uint32_t ref1, uint32_t ref2, uint32_t timestamped, void* value,
                                       wirebench::WBTime* time, uint32_t* empty, bool flag);
QV_EXPORT int32_t WBNBFIFOWriteStoredErrorCode(uint32_t ref1, uint32_t ref2, int32_t code);
QV_EXPORT int32_t WBNBFIFODelete(uint32_t ref1, uint32_t ref2);
QV_EXPORT int32_t WBNBSinglePointWriteInternal(uint32_t ref1, uint32_t ref2, uint32_t timestamped, const void* value,
                                               const wirebench::WBTime* time, bool flag);
/// `empty` 1 when the engine never wrote; `isNew` 1 when it wrote since the last read, which clears it.
QV_EXPORT int32_t WBNBSinglePointReadInternal(uint32_t ref1, uint32_t ref2, uint32_t timestamped, void* value,
                                              wirebench::WBTime* time, uint32_t* empty, uint32_t* isNew, bool flag);
QV_EXPORT int32_t WBNBSinglePointWriteStoredErrorCode(uint32_t ref1, uint32_t ref2, int32_t code);
QV_EXPORT int32_t WBNBSinglePointDelete(uint32_t ref1, uint32_t ref2);

/// Writes the engine form of `value` into `buffer` of `size` bytes: numbers saturate into integers, booleans are
/// numbers 0 and 1, texts and arrays are cut to the room that p1 and p2 give.
QV_EXPORT int32_t ConvertToNBStructure(void* buffer, const wirebench::VarDataValue* value, uint32_t type, uint32_t size,
                                       uint32_t p1, uint32_t p2);
/// Builds a new value, owning its payload, from the engine form in `buffer`.
QV_EXPORT int32_t ConvertToVarData(wirebench::VarDataValue* out, const void* buffer, uint32_t type, uint32_t size,
                                   uint32_t p1, uint32_t p2);
