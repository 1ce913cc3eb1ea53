// An attribute of one value type: typed Set and Get, and the untyped operations of Attribute built on them once per
// value type.
#pragma once

#include "vexa/source/User/Attributes/Attribute.h"
#include "vexa/source/User/Attributes/AttributeText.h"
#include "vexa/source/User/Attributes/AttributeValues.h"

#include <cstring>
#include <type_traits>

namespace AttributeImage {

// A caller's buffer holds the value as it lies in memory: a word, a double, a native u64, the six words of a Rect
// or the N entries of a vector.
template <typename T>
T Load(const void* buffer)
{
    T value{};
    std::memcpy(&value, buffer, sizeof(T));
    return value;
}

template <>
inline Rect Load<Rect>(const void* buffer)
{
    int32_t words[6];
    std::memcpy(words, buffer, sizeof(words));
    // Left, width, top, height; right and bottom are computed again.
    return Rect(words[0], words[2], words[1], words[3]);
}

template <>
inline KPString Load<KPString>(const void* buffer)
{
    return KPString(static_cast<const char*>(buffer));
}

template <typename T>
void Store(const T& value, void* buffer)
{
    std::memcpy(buffer, &value, sizeof(T));
}

template <>
inline void Store<Rect>(const Rect& value, void* buffer)
{
    const int32_t words[6] = {value.left, value.width, value.top, value.height, value.right, value.bottom};
    std::memcpy(buffer, words, sizeof(words));
}

/// The caller provides GetSize() + 1 bytes: the text and its NUL. A text that never got storage is stored empty.
template <>
inline void Store<KPString>(const KPString& value, void* buffer)
{
    auto* out = static_cast<char*>(buffer);
    const uint32_t length = value.c_str() == nullptr || value.failed() ? 0 : value.length();
    if (length != 0)
        std::memcpy(out, value.c_str(), length);
    out[length] = '\0';
}

} // namespace AttributeImage

template <typename T>
class TypedAttribute : public Attribute
{
public:
    using Value = T;

    void SetFromVoidPtr(const void* value, int32_t& status) override
    {
        if (vexa::Failed(status))
            return;
        if (value == nullptr)
            return vexa::SetError(status, kErrInvalidArgument);
        Set(AttributeImage::Load<T>(value), status);
    }

    void GetAsVoidPtr(void* value, int32_t& status) const override
    {
        if (vexa::Failed(status))
            return;
        if constexpr (std::is_same_v<T, KPString>) {
            // A text is read before the buffer is looked at; a null buffer's error wins over Get's.
            const KPString text = Get(status);
            if (value == nullptr) {
                status = kErrInvalidArgument;
                return;
            }
            AttributeImage::Store(text, value);
        } else {
            if (value == nullptr)
                return vexa::SetError(status, kErrInvalidArgument);
            AttributeImage::Store(Get(status), value);
        }
    }

    void WriteToStream(FILE* file, int32_t&) const override
    {
        int32_t own = 0;
        WriteAttributeText(file, Get(own));
    }

    void ReadFromStream(FILE* file, int32_t& status) override
    {
        T value{};
        if (!ReadAttributeText(file, value))
            return vexa::SetError(status, kErrInvalidArgument);
        int32_t own = 0;
        Set(value, own);
    }

    uint32_t GetAttributeType() const override { return AttributeValueTraits<T>::type; }

    uint32_t GetSize() const override
    {
        if constexpr (std::is_same_v<T, KPString>) {
            int32_t own = 0;
            const KPString text = Get(own);
            return text.failed() ? 0 : text.length();
        } else {
            return sizeof(T);
        }
    }

    virtual void Set(const T& value, int32_t& status) = 0;
    /// A refusal is reported in the status; the value returned then is given by each class.
    virtual T Get(int32_t& status) const = 0;

protected:
    TypedAttribute() = default;
    TypedAttribute(const TypedAttribute&) = default;
};

/// The zero value that a refused Get returns: 0, 0.0, an empty text, an all-zero Rect or vector.
template <typename T>
T ZeroValue()
{
    return T{};
}
