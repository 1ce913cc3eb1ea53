// The store module's entry points: starting the store and handing clients their configuration.
#include "hosts/store/StoreConfiguration.h"
#include "platform/util/Export.h"
#include "qv/rovova/config/tqs/StoreEntryPoints.h"

#include <atomic>
#include <new>

namespace {

using namespace qv::tagger::config::tqs;

std::atomic<int32_t> g_starts{0};

std::u16string TextOfWord(const QexParameterBlock& block, uint32_t word)
{
    if (!(block.words[block::kFlagsWord] & block::FlagOf(word)))
        return {};
    const auto* text = reinterpret_cast<const char16_t*>(block.words[word]);
    return text ? std::u16string(text) : std::u16string();
}

int32_t Open(const QexParameterBlock* block, ItqsConfiguration3** configuration)
{
    if (!configuration)
        return result::kPointer;
    *configuration = nullptr;
    if (!block || block->words[block::kSizeWord] != block::kSize)
        return result::kFail;
    auto* opened = new (std::nothrow)
        store::Configuration(TextOfWord(*block, block::kMachineNameWord), TextOfWord(*block, block::kGroupNameWord));
    if (!opened)
        return result::kFail;
    *configuration = opened;
    return result::kOk;
}

} // namespace

extern "C" {

QV_EXPORT int32_t tqsInitialize(int32_t)
{
    ++g_starts;
    return result::kOk;
}

QV_EXPORT int32_t tqsFinalize()
{
    --g_starts;
    return result::kOk;
}

QV_EXPORT int32_t tqsGetConfigurationEx(const QexParameterBlock* block, ItqsConfiguration3** configuration)
{
    return Open(block, configuration);
}

/// The older form opens the local configuration with no client group.
QV_EXPORT int32_t tqsGetConfiguration(uint32_t, uint32_t, ItqsConfiguration3** configuration)
{
    QexParameterBlock block;
    block.words[block::kSizeWord] = block::kSize;
    return Open(&block, configuration);
}
}
