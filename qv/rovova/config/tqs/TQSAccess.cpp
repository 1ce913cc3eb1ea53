#include "qv/rovova/config/tqs/TQSAccess.h"

#include "qv/rovova/config/tqs/QexLoader.h"
#include "qv/rovova/config/tqs/SharedLock.h"

namespace qv::tagger::config::tqs {

namespace {
constexpr const char* kSource = "qv/rovova/config/tqs/TQSAccess";
constexpr uint32_t kConfigurationLine = 62;
constexpr uint32_t kSynchronizeLine = 69;
} // namespace

void TQSAccessInitialize()
{
    QexInitialize();
}

void TQSAccessFinalize()
{
    QexFinalize();
}

StorageInterfaces openStorageInterfaces(const bxl::WideString& machineName)
{
    QexParameterBlock block;
    block.words[block::kSizeWord] = block::kSize;
    block.words[block::kFlagsWord] = block::kBaseFlags;
    if (!machineName.empty()) {
        block.words[block::kFlagsWord] |= block::kMachineNameFlag;
        block.words[block::kMachineNameWord] = reinterpret_cast<uintptr_t>(machineName.c_str());
    }
    block.words[block::kOptionsWord] = block::kOptions;
    block.words[block::kGroupNameWord] = reinterpret_cast<uintptr_t>(SharedLock::GroupName);

    int32_t status = 0;
    ItqsConfiguration3Ptr configuration = Adopt(QexGetConfigurationEx(&block, &status));
    if (!configuration || status < 0)
        throw TQSException("Failed to get QEX Configuration interface", uint32_t(status))
            .at(kSource, kConfigurationLine);

    void* answer = nullptr;
    status = configuration->QueryInterface(IID_ItqsSynchronizedConfiguration, &answer);
    ItqsSynchronizedConfigurationPtr synchronized = Adopt(static_cast<ItqsSynchronizedConfiguration*>(answer));
    if (status < 0 || !synchronized)
        throw TQSException("Failed to get QEX Synchronize Interface", uint32_t(status)).at(kSource, kSynchronizeLine);

    StorageInterfaces interfaces;
    interfaces.configuration = std::make_unique<ItqsConfiguration3Ptr>(configuration);
    interfaces.synchronized = std::make_unique<ItqsSynchronizedConfigurationPtr>(synchronized);
    return interfaces;
}

} // namespace qv::tagger::config::tqs
