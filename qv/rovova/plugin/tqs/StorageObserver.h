// The bridge between the store and the tag engine: loads the stored configuration into the engine at start, then
// turns each batch of store changes into the matching engine calls. It owns the map between store objects and the
// engine's item ids.
#pragma once

#include "hosts/tags/PlugInInterfaces.h"
#include "platform/util/SaidOnce.h"
#include "qv/rovova/plugin/tqs/ItemIdMap.h"
#include "qv/rovova/plugin/tqs/ObserverImpl.h"

#include <set>

namespace qv::tagger::config::tqs {
class Configuration;
class Node;
class Project;
class Rovova;
} // namespace qv::tagger::config::tqs

namespace qv::tagger::plugin::tqs {

using config::tqs::Attribute;
using config::tqs::Object;

/// The engine's code for a process's server-kind text; 0 for an empty or unknown text.
uint32_t ServerKindCode(const bxl::WideString& kind);

/// "Object in TQS is either not valid, ...": reported once per batch for objects whose class cannot be read.
extern const char16_t* const k_TQSFailureMsg;

class StorageObserver : public config::tqs::ObserverRx
{
public:
    /// The listener is made here and attached by `loadInitialConfiguration`. `security` may be null.
    StorageObserver(IPlugInRx2* rx2, ISecurity2* security, config::tqs::Configuration& configuration);
    ~StorageObserver() override;
    StorageObserver(const StorageObserver&) = delete;
    StorageObserver& operator=(const StorageObserver&) = delete;

    /// Attaches the listener (a refusal raises) and hands the first enabled project and every enabled process to
    /// the engine. A failure while loading is reported and ends the load.
    void loadInitialConfiguration(const config::tqs::Rovova& root);

    void notifyObjectAdded(const Object& object) override;
    void notifyObjectRemoved(const bxl::Guid& id) override;
    void notifyObjectModified(const Object& object, const std::set<Attribute>& attributes) override;
    void notifyBeginObservation() override;
    void notifyEndObservation() override;

    ItemIdMap& getItemIdMap() { return m_ids; }
    const ItemIdMap& getItemIdMap() const { return m_ids; }

    void reportMessage(const bxl::WideString& text);
    void reportFailure(const bxl::SarvoURL& url, const bxl::WideString& text);
    void reportInformation(const bxl::SarvoURL& url, const bxl::WideString& text);
    /// The text of the object's node path; the empty text when it has none.
    bxl::WideString objectPathText(const Object& object);

private:
    void loadObject(const Object& object);
    void loadProcess(const Object& object);
    void loadChildren(const config::tqs::Node& node);
    void loadFolder(const Object& object);
    void loadMonad(const Object& object);
    void loadConnection(const Object& object);
    void loadProject(const Object& object);
    void applyProjectCredentials(const Object& object);
    /// Hands the project's two credential sets to the engine's security, when it has one.
    void applyCredentials(const config::tqs::Project& project);
    void reportStoreFailure();
    /// Whether a change touches what the engine was given of a process (6 to 14, 17, 18), of a monad (31, 33;
    /// not the saved state 34, which is the engine's own write) or of a project's credentials (66, 69, 70).
    static bool processAttributesChanged(const std::set<Attribute>& attributes);
    static bool monadAttributesChanged(const std::set<Attribute>& attributes);
    static bool projectAttributesChanged(const std::set<Attribute>& attributes);
    /// False when the node's item went away or was loaded afresh, so that its kind's updates do not apply.
    bool applyNodeChanges(const config::tqs::Node& node, uint32_t id, const std::set<Attribute>& attributes);
    void forgetSubtree(const config::tqs::Node& node);
    void modifyProcess(const Object& object, const std::set<Attribute>& attributes);
    void modifyConnection(const Object& object);
    void modifyMonad(const Object& object, const std::set<Attribute>& attributes);
    void modifyProject(const Object& object, const std::set<Attribute>& attributes);
    void modifyFolder(const Object& object, const std::set<Attribute>& attributes);

    /// Runs one loader or change branch under the shared policy: a missing object is passed over silently, any other
    /// failure is reported with `prefix`.
    template <typename Body>
    void Guarded(const Object& object, const char16_t* prefix, Body&& body);

    IPlugInRx2* m_rx2;
    ISecurity2* m_security;
    IConfigurationRx* m_configurationRx;
    config::tqs::ObserverImpl* m_listener = nullptr;
    ItemIdMap m_ids;
    util::SaidOnce m_failureReported;
};

} // namespace qv::tagger::plugin::tqs
