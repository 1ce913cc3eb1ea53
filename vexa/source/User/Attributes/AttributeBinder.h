// Binders: one attribute id tied to a value that lives outside any unit (a key of an old-style camera file or of an
// interface file, or a setting of a camera file's interface section), in the file's terms. A binder turns its value
// into text and back, copies itself, and moves the value into a unit's attributes or fetches it from them.
#pragma once

#include "vexa/source/User/Attributes/AttributeAdaptors.h"
#include "vexa/source/User/Attributes/AttributeBinderUnit.h"
#include "vexa/source/User/Attributes/AttributeValues.h"
#include "vexa/source/User/Attributes/PoolAllocated.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The target's pool is 12,288 bytes of 4-byte objects; pointers and vtables grow with the build, so does the pool.
using AttributeBinderPool = FixedPool<12288 / 4 * sizeof(void*)>;

/// Binders of static key tables come from the binder pool (`new (AttributeBinderBase::kDefaultPool) ...`), the
/// others from the heap or from memory their holder provides.
/// The key of a binder that serves no attribute: its value lives in the file only and never touches the unit.
inline constexpr uint32_t kFileOnlyKey = 0;

class AttributeBinderBase : public PoolAllocated<AttributeBinderBase>
{
public:
    static AttributeBinderPool& Pool();

    /// Which side Update changes. Any other value makes Update do nothing.
    enum UpdateTarget : uint32_t
    {
        UpdateAttribute = 0, // the binder's value is written into the unit
        UpdateBinder = 1,    // the unit's value is read into the binder
    };

    explicit AttributeBinderBase(uint32_t key) : m_key(key) {}
    virtual ~AttributeBinderBase() = default;

    /// The attribute id; kFileOnlyKey for a binder that serves none.
    uint32_t GetKey() const { return m_key; }

    /// A heap copy with the same key, value and adaptor; null when memory is short.
    virtual AttributeBinderBase* Clone() const = 0;
    virtual void Update(AttributeBinderUnit* unit, UpdateTarget target, int32_t& status) = 0;
    virtual void PrintAttribute() const {}
    virtual void SetFromString(const char* text, int32_t& status) = 0;
    /// The value as text, never more than `size` bytes with the NUL.
    virtual void GetAsString(char* buffer, uint32_t size) = 0;
    /// The value into, or from, caller storage of the value's type; a text's storage is a KPString.
    virtual void GetAsVoidPtr(void* buffer) = 0;
    virtual void SetFromVoidPtr(const void* buffer) = 0;

protected:
    AttributeBinderBase(const AttributeBinderBase&) = default;
    AttributeBinderBase& operator=(const AttributeBinderBase&) = delete;

private:
    uint32_t m_key;
};

namespace BinderText {
// The INI forms of binder values.
void Parse(const char* text, uint32_t& value, int32_t& status);
void Parse(const char* text, double& value, int32_t& status);
void Parse(const char* text, KPString& value, int32_t& status);
void Parse(const char* text, u64& value, int32_t& status);
void Format(const uint32_t& value, char* buffer, uint32_t size);
void Format(const double& value, char* buffer, uint32_t size);
void Format(const KPString& value, char* buffer, uint32_t size);
void Format(const u64& value, char* buffer, uint32_t size);
} // namespace BinderText

/// A binder's value of type T.
template <typename T>
class AttributeBinderType : public AttributeBinderBase
{
public:
    using Value = T;

    void SetFromString(const char* text, int32_t& status) override
    {
        if constexpr (HasText)
            BinderText::Parse(text, m_value, status);
    }
    void GetAsString(char* buffer, uint32_t size) override
    {
        if constexpr (HasText)
            BinderText::Format(m_value, buffer, size);
    }
    void GetAsVoidPtr(void* buffer) override { Copy(&m_value, buffer); }
    void SetFromVoidPtr(const void* buffer) override { Copy(buffer, &m_value); }

    const T& GetValue() const { return m_value; }

protected:
    AttributeBinderType(uint32_t key, const T& value) : AttributeBinderBase(key), m_value(value) {}
    AttributeBinderType(const AttributeBinderType&) = default;

    T m_value;

private:
    // Rectangles and vectors have no INI form.
    static constexpr bool HasText = std::is_same_v<T, uint32_t> || std::is_same_v<T, double> ||
                                    std::is_same_v<T, KPString> || std::is_same_v<T, u64>;

    static void Copy(const void* from, void* to)
    {
        if (from == to)
            return;
        if constexpr (std::is_same_v<T, KPString> || std::is_same_v<T, Rect>)
            *static_cast<T*>(to) = *static_cast<const T*>(from);
        else
            std::memcpy(to, from, sizeof(T));
    }
};

