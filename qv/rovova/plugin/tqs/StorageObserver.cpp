/*
 * Carries the stored configuration into the tag engine, first as one full load and then change by
 * change. loadInitialConfiguration registers the listener, applies the first enabled project and
 * walks down the enabled processes; later batches arrive through the notify methods on the
 * engine's thread. Both paths share the load methods and m_ids, the map between store GUIDs and
 * engine item ids, which decides whether a change adds, alters or drops an item. A parent must be
 * mapped before its children load, and an item that leaves the engine must leave the map too.
 */
#include "qv/rovova/plugin/tqs/StorageObserver.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/rovova/plugin/tqs/model/Class.h"
#include "qv/rovova/plugin/tqs/model/Connection.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"
#include "qv/rovova/plugin/tqs/model/Node.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/Project.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"
#include "qv/rovova/plugin/tqs/model/TreePath.h"

#include <algorithm>
#include <array>

namespace qv::tagger::plugin::tqs {

using namespace config::tqs;

namespace {

constexpr const char* kSource = "qv/rovova/plugin/tqs/StorageObserver";
// Passed with the calls that change the engine's items; the same number that PlugInManager::getID
// answers.
constexpr uint32_t kPlugInId = 400;
/// The engine drops an item together with what lies below it.
constexpr uint32_t kDropWithChildren = 1;
/// The last argument of `addMonad`.
constexpr uint32_t kMonadOptions = 0;

constexpr const char16_t* kLoadedProcess = u"Loaded process.";
constexpr const char16_t* kInitialLoadFailed = u"Failed to load initial configuration: ";
constexpr const char16_t* kProcessFailed = u"Failed to load Process: ";
constexpr const char16_t* kNodeFailed = u"Failed to load Node: ";
constexpr const char16_t* kAddConnectionFailed = u"Failed to add connection: ";
constexpr const char16_t* kConnectionFailed = u"Failed to load Connection: ";
constexpr const char16_t* kMonadModifyFailed = u"Unable to modify I/O Server: ";
constexpr const char16_t* kFolderFailed = u"Failed to load folder: ";
constexpr const char16_t* kFolderModifyFailed = u"Unable to modify Folder: ";
constexpr const char16_t* kProjectFailed = u"Failed to load project: ";

namespace attribute {
// Property numbers as they stand in the listener's change sets; 1, 4 and 5 are handled alike for
// processes, folders and monads in applyNodeChanges.
constexpr Attribute kParent = 1;
constexpr Attribute kACL = 4;
constexpr Attribute kName = 5;
// Both ends belong to the range: 6 and 14 count as process settings, 5 and 15 do not.
constexpr Attribute kFirstProcessSetting = 6;
constexpr Attribute kLastProcessSetting = 14;
constexpr Attribute kProcessFlag10 = 17;
constexpr Attribute kProcessFlag16 = 18;
constexpr Attribute kMonadText = 31;
constexpr Attribute kMonadValue = 33;
constexpr Attribute kProjectEnabled = 66;
constexpr Attribute kProjectCredentials0F = 69;
constexpr Attribute kProjectCredentials12 = 70;
} // namespace attribute

struct ServerKind
{
    const char16_t* text;
    uint32_t code;
};

// ServerKindCode compares the whole text with each row, so a further kind needs only a row here.
constexpr std::array kServerKinds{
    ServerKind{u"SarvoRTClient", 10000},
    ServerKind{u"SarvoRTServer", 20000},
    ServerKind{u"QV OPC Server Plugin.", 30000},
    ServerKind{u"Stonehall 5", 40000},
};

bool AnyOf(const std::set<Attribute>& attributes, std::initializer_list<Attribute> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](Attribute a) { return attributes.count(a) != 0; });
}

