#include "vexacfgs/source/Sessions/ConfigSession.h"

#include "vexacfgs/source/ConfigSession/AssertionReport.h"
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"
#include "vexacfgs/source/Sessions/DeviceConfigSession.h"
#include "vexacfgs/source/Sessions/DriverVersion.h"

#include "vexa/shared/ModuleWide.h"

#include "platform/os/Network.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr size_t kHostNameSize = 64;
constexpr const char* kSessionSource = "./source/ConfigSession/ConfigSession";
constexpr int kLocalVersionQueryLine = 551;
constexpr const char* kUndeterminedErrorText =
    "An undetermined error code has been encountered. Please note the error code and contact Corvane Technical "
    "support for more information.\n";

constexpr const char* kEngineNames[kSessionTypeCount] = {"VEXA", "VEXA1394", "VEXAjx"};

struct Entry
{
    SuperKSLString key;
    ConfigSession::Reference session;
};

/// The open sessions, by key and by id. A session leaves both maps at once; its last reference closes it.
struct ConfigSessionMap
{
    std::recursive_mutex sessionMapMutex;
    std::map<SuperKSLString, int32_t> byKey;
    std::map<int32_t, Entry> byId;
    uint32_t lastId = 0;

    /// Takes the entry out; the caller drops the reference once it no longer holds the lock.
    ConfigSession::Reference Remove(int32_t id)
    {
        const auto found = byId.find(id);
        if (found == byId.end())
            return {};
        ConfigSession::Reference session = std::move(found->second.session);
        byKey.erase(found->second.key);
        byId.erase(found);
        return session;
    }

    int32_t NextId()
    {
        do
            ++lastId;
        while (lastId == 0 || byId.contains(static_cast<int32_t>(lastId)));
        return static_cast<int32_t>(lastId);
    }
};

/// The handlers that give a status code its text, asked in order: the server's own table first.
struct ErrorHandlers
{
    std::vector<ErrorTextHandler> list{&ConfigSession::GetErrorText};
};

constinit ModuleWide<ConfigSessionMap> sessionMap{"session map"};
constinit ModuleWide<ErrorHandlers> errorHandlerList{"list of error-text handlers"};

ConfigSessionMap& SessionMap()
{
    return sessionMap.Get();
}

std::vector<ErrorTextHandler>& ErrorHandlerList()
{
    return errorHandlerList->list;
}

/// The deleter of every session in the table: a session is closed before it goes, whoever lets go of it last.
void CloseAndDelete(ConfigSession* session)
{
    try {
        session->Close();
    } catch (...) {
        // Deleting it is all that is left to do.
    }
    delete session;
}

std::atomic<uint32_t> sEnumerationCounter{0};

} // namespace

const char* SessionEngineName(SESSION_TYPE engine)
{
    return engine < kSessionTypeCount ? kEngineNames[engine] : nullptr;
}

ConfigStatus ConfigSession::Command(uint32_t, ByteStream_struct*, ByteStream_struct*)
{
    return kCfgOk;
}

ConfigStatus ConfigSession::Open(Reference* out, int32_t* id, SESSION_TYPE engine, const char* clientName,
                                 const char* address, const char* interfaceName)
{
    if (!out)
        return kCfgErrBadPointer;
    const char* engineName = SessionEngineName(engine);
    if (!engineName)
        return kCfgErrUnknownSessionType;
    if (!address)
        address = kLocalAddress;
    clientName = clientName ? clientName : "";
    interfaceName = interfaceName ? interfaceName : "";
    const SuperKSLString key(
        (std::string(clientName) + ":" + address + ":" + engineName + ":" + interfaceName).c_str());

    ConfigSessionMap& table = SessionMap();
    Reference older;
    {
        std::lock_guard guard(table.sessionMapMutex);
        if (const auto found = table.byKey.find(key); found != table.byKey.end())
            older = table.Remove(found->second);
    }
    older.reset();
    if (engine != SESSION_TYPE_VEXA)
        return kCfgErrUnknownSessionType;

    int status = 0;
    std::unique_ptr<ConfigSession> created;
    try {
        if (IsRemoteAddress(address))
            created = std::make_unique<RemoteVEXAConfigSession>(clientName, address, interfaceName, status);
        else
            created = std::make_unique<LocalVEXAConfigSession>(interfaceName, status);
    } catch (const std::bad_alloc&) {
        return kCfgErrOutOfMemory;
    }
    if (status != 0)
        return status;

    Reference session(created.release(), &CloseAndDelete);
    Reference displaced;
    int32_t newId = 0;
    {
        std::lock_guard guard(table.sessionMapMutex);
        // Two opens of one key at the same time: the later one wins, as a later open would.
        if (const auto found = table.byKey.find(key); found != table.byKey.end())
            displaced = table.Remove(found->second);
        newId = table.NextId();
        table.byId.emplace(newId, Entry{key, session});
        table.byKey.emplace(key, newId);
    }
    displaced.reset();
    *out = std::move(session);
    if (id)
        *id = newId;
    return kCfgOk;
}