/// The binder of value type T with its adaptor. The value starts at zero.
template <typename T, typename Adaptor>
class AttributeBinder final : public AttributeBinderType<T>
{
public:
    AttributeBinder(uint32_t key, const T& value = T{}, const Adaptor& adaptor = Adaptor{})
        : AttributeBinderType<T>(key, value), m_adaptor(adaptor)
    {}

    /// A binder of a static key table, in the binder pool.
    static AttributeBinder* Create(uint32_t key, const Adaptor& adaptor = Adaptor{})
    {
        return new (AttributeBinderBase::kDefaultPool) AttributeBinder(key, T{}, adaptor);
    }

    AttributeBinderBase* Clone() const override { return new AttributeBinder(*this); }

    /// UpdateAttribute: the board's attribute of the key when the board has one, else the unit's; a refusal of
    /// the write in the unit's present state (0xBFF60044) is dropped, any other merged into the status.
    /// UpdateBinder: the board's value when the board has the key, else the unit's; the value is stored even when Get
    /// refused. An attribute of the key that holds another type is neither read nor written: 0xBFF60056. An error
    /// held on entry is never cleared.
    void Update(AttributeBinderUnit* unit, AttributeBinderBase::UpdateTarget target, int32_t& status) override
    {
        if (this->GetKey() == kFileOnlyKey || unit == nullptr)
            return;
        if (target == AttributeBinderBase::UpdateAttribute)
            WriteToUnit(*unit, status);
        else if (target == AttributeBinderBase::UpdateBinder)
            ReadFromUnit(*unit, status);
    }

    const Adaptor& GetAdaptor() const { return m_adaptor; }

private:
    AttributeBinder(const AttributeBinder&) = default;

    /// Where a map stands on the key: its attribute of T, its catch-all of T when it has no attribute of the key,
    /// or a mismatch (an attribute of another type, or no catch-all) that is neither read nor written.
    static TypedAttribute<T>* Lookup(const AttributeMap& map, uint32_t key)
    {
        Attribute* found = map.Find(key);
        if (found == nullptr)
            found = map.Find(AttributeValueTraits<T>::fallbackId);
        return dynamic_cast<TypedAttribute<T>*>(found);
    }

    /// The board map holds the key with a value of another type.
    static bool IsMismatch(const AttributeMap& map, uint32_t key)
    {
        const Attribute* found = map.Find(key);
        return found != nullptr && dynamic_cast<const TypedAttribute<T>*>(found) == nullptr;
    }

    static AttributeMap* BoardMap(AttributeBinderUnit& unit)
    {
        BoardAttributeOwner* board = unit.GetBoardAttributeOwner();
        return board == nullptr ? nullptr : &board->GetAttributeMap();
    }

    void WriteToUnit(AttributeBinderUnit& unit, int32_t& status)
    {
        T value{};
        if (!m_adaptor.ToAttribute(this->m_value, unit, value))
            return;
        int32_t own = kErrAttributeNotSupported;
        if (AttributeMap* board = BoardMap(unit)) {
            if (IsMismatch(*board, this->GetKey()))
                return vexa::SetError(status, kErrAttributeNotSupported);
            if (TypedAttribute<T>* attribute = Lookup(*board, this->GetKey())) {
                own = 0;
                attribute->Set(value, own);
            }
        }
        // The board's catch-all refuses with 0xBFF60056: the key is the unit's.
        if (own == kErrAttributeNotSupported) {
            own = 0;
            if (TypedAttribute<T>* attribute = Lookup(unit.GetUnitAttributeMap(), this->GetKey()))
                attribute->Set(value, own);
            else
                own = kErrAttributeNotSupported;
        }
        if (own == kErrAttributeNotWritable)
            return;
        vexa::MergeStatus(status, own);
    }

    void ReadFromUnit(AttributeBinderUnit& unit, int32_t& status)
    {
        if (AttributeMap* board = BoardMap(unit)) {
            if (IsMismatch(*board, this->GetKey()))
                return vexa::SetError(status, kErrAttributeNotSupported);
            if (TypedAttribute<T>* attribute = Lookup(*board, this->GetKey())) {
                // An error held on entry stays, 0xBFF60056 too: the read then ends with the board's value.
                const bool errorHeld = vexa::Failed(status);
                const T value = attribute->Get(status);
                if (errorHeld || status != kErrAttributeNotSupported) {
                    this->m_value = m_adaptor.ToBinder(value);
                    return;
                }
                status = 0;
            }
        }
        TypedAttribute<T>* attribute = Lookup(unit.GetUnitAttributeMap(), this->GetKey());
        if (attribute == nullptr)
            return vexa::SetError(status, kErrAttributeNotSupported);
        this->m_value = m_adaptor.ToBinder(attribute->Get(status));
    }

    Adaptor m_adaptor;
};

template <typename T>
using PlainAttributeBinder = AttributeBinder<T, AttributeAdaptors::SimpleAdaptor<T>>;
