// The store module's entry points: starting the store and handing clients their configuration.
#include "hosts/store/OutsideCommits.h"
#include "hosts/store/StoreConfiguration.h"
#include "platform/util/Export.h"
#include "platform/util/StateRoot.h"
#include "qv/rovova/config/tqs/StoreEntryPoints.h"

#include <memory>
#include <mutex>

namespace {

using namespace qv::tagger::config::tqs;

/// The starts not yet finalised, and what follows other processes' commits while there are any.
struct Started
{
    std::mutex lock;
    int32_t starts = 0;
    std::unique_ptr<store::OutsideCommits> outsideCommits;
};

Started& TheStarts()
{
    // A store still started at exit stops its follower when `started` goes; the follower reads the state folder's
    // path until then, so that path is made first and goes after it.
    (void)util::StateRoot();
    static Started started;
    return started;
}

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
    int32_t status = result::kOk;
    auto database = store::Database::Acquire(status);
    if (status < 0)
        return status;
    *configuration = new store::Configuration(std::move(database), TextOfWord(*block, block::kMachineNameWord),
                                              TextOfWord(*block, block::kGroupNameWord));
    return result::kOk;
}

} // namespace

extern "C" {

/// While started, the store keeps its configuration in memory between sessions.
QV_EXPORT int32_t tqsInitialize(int32_t)
{
    try {
        Started& started = TheStarts();
        std::lock_guard guard(started.lock);
        if (started.starts == 0) {
            store::Database::Hold(true);
            int32_t status = result::kOk;
            try {
                started.outsideCommits = std::make_unique<store::OutsideCommits>(store::Database::Acquire(status));
            } catch (...) {
                store::Database::Hold(false);
                throw;
            }
        }
        ++started.starts;
        return result::kOk;
    } catch (const std::exception&) {
        return result::kFail;
    }
}

QV_EXPORT int32_t tqsFinalize()
{
    Started& started = TheStarts();
    std::lock_guard guard(started.lock);
    if (started.starts > 0 && --started.starts == 0) {
        started.outsideCommits.reset();
        store::Database::Hold(false);
    }
    return result::kOk;
}

QV_EXPORT int32_t tqsGetConfigurationEx(const QexParameterBlock* block, ItqsConfiguration3** configuration)
{
    try {
        return Open(block, configuration);
    } catch (const std::exception&) {
        return result::kOutOfMemory;
    }
}

/// The older form opens the local configuration with no client group.
QV_EXPORT int32_t tqsGetConfiguration(uint32_t, uint32_t, ItqsConfiguration3** configuration)
{
    QexParameterBlock block;
    block.words[block::kSizeWord] = block::kSize;
    return tqsGetConfigurationEx(&block, configuration);
}
}
