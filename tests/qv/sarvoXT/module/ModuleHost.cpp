#include "ModuleHost.h"

#include "hosts/security/auth/ProofHash.h"
#include "hosts/security/credentials/Credentials.h"
#include "platform/os/SymbolTable.h"
#include "qv/sarvoXT/Status.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace host {

using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using namespace qv::sarvoXT;

SmartPtr<ISocketOwner> EchoService::onServiceConnect(const SmartPtr<ISocket>& socket, uint8_t requestedVersion,
                                                     uint8_t& grantedVersion, StatusChain& status)
{
    SmartPtr<Owner> owner(new Owner(true));
    owner->setSocket(socket);
    grantedVersion = requestedVersion;
    status.setCode(status::k_Success);
    std::lock_guard guard(lock_);
    owners_.push_back(owner);
    return SmartPtr<ISocketOwner>(owner.get());
}

std::vector<SmartPtr<Owner>> EchoService::owners()
{
    std::lock_guard guard(lock_);
    return owners_;
}

void WriteOptions(const Settings& settings)
{
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(settings.port) +
                                              "\nSarvoXT_NumPortsToCheck=1\nSarvoXT_NumWorkerThreads=" +
                                              std::to_string(settings.workers) + "\n");
}

Module::Module()
{
    handle_ = VxLoadLibraryFromPath("/c/qv-rt/system/qvsxtcor.out", 0);
    if (!handle_)
        throw std::runtime_error("qvsxtcor.out: " + os::LoadError());
    char* address = nullptr;
    if (symFindByName(sysSymTbl, XTCore::k_GetInterfaceSymbol, &address, nullptr) != OK)
        throw std::runtime_error("qvsxtcor.out exports no GetInterface");
    getInterface_ = reinterpret_cast<ISarvoXT* (*)(unsigned long, StatusChain&)>(address);
}

Module::~Module()
{
    VxFreeLibrary(handle_, 0);
}

ISarvoXT* Module::getInterface(unsigned long version, StatusChain& status)
{
    return getInterface_(version, status);
}

Core::Core(const Settings& settings) : port(settings.port ? settings.port : test::FreePort())
{
    Settings written = settings;
    written.port = port;
    WriteOptions(written);
    StatusChain status;
    core = module.getInterface(XTCore::k_InterfaceVersion, status);
    EXPECT_EQ(status.code(), status::k_Success);
}

Core::~Core()
{
    core.reset();
}

SmartPtr<IServiceRegistration> Core::registerEcho(StatusChain& status)
{
    return core->registerService(u"echo", u"test", u"vendor", u"1.0", qv::bxl::BufferWrapper(),
                                 SmartPtr<IService>(echo.get()), status);
}

Bytes CredentialsBytes(const std::u16string& user, const std::string& password, uint32_t machine)
{
    const qv::bxl::WideString name(user.c_str());
    const qv::security::host::Credentials credentials(name, qv::bxl::Guid(), machine,
                                                      qv::security::host::DeriveProof(name, password), false);
    Bytes bytes(credentials.serializedSize());
    char* cursor = reinterpret_cast<char*>(bytes.data());
    credentials.serialize(cursor, cursor + bytes.size());
    return bytes;
}

void AddUser(const std::string& name, const std::string& password, std::string& platformIni)
{
    const std::string hash =
        qv::security::host::HashProof(qv::security::host::DeriveProof(qv::bxl::AnsiToWide(name.c_str()), password));
    ASSERT_FALSE(hash.empty());
    if (platformIni.find("[users]") == std::string::npos)
        platformIni += "[users]\n";
    platformIni += name + " = " + hash + "\n";
    test::WriteRootFile("platform.ini", platformIni);
}

Bytes ServiceConnectWithCredentials(const std::string& name, uint16_t socketId, uint8_t version,
                                    const Bytes& credentials)
{
    Bytes body = fixture::ServiceConnectBody(name, socketId, version);
    body.insert(body.end(), credentials.begin(), credentials.end());
    return body;
}

int32_t ResponseResult(const Bytes& response)
{
    return int32_t(uint32_t(response[14]) | uint32_t(response[15]) << 8 | uint32_t(response[16]) << 16 |
                   uint32_t(response[17]) << 24);
}

uint16_t ResponderSocket(const Bytes& response)
{
    return uint16_t(response[20] | response[21] << 8);
}

std::optional<uint16_t> Authenticate(fixture::RawPeer& peer, uint16_t rawConnectionId)
{
    peer.send(fixture::Frame(k_Auth, rawConnectionId, 0));
    std::optional<Bytes> response = peer.readMessage();
    if (!response || (*response)[8] != k_AuthResponse)
        return std::nullopt;
    return uint16_t((*response)[10] << 8 | (*response)[11]);
}

} // namespace host

namespace host {

std::optional<Bytes> AskFor(fixture::RawPeer& peer, uint16_t coreConnection, const std::string& name, uint16_t socketId,
                            const Bytes& credentials)
{
    if (credentials.empty())
        peer.send(fixture::Frame(k_ServiceConnect, 9, coreConnection, fixture::ServiceConnectBody(name, socketId, 3)));
    else
        peer.send(fixture::Frame(k_ServiceConnect, 9, coreConnection,
                                 ServiceConnectWithCredentials(name, socketId, 3, credentials), 1));
    std::optional<Bytes> response = peer.readMessage();
    if (!response || (*response)[8] != k_ServiceConnectResponse)
        return std::nullopt;
    return response;
}

Served::Served(const Settings& settings) : core(settings)
{
    StatusChain status;
    record = core.registerEcho(status);
    EXPECT_EQ(status.code(), status::k_Success);
    EXPECT_TRUE(peer.connect(core.port));
    connection = Authenticate(peer, 9).value_or(0);
}

int32_t Served::ask(uint16_t socketId, const Bytes& credentials)
{
    const std::optional<Bytes> response = AskFor(peer, connection, "echo/test", socketId, credentials);
    if (!response)
        return status::k_GenericFailure;
    lastGrant = ResponderSocket(*response);
    return ResponseResult(*response);
}

} // namespace host
