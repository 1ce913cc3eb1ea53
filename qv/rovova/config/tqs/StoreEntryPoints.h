// The eight entry points of the store modules "tqs.out" and "tqsutils.out", found by name once they are loaded.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <cstdint>

namespace qv::tagger::config::tqs {

/// What `tqsGetConfigurationEx` reads: fifteen pointer-wide words. Word 1 announces the words that carry a value,
/// bit k for word k + 2.
struct QexParameterBlock
{
    static constexpr uint32_t kWords = 15;
    uintptr_t words[kWords] = {};
};

namespace block {
inline constexpr uint32_t kSizeWord = 0;
inline constexpr uint32_t kFlagsWord = 1;
inline constexpr uint32_t kMachineNameWord = 2;
inline constexpr uint32_t kOptionsWord = 3;
inline constexpr uint32_t kGroupNameWord = 7;

/// The size the store expects in word 0.
inline constexpr uintptr_t kSize = 60;
inline constexpr uintptr_t kBaseFlags = 0x22;
inline constexpr uintptr_t kMachineNameFlag = 0x1;
inline constexpr uintptr_t kOptions = 0x1840;

constexpr uintptr_t FlagOf(uint32_t word)
{
    return uintptr_t(1) << (word - 2);
}
} // namespace block

using TqsGetConfigurationFunction = int32_t (*)(uint32_t b, uint32_t a, ItqsConfiguration3** configuration);
using TqsGetConfigurationExFunction = int32_t (*)(const QexParameterBlock* block, ItqsConfiguration3** configuration);
using TqsInitializeFunction = int32_t (*)(int32_t options);
using TqsFinalizeFunction = int32_t (*)();
using TqsU32ToStringFunction = char16_t* (*)(uint32_t value);
using TqsGuidFromStringFunction = bxl::Guid (*)(const char16_t* text);
using TqsGuidToStringFunction = char16_t* (*)(bxl::Guid id);
using TqsFreeFunction = void (*)(void* buffer);

} // namespace qv::tagger::config::tqs
