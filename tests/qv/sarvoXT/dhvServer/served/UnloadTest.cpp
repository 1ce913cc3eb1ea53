// The module's unload while the messaging core, loaded before it as the controller loads it, still has one of its
// threads on its way into the module's code: a client's message, a socket's end, a timer's tick, a service connect,
// the peer's token for a new connection.
#include "ServedFixture.h"

#include "platform/os/SymbolTable.h"
#include "qv/sarvoXT/ISarvoXT.h"
#include "tests/support/Environment.h"
#include "tests/support/HeldPoint.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace served;
using qv::bxl::StatusChain;

using CoreGetter = qv::sarvoXT::ISarvoXT* (*)(unsigned long, StatusChain&);
using ServerGetter = qv::sarvoXT::dhvServer::IDHVXT* (*)(unsigned long, StatusChain&);

/// Where the host's release of the core finds a call of the core's threads under way into what the host let go of,
/// and waits for it.
constexpr char kAwaitPoint[] = "HostCalls::awaitLetGo";

template <typename Function>
Function Export(const char* name)
{
    char* address = nullptr;
    if (symFindByName(sysSymTbl, name, &address, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<Function>(address);
}

/// The core loaded first and held by its own reference, as the controller holds it, so that it outlives the server's
/// module; the server with one subscribed client.
class HeldCore
{
public:
    /// Fails the test where a step fails. In the retry timers' test mode each connection's timer ticks from the
    /// start.
    void start(bool retryTestMode = false)
    {
        port = test::FreePort();
        test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(port) +
                                                  "\nSarvoXT_NumPortsToCheck=1\nSarvoXT_NumWorkerThreads=2\n"
                                                  "Heartbeat_SendTimeoutSecs=600\n");
        m_coreModule = VxLoadLibraryFromPath("/c/qv-rt/system/qvsxtcor.out", 0);
        ASSERT_NE(m_coreModule, 0u) << os::LoadError();
        const auto getCore = Export<CoreGetter>(qv::sarvoXT::XTCore::k_GetInterfaceSymbol);
        ASSERT_TRUE(getCore);
        StatusChain status;
        m_core = getCore(qv::sarvoXT::XTCore::k_InterfaceVersion, status);
        ASSERT_TRUE(m_core);

        m_serverModule = VxLoadLibraryFromPath("/c/qv-rt/system/qvdhvxts.out", 0);
        ASSERT_NE(m_serverModule, 0u) << os::LoadError();
        const auto getServer = Export<ServerGetter>(qv::sarvoXT::dhvServer::k_GetInterfaceSymbol);
        ASSERT_TRUE(getServer);
        m_library = getServer(qv::sarvoXT::dhvServer::k_DHVXT_INTERFACE_VERSION, status);
        ASSERT_TRUE(m_library);
        m_environment->setValue(qv::bxl::WideString(u"Tank"), VarData(u"full"));
        m_server = m_library->registerControlEnvironment(
            realtime::kControllerName, u"QV", u"1.0",
            qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTControlEnvironment>(m_environment.get()), status);
        ASSERT_TRUE(m_server);
        m_environment->attach(m_server);
        ASSERT_EQ(setRetryTestMode(retryTestMode), 0);

        ASSERT_TRUE(client.open(port));
        ASSERT_TRUE(client.subscribe(7, "Tank", 0x0001));
    }

    ~HeldCore()
    {
        // The core's end waits for its threads, so whatever a held thread still did is done once it returns.
        m_core.reset();
        if (m_coreModule)
            VxFreeLibrary(m_coreModule, 0);
    }

    /// As the controller's stop lets the server and its module go.
    void unloadServer()
    {
        m_environment->attach(nullptr);
        // The mode belongs to the module, whatever server set it.
        setRetryTestMode(false);
        StatusChain status;
        m_server->shutdown(status);
        m_server.reset();
        m_library.reset();
        VxFreeLibrary(m_serverModule, 0);
    }

    Client client;
    Client second;
    uint16_t port = 0;

private:
    int32_t setRetryTestMode(bool on)
    {
        VarData flag;
        flag = on;
        StatusChain status;
        m_server->setServerAttribute(qv::sarvoXT::dhvServer::kServerAttributeRetryTestMode, flag, status);
        return status.code();
    }

    MODULE_HANDLE m_coreModule = 0;
    MODULE_HANDLE m_serverModule = 0;
    qv::bxl::SmartPtr<qv::sarvoXT::ISarvoXT> m_core;
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXT> m_library;
    const qv::bxl::SmartPtr<realtime::ControlEnvironment> m_environment{new realtime::ControlEnvironment};
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> m_server;
};

/// A core thread held on its way into the module while the module goes, and let go afterwards.
struct HeldCall
{
    const char* name;
    /// Where the thread is held.
    const char* point;
    /// Whether it goes on once the host's release of the core waits for it, rather than after the unload: where the
    /// thread is held inside its call, the release must wait for it.
    bool openWhenAwaited;
    bool retryTestMode;
    /// What sends a core thread there.
    void (*send)(HeldCore& held);
};

const HeldCall kHeldCalls[] = {
    // A client's next message, taken as far as the call to its connection.
    {"AMessageOnItsWayToAConnection", "SarvoXTSocket::dispatchMessage", false, false,
     [](HeldCore& held) { held.client.send(kSubscribe, SubscribeBody(8, "Tank", 0x0001)); }},
    // The client goes, and the thread that ends its socket waits before it tells the connection.
    {"TheEndOfAConnectionsSocket", "SarvoXTSocket::shutdown", true, false,
     [](HeldCore& held) { held.client.peer = fixture::RawPeer(); }},
    // A tick of the connection's retry timer, which ticks from the start in the timers' test mode.
    {"ATickOfAConnectionsRetryTimer", "ClientTimer::tick", false, true, [](HeldCore&) {}},
    // A second client asks for the service, and the thread that offers its socket waits before it asks the service.
    {"AServiceConnectOnItsWayToTheService", "ServiceRecord::connectToService", false, false,
     [](HeldCore& held) { ASSERT_TRUE(held.second.askForService(held.port)); }},
    // A second client asks for the service, and the thread that hands the new connection the peer's token waits
    // inside the call, holding the connection.
    {"AnAccessTokenOnItsWayIntoAConnection", "SarvoXTSocket::onAccessTokenChange", true, false,
     [](HeldCore& held) { ASSERT_TRUE(held.second.askForService(held.port)); }},
};

class ServerUnload : public ::testing::TestWithParam<HeldCall>
{};

TEST_P(ServerUnload, RunsNoneOfTheModulesCodeOnceItIsUnloaded)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    const HeldCall& call = GetParam();
    HeldCore held;
    ASSERT_NO_FATAL_FAILURE(held.start(call.retryTestMode));
    test::HeldPoint& point = test::HeldPoint::Arm(call.point, call.openWhenAwaited ? kAwaitPoint : "");
    // Whatever fails, the held thread goes on before the core ends, which waits for it.
    const std::unique_ptr<test::HeldPoint, void (*)(test::HeldPoint*)> opener(&point,
                                                                              [](test::HeldPoint* p) { p->open(); });
    call.send(held);
    ASSERT_TRUE(test::Eventually([&] { return point.held(); }));

    held.unloadServer();
    point.open();
    ASSERT_TRUE(test::Eventually([&] { return point.passed(); }));
}

INSTANTIATE_TEST_SUITE_P(HeldCalls, ServerUnload, ::testing::ValuesIn(kHeldCalls),
                         [](const ::testing::TestParamInfo<HeldCall>& info) { return std::string(info.param.name); });

} // namespace
