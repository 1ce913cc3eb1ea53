// The untyped face of every board and acquisition-unit attribute, and the memory that attributes are made from:
// prototypes of the default tables in a fixed pool, per-owner copies on the platform heap.
#pragma once

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/PoolAllocated.h"

#include "platform/ksl/Status.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

// The target's pool is 147,456 bytes of 4-byte objects; pointers and vtables grow with the build, so does the pool.
using AttributePool = FixedPool<147456 / 4 * sizeof(void*)>;

/// Prototypes of the default tables come from the attribute pool (`new (Attribute::kDefaultPool) ...`), copies
/// for owners from the heap.
class Attribute : public PoolAllocated<Attribute>
{
public:
    static AttributePool& Pool();

    virtual ~Attribute() = default;

    /// A copy of the same class bound to `owner`, or null. Null at once when the status holds an error; -50352 when
    /// memory is short.
    virtual Attribute* Duplicate(void* owner, int32_t& status) const = 0;
    /// The value at `value`, handed to Set. Nothing with an error held; 0xBFF6009D for a null pointer.
    virtual void SetFromVoidPtr(const void* value, int32_t& status) = 0;
    /// Get's value, stored at `value`. Nothing with an error held; 0xBFF6009D for a null pointer.
    virtual void GetAsVoidPtr(void* value, int32_t& status) const = 0;
    /// Board attributes have nothing to check.
    virtual void Validate(int32_t& status);
    /// One value text, always, whatever Get thinks of the owner's state; the status is left alone.
    virtual void WriteToStream(FILE* file, int32_t& status) const = 0;
    /// One value text. Text that cannot be read gives 0xBFF6009D and sets nothing; Set's refusals are dropped.
    virtual void ReadFromStream(FILE* file, int32_t& status) = 0;
    virtual uint32_t GetAttributeType() const = 0;
    /// Bytes of the value in a caller's buffer; for a text its length without the NUL.
    virtual uint32_t GetSize() const = 0;

protected:
    Attribute() = default;
    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = delete;

    /// Makes the copy that Duplicate returns.
    template <typename Copy, typename... Arguments>
    static Copy* NewCopy(int32_t& status, Arguments&&... arguments)
    {
        if (vexa::Failed(status))
            return nullptr;
        Copy* copy = new Copy(std::forward<Arguments>(arguments)...);
        if (copy == nullptr)
            vexa::SetError(status, kKslStatusOutOfMemory);
        return copy;
    }
};
