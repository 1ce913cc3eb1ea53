/*
 * Starts the plug-in on one store session: the constructor rewrites the engine's item classes
 * there, loadInitialConfig registers the listener and fills the engine, and release ends the
 * object's life. Apart from the class rewrite, store changes stay in that session until commit or
 * release writes them. The tagger root and the storage observer both work on the configuration, so
 * it has to be built before them.
 */
#include "qv/rovova/plugin/tqs/PlugInManager.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/rovova/config/tqs/SharedLock.h"
#include "qv/rovova/plugin/tqs/model/Class.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"

namespace qv::tagger::plugin::tqs {

using namespace config::tqs;

namespace {

constexpr const char* kSource = "qv/rovova/plugin/tqs/PlugInManager";
/// The third word of the configuration record.
constexpr uint32_t kConfigOwner = 400;

} // namespace

PlugInManager::PlugInManager(IPlugInRx2* rx2, ISecurity2* security)
    : m_configInfo{kPlugInId, kPlugInType, kConfigOwner}, m_configuration(), m_tagger(m_configuration.getRovova()),
      m_observer(rx2, security, m_configuration)
{
    // The listener exists by now but is not registered with the store; that waits for
    // loadInitialConfig.
    loadHostItems(rx2->getConfigurationRx());
}

// Members go in reverse order of declaration, so the observer detaches its listener while the
// configuration still exists.
PlugInManager::~PlugInManager() = default;

void PlugInManager::loadHostItems(IConfigurationRx* configurationRx)
{
    const bxl::Vector<ClassRecord>* records = configurationRx ? configurationRx->getClassRecords() : nullptr;
    if (!records)
        throw bxl::exception::InvalidArgument2(kSource, __LINE__, "the engine lists no item classes");

    const SharedLock lock(m_configuration.getSync(), kTransactionTimeoutMs);
    std::vector<Class> fresh;
    fresh.reserve(records->size());
    for (const ClassRecord& record : *records) {
        Class item(m_configuration);
        item.setString08(record.key);
        item.setStringList07(std::vector<bxl::WideString>(record.properties.begin(), record.properties.end()));
        item.setNumber09(record.version);
        item.setString06(record.name);
        item.setString0A(record.description);
        fresh.push_back(item);
    }
    // The classes of an earlier start are replaced, never updated.
    std::vector<Class> old = m_tagger.getClasses();
    // The old list is read before this call, because afterwards the root holds the fresh classes.
    // With 3 stored classes and 5 records, 5 are written and the 3 then removed.
    m_tagger.setClasses(fresh);
    for (Class& item : old)
        item.removeFromStorage();
    m_configuration.commit();
}

void PlugInManager::getTypes(bxl::Vector<PlugInType>& types)
{
    types.push_back(kPlugInType);
}

unsigned long PlugInManager::getID()
{
    return kPlugInId;
}

const PlugInConfigInfo* PlugInManager::getConfigInfo()
{
    return &m_configInfo;
}

void PlugInManager::loadInitialConfig()
{
    m_observer.loadInitialConfiguration(m_tagger);
}

void PlugInManager::saveState(unsigned long itemId, const VarData& state)
{
    // The engine's id is narrowed to the 32 bits under which the observer's map keeps it.
    const Object object = m_configuration.get(m_observer.getItemIdMap().findGuid(uint32_t(itemId)));
    if (object.getType() != Object::k_Monad)
        throw bxl::exception::InvalidOperation2(kSource, __LINE__,
                                                "Attempt to save state when tqs::Object::getType != k_Monad");
    Monad(object).setState(state);
}

void PlugInManager::commit()
{
    const SharedLock lock(m_configuration.getSync(), kTransactionTimeoutMs);
    m_configuration.commit();
}

void PlugInManager::preformOperation(unsigned long, const VarData&) {}

bxl::Interface* PlugInManager::getInterface(unsigned long id)
{
    if (id == interface_id::kPlugIn || id == interface_id::kConfigurationPlugIn)
        return static_cast<IConfigurationPlugIn*>(this);
    return nullptr;
}

bxl::WideString PlugInManager::getName()
{
    return kPlugInName;
}

unsigned long PlugInManager::getType()
{
    return kPlugInType;
}

void PlugInManager::release()
{
    // A failed commit must not keep the object alive, so it is reported and the deletion still
    // follows.
    try {
        commit();
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
    }
    // Needs an object made with new, as the module's export makes it; no member may be touched
    // after this.
    delete this;
}

} // namespace qv::tagger::plugin::tqs