/// What the engine takes of a process, read afresh from the store.
struct ProcessSettings
{
    // The constructor makes all the store reads, so a read that throws does so before the engine
    // has received any of the settings.
    explicit ProcessSettings(const Process& process)
        : flag10(process.getFlag10()), triple1(process.getTriple1()), flag16(process.getFlag16()),
          triple2(process.getTriple2()), real17(process.getReal17()),
          serverKind(ServerKindCode(process.getServerKind())), number0D(process.getNumber0D())
    {}

    bool flag10;
    StringTriple triple1;
    bool flag16;
    StringTriple triple2;
    nQVKP100::tFixedPoint128 real17;
    uint32_t serverKind;
    uint32_t number0D;
};

bxl::WideString Widened(const std::exception& e)
{
    return bxl::AnsiToWide(e.what());
}

/// The URL of a path text; none when the text is empty or no URL.
bxl::SarvoURL PathURL(const bxl::WideString& text)
{
    if (text.empty())
        return {};
    try {
        return bxl::SarvoURL(text);
    } catch (const bxl::exception::Exception&) {
        // A text that does not parse counts as no path, so the failure being reported still goes
        // out, only without its URL.
        return {};
    }
}

} // namespace

const char16_t* const k_TQSFailureMsg =
    u"Object in TQS is either not valid, or the TQS service has stopped responding. "
    u"Please verify TQS is installed and running.";

bool StorageObserver::processAttributesChanged(const std::set<Attribute>& attributes)
{
    return std::any_of(attributes.begin(), attributes.end(), [](Attribute a) {
        // {5, 14} answers true because of 14; {1, 4, 5} answers false, since those changes are the
        // work of applyNodeChanges.
        return (a >= attribute::kFirstProcessSetting && a <= attribute::kLastProcessSetting) ||
               a == attribute::kProcessFlag10 || a == attribute::kProcessFlag16;
    });
}

bool StorageObserver::monadAttributesChanged(const std::set<Attribute>& attributes)
{
    return AnyOf(attributes, {attribute::kMonadText, attribute::kMonadValue});
}

bool StorageObserver::projectAttributesChanged(const std::set<Attribute>& attributes)
{
    return AnyOf(attributes,
                 {attribute::kProjectEnabled, attribute::kProjectCredentials0F, attribute::kProjectCredentials12});
}

uint32_t ServerKindCode(const bxl::WideString& kind)
{
    for (const ServerKind& row : kServerKinds) {
        if (kind == bxl::WideString(row.text))
            return row.code;
    }
    // A kind that is not in the table, the empty text included, gives 0, while SarvoRTServer gives
    // 20000.
    return 0;
}

StorageObserver::StorageObserver(IPlugInRx2* rx2, ISecurity2* security, Configuration& configuration)
    : m_rx2(rx2), m_security(security), m_configurationRx(rx2->getConfigurationRx())
{
    message::IQueueFactory* factory = rx2->getQueueFactory();
    if (!m_configurationRx || !factory)
        throw bxl::exception::InvalidArgument2(kSource, __LINE__, "the engine offers no configuration receiver");
    // Comes last because the destructor does not run when a constructor throws: a listener made
    // before the check above would stay behind. The store does not call it until
    // loadInitialConfiguration attaches it.
    ObserverImpl::create(m_listener, this, factory, rx2->getQueueContext(), &configuration);
}

StorageObserver::~StorageObserver()
{
    m_ids = ItemIdMap();
    // The listener holds a plain pointer to this object as its receiver, so it must be detached
    // before the object is gone.
    detachObserver(m_listener);
}

void StorageObserver::loadInitialConfiguration(const Rovova& root)
{
    try {
        // Registered before the walk, so that a change made during the load is not missed. An
        // object met both ways is added once, because notifyObjectAdded skips a GUID that is
        // already mapped. A refusal leaves this method as an exception, whereas failures of the
        // walk below are reported.
        attachObserver(m_listener);
    } catch (const CtqsException& e) {
        throw TQSException(e).at(kSource, __LINE__);
    }
    try {
        for (const Project& project : root.getProjects()) {
            // At most one project is applied, the first enabled one in the order given. With
            // projects off, on, on, the second is loaded and the third is ignored.
            if (project.isEnabled()) {
                loadProject(project);
                break;
            }
        }
        for (const Process& process : root.getProcesses()) {
            if (process.isEnabled())
                loadProcess(process);
        }
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
        reportMessage(kInitialLoadFailed + Widened(e));
    }
}

