// The tag engine's configuration plug-in: it opens the store, mirrors the engine's item classes into it, loads the
// stored configuration into the engine through its storage observer, saves monad state and commits for the engine.
#pragma once

#include "hosts/tags/PlugInInterfaces.h"
#include "qv/rovova/plugin/tqs/StorageObserver.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"

namespace qv::tagger::plugin::tqs {

/// Identity of the plug-in towards the engine.
inline constexpr uint32_t kPlugInId = 400;
inline constexpr PlugInType kPlugInType = 3;
inline constexpr const char16_t* kPlugInName = u"TQS";
/// How long a store transaction of the plug-in waits for the store's lock.
inline constexpr int32_t kTransactionTimeoutMs = 10000;

class PlugInManager final : public IConfigurationPlugIn, public IGetInterface
{
public:
    /// Opens the default store configuration, finds or makes the tagger root and writes the engine's classes into
    /// it. `security` may be null. Any failure undoes what was built and raises.
    PlugInManager(IPlugInRx2* rx2, ISecurity2* security);
    ~PlugInManager() override;
    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;

    void getTypes(bxl::Vector<PlugInType>& types) override;
    unsigned long getID() override;
    const PlugInConfigInfo* getConfigInfo() override;
    void loadInitialConfig() override;
    /// Writes a monad's state into the session, uncommitted: `NotFound2` for an unknown item, `InvalidOperation2`
    /// for an item that is no monad.
    void saveState(unsigned long itemId, const VarData& state) override;
    /// Commits under the store's lock; a time-out or store failure raises.
    void commit() override;
    void preformOperation(unsigned long code, const VarData& argument) override;
    bxl::Interface* getInterface(unsigned long id) override;
    bxl::WideString getName() override;
    unsigned long getType() override;
    /// Commits, reporting a failure, and deletes the plug-in.
    void release() override;

    /// Writes one `Class` per record of the engine and deletes the classes of the previous start, under the lock.
    void loadHostItems(IConfigurationRx* configurationRx);

    config::tqs::Configuration& getConfiguration() { return m_configuration; }
    StorageObserver& getObserver() { return m_observer; }

private:
    PlugInConfigInfo m_configInfo;
    config::tqs::Configuration m_configuration;
    config::tqs::Rovova m_tagger;
    StorageObserver m_observer;
};

} // namespace qv::tagger::plugin::tqs
