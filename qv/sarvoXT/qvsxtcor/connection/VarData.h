// The host's 16-byte variant, as far as a socket attribute uses it: the type word and a Boolean value.
#pragma once

#include <cstdint>
#include <cstring>

class VarData
{
public:
    static constexpr uint32_t k_vtEmpty = 1;
    static constexpr uint32_t k_vtBoolean = 2;
    static constexpr uint32_t k_TypeCodeMask = 0xFFFF;

    VarData() = default;
    static VarData Boolean(bool value)
    {
        VarData data;
        data.type_ = k_vtBoolean;
        data.value_[0] = value ? 1 : 0;
        return data;
    }
    static VarData Code32(uint32_t value)
    {
        VarData data;
        data.type_ = 13;
        std::memcpy(data.value_, &value, sizeof value);
        return data;
    }

    uint32_t type() const { return type_; }
    /// True and the value when the type code is Boolean.
    bool getBoolean(bool& value) const
    {
        if ((type_ & k_TypeCodeMask) != k_vtBoolean)
            return false;
        value = value_[0] != 0;
        return true;
    }

private:
    uint32_t type_ = k_vtEmpty;
    uint32_t filler_ = 0;
    unsigned char value_[8] = {};
};