template <typename Body>
void StorageObserver::Guarded(const Object& object, const char16_t* prefix, Body&& body)
{
    // Changes are handled later than the batch that named them, so an object may be gone from the
    // store by now; the first two handlers drop that case silently. Other standard exceptions are
    // reported with the object's path instead of being passed on, which lets a parent carry on
    // with its remaining children.
    try {
        body();
    } catch (const bxl::exception::NotFound&) {
    } catch (const bxl::exception::NonexistentException&) {
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
        reportFailure(PathURL(objectPathText(object)), prefix + Widened(e));
    }
}

void StorageObserver::loadObject(const Object& object)
{
    // The stored type picks the loader. A bare node is reported as invalid, and a type without a
    // case is ignored.
    switch (object.getType()) {
    case Object::k_Error:
        bxl::osdep::OutputReleaseAssertion("false", "tqs::Object::Type == k_error", kSource, __LINE__);
        break;
    case Object::k_Node: reportFailure(PathURL(objectPathText(object)), u"Invalid Object"); break;
    case Object::k_Process: loadProcess(object); break;
    case Object::k_Connection: loadConnection(object); break;
    case Object::k_Monad: loadMonad(object); break;
    case Object::k_Project: applyProjectCredentials(object); break;
    case Object::k_Folder: loadFolder(object); break;
    case Object::k_StoreFailure: reportStoreFailure(); break;
    default: break;
    }
}

void StorageObserver::reportStoreFailure()
{
    // Limits the message to one until notifyEndObservation calls Again: a batch in which fifty
    // objects fail with the store gives one report, not fifty.
    if (!m_failureReported.First())
        return;
    reportMessage(k_TQSFailureMsg);
}

void StorageObserver::loadProcess(const Object& object)
{
    Guarded(object, kProcessFailed, [&] {
        const Process process(object);
        if (!process.isEnabled())
            return;
        // A process met again below itself is a stored cycle: it is not given twice.
        const TreePathStep step(process.getID());
        // ACL, name and settings are read before addProcess, so a read that throws leaves neither
        // a half-made process in the engine nor an entry in the map.
        const security::ACL acl = process.getACL();
        const bxl::WideString name = process.getName();
        const ProcessSettings s(process);
        const uint32_t id = m_configurationRx->addProcess(
            name, s.flag10, s.triple1.first, s.triple1.second, s.triple1.third, s.flag16, s.triple2.first,
            s.triple2.second, s.triple2.third, s.real17, s.serverKind, s.number0D, kPlugInId);
        // The entry must exist before loadChildren runs: folders and monads look up their parent's
        // id and are skipped when there is none.
        m_ids.insert(process.getID(), id);
        m_configurationRx->setItemACL(id, acl, kPlugInId);
        loadChildren(process);
        reportInformation(process.getURL(), kLoadedProcess);
    });
}

void StorageObserver::loadChildren(const Node& node)
{
    // The folder and monad loaders guard themselves, so one failing child does not keep out its
    // siblings. A failure to list the children ends in the parent's guard.
    for (const Node& child : node.getChildren())
        loadObject(child);
}

void StorageObserver::loadFolder(const Object& object)
{
    Guarded(object, kFolderFailed, [&] {
        const Folder folder(object);
        // A folder whose parent the engine does not hold, for instance below a disabled process,
        // is left out without a report. It comes in through loadChildren once that parent is
        // loaded.
        const uint32_t parentId = m_ids.findId(folder.getParent().getID());
        if (parentId == kNoItem)
            return;
        const TreePathStep step(folder.getID());
        const security::ACL acl = folder.getACL();
        const uint32_t id = m_configurationRx->addFolder(parentId, folder.getName(), kPlugInId);
        m_ids.insert(folder.getID(), id);
        m_configurationRx->setItemACL(id, acl, kPlugInId);
        loadChildren(folder);
    });
}