ConfigStatus ConfigSession::FindSession(Reference* out, int32_t id)
{
    if (!out)
        return kCfgErrBadPointer;
    ConfigSessionMap& table = SessionMap();
    std::lock_guard guard(table.sessionMapMutex);
    const auto found = id == 0 ? table.byId.end() : table.byId.find(id);
    if (found == table.byId.end())
        return kCfgErrInvalidSession;
    *out = found->second.session;
    return kCfgOk;
}

namespace {

/// The open device session of an id as the class asked for; a session of another engine, or of no such class, is
/// not one.
template <typename Session>
ConfigStatus FindAs(std::shared_ptr<Session>* out, int32_t id, bool remoteOnly)
{
    if (!out)
        return kCfgErrBadPointer;
    ConfigSession::Reference session;
    if (ConfigSession::FindSession(&session, id) != kCfgOk || session->GetType() > SESSION_TYPE_VEXAjx ||
        (remoteOnly && !session->IsRemote()))
        return kCfgErrInvalidSession;
    auto found = std::dynamic_pointer_cast<Session>(session);
    if (!found)
        return kCfgErrInvalidSession;
    *out = std::move(found);
    return kCfgOk;
}

} // namespace

ConfigStatus ConfigSession::FindDeviceSession(std::shared_ptr<DeviceConfigSession>* out, int32_t id)
{
    return FindAs(out, id, false);
}

ConfigStatus ConfigSession::FindRemoteDeviceSession(std::shared_ptr<RemoteDeviceConfigSession>* out, int32_t id)
{
    return FindAs(out, id, true);
}

void ConfigSession::Close(const Reference& session)
{
    if (!session)
        return;
    ConfigSessionMap& table = SessionMap();
    Reference removed;
    {
        std::lock_guard guard(table.sessionMapMutex);
        for (const auto& [id, entry] : table.byId)
            if (entry.session == session) {
                removed = table.Remove(id);
                break;
            }
    }
}

ConfigStatus ConfigSession::CloseId(int32_t id)
{
    Reference session;
    const ConfigStatus status = FindSession(&session, id);
    if (status == kCfgOk)
        Close(session);
    return status;
}

void ConfigSession::CloseAll()
{
    ConfigSessionMap& table = SessionMap();
    std::vector<Reference> removed;
    {
        std::lock_guard guard(table.sessionMapMutex);
        while (!table.byId.empty())
            removed.push_back(table.Remove(table.byId.begin()->first));
    }
}

void ConfigSession::BuildTables()
{
    sessionMap.Build();
    errorHandlerList.Build();
}

void ConfigSession::DestroyTables()
{
    errorHandlerList.Destroy();
    sessionMap.Destroy();
}

ConfigStatus ConfigSession::Enumerate(SESSION_TYPE engine, const char* address, DeviceList& list)
{
    if (engine > SESSION_TYPE_VEXAjx)
        return kCfgOk;
    char interfaceName[32];
    std::snprintf(interfaceName, sizeof interfaceName, "Enumeration%d",
                  static_cast<int>(sEnumerationCounter.fetch_add(1)));
    SuperKSLString clientName;
    GetLocalClientName(clientName);

    Reference session;
    ConfigStatus status = Open(&session, nullptr, engine, clientName.c_str(), address, interfaceName);
    if (status != kCfgOk)
        return status;
    if (auto* device = dynamic_cast<DeviceConfigSession*>(session.get()))
        status = device->Enumerate(list);
    Close(session);
    return status;
}

void ConfigSession::GetErrorText(int32_t code, SuperKSLString& text, bool& found)
{
    if (const char* row = FindConfigStatusText(code)) {
        text = SuperKSLString(row);
        found = true;
    }
}

bool ConfigSession::RegisterErrorHandler(ErrorTextHandler handler)
{
    ErrorHandlerList().push_back(handler);
    return true;
}

void ConfigSession::ErrorText(int32_t code, SuperKSLString& text)
{
    bool found = false;
    for (ErrorTextHandler handler : ErrorHandlerList()) {
        handler(code, text, found);
        if (found)
            break;
    }
    if (!found || text.Empty())
        text = SuperKSLString(kUndeterminedErrorText);
}

bool ConfigSession::IsRemoteAddress(const char* address)
{
    return address && std::string_view(address) != kLocalAddress;
}

void ConfigSession::GetHostName(SuperKSLString& name)
{
    char buffer[kHostNameSize] = {};
    if (os::gethostname(buffer, sizeof buffer) != 0)
        name = SuperKSLString("LOCALHOST");
    else
        name = SuperKSLString(buffer);
}

void ConfigSession::GetLocalClientName(SuperKSLString& name)
{
    SuperKSLString host;
    GetHostName(host);
    name = SuperKSLString((std::string(host.View()) + ":0").c_str());
}

ConfigStatus ConfigSession::QueryRemoteVersion(const char* address, uint32_t& version)
{
    version = minDriverVersionVEXACFG;
    if (!IsRemoteAddress(address)) {
        ReportAssertion("0", kSessionSource, kLocalVersionQueryLine);
        return kCfgOk;
    }
    int32_t remoteVersion = static_cast<int32_t>(version);
    const ConfigStatus status = RemoteSession::RemoteQueryVersion(address, &remoteVersion);
    version = static_cast<uint32_t>(remoteVersion);
    return status;
}
