// The configuration sessions a remote tool opens: the abstract session, and the module-wide table that opens them by
// key, hands out their ids, finds them again for each call and closes them.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"
#include "vexacfgs/source/ConfigSession/Device.h"

#include <memory>

class DeviceConfigSession;
class RemoteDeviceConfigSession;

/// Gives the text of a status code and sets `found`, or leaves both alone.
using ErrorTextHandler = void (*)(int32_t code, SuperKSLString& text, bool& found);

/// The address that stands for this controller.
inline constexpr const char* kLocalAddress = "127.0.0.1";

class ConfigSession
{
public:
    /// A counted reference: a session found for a call stays alive until the call has let go of it, even when
    /// another call closes it meanwhile. The last reference closes the session and deletes it.
    using Reference = std::shared_ptr<ConfigSession>;

    virtual ~ConfigSession() = default;

    virtual ConfigStatus Init() = 0;
    virtual ConfigStatus Close() = 0;
    virtual uint32_t GetType() const = 0;
    virtual bool IsRemote() const = 0;
    virtual ConfigStatus Command(uint32_t code, ByteStream_struct* in, ByteStream_struct* out);

    /// Opens a session under the key "client:address:engine:interface" (a null address is this controller), first
    /// closing a session open under the same key. Only engine 0 opens; 1 and 2 are known and refused.
    /// Another controller's address opens a proxy of a session on that controller's server.
    static ConfigStatus Open(Reference* out, int32_t* id, SESSION_TYPE engine, const char* clientName,
                             const char* address, const char* interfaceName);
    /// The open session of an id; kCfgErrInvalidSession for 0, for a closed id and for one never issued.
    static ConfigStatus FindSession(Reference* out, int32_t id);
    /// The open session of an id when it is a device session, or a device session of another controller;
    /// kCfgErrBadPointer without `out`, kCfgErrInvalidSession for any other session or id.
    static ConfigStatus FindDeviceSession(std::shared_ptr<DeviceConfigSession>* out, int32_t id);
    static ConfigStatus FindRemoteDeviceSession(std::shared_ptr<RemoteDeviceConfigSession>* out, int32_t id);
    /// Removes the session from the table at once; it is closed and deleted once the calls running on it end.
    static void Close(const Reference& session);
    /// Closes the session of an id as Close does, and gives FindSession's status.
    static ConfigStatus CloseId(int32_t id);
    /// Closes every session still open, as at module exit.
    static void CloseAll();
    /// Builds the session table and the error-text handlers at the module's start-up, before its first event, with
    /// only the server's own handler; DestroyTables destroys them after its last (ModuleWide.h).
    static void BuildTables();
    static void DestroyTables();
    /// Lists the devices of an engine through a session opened for it alone.
    static ConfigStatus Enumerate(SESSION_TYPE engine, const char* address, DeviceList& list);

    /// The table of the server's own codes.
    static void GetErrorText(int32_t code, SuperKSLString& text, bool& found);
    static bool RegisterErrorHandler(ErrorTextHandler handler);
    /// The first registered handler's text, or a fixed text for a code no handler knows.
    static void ErrorText(int32_t code, SuperKSLString& text);

    /// An address that is given and is not this controller's.
    static bool IsRemoteAddress(const char* address);
    /// This controller's host name, "LOCALHOST" when it cannot be read.
    static void GetHostName(SuperKSLString& name);
    /// "host:0".
    static void GetLocalClientName(SuperKSLString& name);
    static ConfigStatus QueryRemoteVersion(const char* address, uint32_t& version);
};

/// The name of an engine in a session key, or null for an engine that does not exist.
const char* SessionEngineName(SESSION_TYPE engine);