void StorageObserver::loadMonad(const Object& object)
{
    Guarded(object, kNodeFailed, [&] {
        const Monad monad(object);
        const uint32_t parentId = m_ids.findId(monad.getParent().getID());
        if (parentId == kNoItem)
            return;
        const security::ACL acl = monad.getACL();
        const uint32_t id =
            m_configurationRx->addMonad(parentId, monad.getName(), monad.getString0B(), monad.getVarData0D(),
                                        monad.getState(), kPlugInId, kMonadOptions);
        m_ids.insert(monad.getID(), id);
        m_configurationRx->setItemACL(id, acl, kPlugInId);
        // With its monad a connection passes its URLs in stored order; on its own the other way round.
        for (const Connection& connection : monad.getConnections()) {
            // The monad's engine id is at hand here, so no lookup is needed; the monad has to be
            // added first because the connection names it as its parent.
            const uint32_t connectionId =
                m_configurationRx->addConnection(connection.getURL06(), id, connection.getURL07(), kPlugInId);
            m_ids.insert(connection.getID(), connectionId);
        }
    });
}

void StorageObserver::loadConnection(const Object& object)
{
    Guarded(object, kAddConnectionFailed, [&] {
        const Connection connection(object);
        // Serves a connection that is added or changed on its own. If its monad is not mapped yet,
        // nothing is lost by skipping it, since loadMonad brings the monad's connections along.
        const uint32_t parentId = m_ids.findId(connection.getMonad().getID());
        if (parentId == kNoItem)
            return;
        const uint32_t id =
            m_configurationRx->addConnection(connection.getURL07(), parentId, connection.getURL06(), kPlugInId);
        m_ids.insert(connection.getID(), id);
    });
}

void StorageObserver::applyProjectCredentials(const Object& object)
{
    Guarded(object, kProjectFailed, [&] {
        const Project project(object);
        // A disabled project is passed over, so a change to it leaves the credentials the engine
        // has now in place.
        if (project.isEnabled())
            applyCredentials(project);
    });
}

void StorageObserver::applyCredentials(const Project& project)
{
    // The security interface is optional; without it a project still loads, only its credentials
    // are not applied.
    if (!m_security)
        return;
    const Project::Credentials factory = m_security->getCredentialsFactory();
    m_security->applyCredentials0F(project.getCredentials0F(factory));
    m_security->applyCredentials12(project.getCredentials12(factory));
}

void StorageObserver::loadProject(const Object& object)
{
    Guarded(object, kProjectFailed, [&] {
        const Project project(object);
        if (!project.isEnabled())
            return;
        applyCredentials(project);
        // Keyed by configuration name: of two configurations with the same name, the later one in
        // the list overwrites the earlier.
        VarData classConfigurations = VarData::NewDictionary();
        for (const ClassConfiguration& configuration : project.getClassConfigurations())
            classConfigurations[VarData(configuration.getName())] = configuration.getValue();
        m_configurationRx->setProjectConfiguration(classConfigurations, project.getACL(), kPlugInId);
    });
}

void StorageObserver::notifyBeginObservation()
{
    m_configurationRx->beginObservation(kPlugInId);
}

void StorageObserver::notifyEndObservation()
{
    m_configurationRx->endObservation(kPlugInId);
    // Allows the store-failure message again for the next batch. One reported during the initial
    // load keeps it silent until a first batch ends here.
    m_failureReported.Again();
}

void StorageObserver::notifyObjectAdded(const Object& object)
{
    // The object can be mapped already, loaded by the initial walk or together with a parent that
    // was added earlier in the same batch.
    if (m_ids.findId(object.getID()) != kNoItem)
        return;
    loadObject(object);
}

