// A host of the loaded core: the module loaded by path, its export found by name, an echo service that records what
// its sockets hear, and the settings files that the core and the security stand-in read.
#pragma once

#include "../connection/RawPeer.h"
#include "../connection/RecordingOwner.h"
#include "platform/os/Loader.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/ISarvoXT.h"
#include "qv/security/IAccessToken.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace host {

using fixture::Bytes;

/// The control messages' types on the wire.
inline constexpr uint8_t k_Auth = 0xE0;
inline constexpr uint8_t k_AuthResponse = 0xE1;
inline constexpr uint8_t k_ServiceConnect = 0xE3;
inline constexpr uint8_t k_ServiceConnectResponse = 0xE4;
inline constexpr uint8_t k_ServiceDisconnect = 0xE5;
inline constexpr uint8_t k_UserChange = 0xE6;

using fixture::Token;
using Owner = fixture::RecordingOwner;

/// Grants every socket with the requested version and an echoing owner.
class EchoService : public qv::bxl::RefCountedImplementation<qv::sarvoXT::IService, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    qv::bxl::SmartPtr<qv::sarvoXT::ISocketOwner> onServiceConnect(const qv::bxl::SmartPtr<qv::sarvoXT::ISocket>& socket,
                                                                  uint8_t requestedVersion, uint8_t& grantedVersion,
                                                                  qv::bxl::StatusChain& status) override;
    std::vector<qv::bxl::SmartPtr<Owner>> owners();

private:
    std::mutex lock_;
    std::vector<qv::bxl::SmartPtr<Owner>> owners_;
};

struct Settings
{
    int workers = 1;
    /// 0 takes a free port.
    uint16_t port = 0;
};

/// Writes "/qv-rt.ini" with the listening range reduced to one port.
void WriteOptions(const Settings& settings);

/// The module, loaded while this lives.
class Module
{
public:
    Module();
    ~Module();
    qv::sarvoXT::ISarvoXT* getInterface(unsigned long version, qv::bxl::StatusChain& status);

private:
    MODULE_HANDLE handle_ = 0;
    qv::sarvoXT::ISarvoXT* (*getInterface_)(unsigned long, qv::bxl::StatusChain&) = nullptr;
};

/// The core of a loaded module with its options written first, held by one reference.
struct Core
{
    explicit Core(const Settings& settings = {});
    ~Core();
    /// Registers "echo/test" with a new echo service.
    qv::bxl::SmartPtr<qv::sarvoXT::IServiceRegistration> registerEcho(qv::bxl::StatusChain& status);

    uint16_t port;
    Module module;
    qv::bxl::SmartPtr<qv::sarvoXT::ISarvoXT> core;
    qv::bxl::SmartPtr<EchoService> echo{new EchoService};
};

/// A user's credentials in their wire form, with the proof of `password`.
Bytes CredentialsBytes(const std::u16string& user, const std::string& password, uint32_t machine);
/// Adds the user to [users] of platform.ini, keeping the lines written before.
void AddUser(const std::string& name, const std::string& password, std::string& platformIni);

/// A SERVICE_CONNECT body that carries credentials; the header then has flag 1.
Bytes ServiceConnectWithCredentials(const std::string& name, uint16_t socketId, uint8_t version,
                                    const Bytes& credentials);
/// The result code of a SERVICE_CONNECT_RESPONSE, little-endian at byte 14.
int32_t ResponseResult(const Bytes& response);
/// The responder's socket id of a SERVICE_CONNECT_RESPONSE.
uint16_t ResponderSocket(const Bytes& response);

/// AUTH and its response; answers the core's connection id.
std::optional<uint16_t> Authenticate(fixture::RawPeer& peer, uint16_t rawConnectionId);
/// Asks for a service on an authenticated stream, with credentials when there are any; answers the response.
std::optional<Bytes> AskFor(fixture::RawPeer& peer, uint16_t coreConnection, const std::string& name, uint16_t socketId,
                            const Bytes& credentials = {});

/// A core serving "echo/test" and a raw peer on an authenticated stream.
struct Served
{
    explicit Served(const Settings& settings = {});
    /// Asks for "echo/test"; answers the response's code and notes the granted socket.
    int32_t ask(uint16_t socketId, const Bytes& credentials = {});
    qv::bxl::SmartPtr<Owner> owner(size_t index) { return core.echo->owners().at(index); }

    Core core;
    qv::bxl::SmartPtr<qv::sarvoXT::IServiceRegistration> record;
    fixture::RawPeer peer;
    uint16_t connection = 0;
    uint16_t lastGrant = 0;
};

} // namespace host