void StorageObserver::notifyObjectRemoved(const bxl::Guid& guid)
{
    // No entry means that the engine never got the object or has already lost it, for example
    // along with a dropped parent.
    const uint32_t id = m_ids.findId(guid);
    if (id == kNoItem)
        return;
    try {
        m_configurationRx->removeItem(id, kPlugInId);
    } catch (const std::exception&) {
        // The mapping goes all the same.
    }
    // A stale entry would make notifyObjectAdded skip the object if it came back under the same
    // GUID.
    m_ids.erase(guid);
}

bool StorageObserver::applyNodeChanges(const Node& node, uint32_t id, const std::set<Attribute>& attributes)
{
    // The set runs in ascending order, so a new parent (1) is settled before ACL (4) and name (5):
    // {1, 5} moves the item and then renames it. False tells the caller to stop, because the item
    // was dropped or has just been loaded with its current values. True can still come with an id
    // of kNoItem, so a caller that goes on has to check the id itself.
    for (const Attribute changed : attributes) {
        switch (changed) {
        case attribute::kParent: {
            // Item and new parent both mapped: the item moves. Only the item mapped: it has left
            // the part of the tree the engine holds and is dropped. Only the parent mapped: it has
            // entered that part and is loaded. Neither mapped: nothing happens.
            const uint32_t parentId = m_ids.findId(node.getParent().getID());
            if (id != kNoItem) {
                if (parentId == kNoItem) {
                    m_configurationRx->dropItem(id, kDropWithChildren, kPlugInId);
                    forgetSubtree(node);
                    return false;
                }
                m_configurationRx->moveItem(id, parentId, kPlugInId);
            } else if (parentId != kNoItem) {
                loadObject(node);
                return false;
            }
            break;
        }
        case attribute::kACL:
            if (id != kNoItem)
                m_configurationRx->setItemACL(id, node.getACL(), kPlugInId);
            break;
        case attribute::kName:
            if (id != kNoItem)
                m_configurationRx->renameItem(id, node.getName(), kPlugInId);
            break;
        default: break;
        }
    }
    return true;
}

void StorageObserver::forgetSubtree(const Node& node)
{
    // Does in the map what kDropWithChildren does in the engine; entries left behind would send
    // later changes to ids that the engine has dropped. For a process with a folder that holds a
    // monad with two connections, the connections go first, then monad, folder and process. The
    // step keeps the current path, as in loadProcess, against a stored cycle.
    const TreePathStep step(node.getID());
    for (const Node& child : node.getChildren())
        forgetSubtree(child);
    // A monad's connections are items of their own.
    if (node.getType() == Object::k_Monad) {
        for (const Connection& connection : Monad(node).getConnections())
            m_ids.erase(connection.getID());
    }
    m_ids.erase(node.getID());
}

void StorageObserver::notifyObjectModified(const Object& object, const std::set<Attribute>& attributes)
{
    switch (object.getType()) {
    case Object::k_Error:
        bxl::osdep::OutputReleaseAssertion("false", "tqs::Object::Type == k_Error", kSource, __LINE__);
        break;
    case Object::k_Process: modifyProcess(object, attributes); break;
    case Object::k_Connection: modifyConnection(object); break;
    case Object::k_Monad: modifyMonad(object, attributes); break;
    case Object::k_Project: modifyProject(object, attributes); break;
    case Object::k_Folder: modifyFolder(object, attributes); break;
    case Object::k_StoreFailure: reportStoreFailure(); break;
    default: break;
    }
}

void StorageObserver::modifyProcess(const Object& object, const std::set<Attribute>& attributes)
{
    Guarded(object, kProcessFailed, [&] {
        const Process process(object);
        const uint32_t id = m_ids.findId(process.getID());
        // False means that the process has just been loaded or dropped here; going on would add or
        // drop it a second time.
        if (!applyNodeChanges(process, id, attributes))
            return;
        if (id == kNoItem) {
            // A process that was switched on.
            if (process.isEnabled())
                loadProcess(process);
            // Nothing is left to modify: a process loaded just now was added with its current
            // settings, and a disabled one has no item.
            return;
        }
        if (!process.isEnabled()) {
            // For the engine, switching off equals removal, although the process stays in the
            // store. Switching it on again arrives above as a process without an id.
            m_configurationRx->dropItem(id, kDropWithChildren, kPlugInId);
            forgetSubtree(process);
        } else if (processAttributesChanged(attributes)) {
            // The engine takes the settings as a whole, so a single changed number, say 9, sends
            // them all again. With {5} alone the work ends at the rename in applyNodeChanges.
            const ProcessSettings s(process);
            m_configurationRx->modifyProcess(id, s.flag10, s.triple1.first, s.triple1.second, s.triple1.third, s.flag16,
                                             s.triple2.first, s.triple2.second, s.triple2.third, s.real17, s.serverKind,
                                             s.number0D, kPlugInId);
        }
    });
}

void StorageObserver::modifyConnection(const Object& object)
{
    Guarded(object, kConnectionFailed, [&] {
        const uint32_t id = m_ids.findId(object.getID());
        if (id == kNoItem)
            return;
        // Whatever changed, the engine gets the connection afresh.
        m_configurationRx->removeItem(id, kPlugInId);
        // Erased before the reload, so that a failing add does not leave the GUID pointing at the
        // item just removed.
        m_ids.erase(object.getID());
        loadObject(object);
    });
}

void StorageObserver::modifyMonad(const Object& object, const std::set<Attribute>& attributes)
{
    Guarded(object, kMonadModifyFailed, [&] {
        const Monad monad(object);
        const uint32_t id = m_ids.findId(monad.getID());
        // The operands run from left to right, so tree changes are applied even when neither 31
        // nor 33 is in the set. {5, 33} renames the monad and then modifies it; {5} only renames
        // it.
        if (applyNodeChanges(monad, id, attributes) && id != kNoItem && monadAttributesChanged(attributes))
            m_configurationRx->modifyMonad(id, monad.getString0B(), monad.getVarData0D(), monad.getState(), kPlugInId);
    });
}

void StorageObserver::modifyProject(const Object& object, const std::set<Attribute>& attributes)
{
    // Later changes reach the engine as credentials only. Class configurations and the project's
    // ACL are sent by loadProject, which within this class only the initial load calls.
    if (projectAttributesChanged(attributes))
        applyProjectCredentials(object);
}

void StorageObserver::modifyFolder(const Object& object, const std::set<Attribute>& attributes)
{
    // Handles exceptions as Guarded does, but puts the path inside the message: prefix, path,
    // colon, then the error text.
    try {
        const Folder folder(object);
        applyNodeChanges(folder, m_ids.findId(folder.getID()), attributes);
    } catch (const bxl::exception::NotFound&) {
    } catch (const bxl::exception::NonexistentException&) {
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
        reportMessage(kFolderModifyFailed + objectPathText(object) + bxl::WideString(u":") + Widened(e));
    }
}

void StorageObserver::reportMessage(const bxl::WideString& text)
{
    m_rx2->report(uint32_t(ReportLevel::Failure), text);
}

void StorageObserver::reportFailure(const bxl::SarvoURL& url, const bxl::WideString& text)
{
    // An object without a usable path is reported by its text alone, with no bare colon in front.
    if (url.size() == 0)
        return reportMessage(text);
    m_rx2->report(uint32_t(ReportLevel::Failure), url.toString() + bxl::WideString(u": ") + text);
}

void StorageObserver::reportInformation(const bxl::SarvoURL& url, const bxl::WideString& text)
{
    m_rx2->report(uint32_t(ReportLevel::Information), url.toString() + bxl::WideString(u": ") + text);
}

bxl::WideString StorageObserver::objectPathText(const Object& object)
{
    // Called from exception handlers, where a second throw would replace the error being reported.
    // A path that cannot be read therefore comes back empty, and the report goes out without it.
    try {
        return Node(object).getURL().toString();
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
        return {};
    }
}

} // namespace qv::tagger::plugin::tqs
