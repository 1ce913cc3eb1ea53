// The module's unload while the messaging core, loaded before it as the controller loads it, still has a client's
// message on its way to one of the module's connections.
#include "ServedFixture.h"

#include "platform/os/SymbolTable.h"
#include "platform/os/TestPoint.h"
#include "qv/sarvoXT/ISarvoXT.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using namespace served;
using qv::bxl::StatusChain;

using CoreGetter = qv::sarvoXT::ISarvoXT* (*)(unsigned long, StatusChain&);
using ServerGetter = qv::sarvoXT::dhvServer::IDHVXT* (*)(unsigned long, StatusChain&);

/// Holds the first thread that reaches the armed point until the test lets it go, or, when asked, until a thread
/// waits in the core for the calls that the held one makes.
class Gate
{
public:
    static constexpr char kAwaitPoint[] = "SarvoXTSocket::awaitOwnersLetGo";
    static constexpr std::chrono::seconds kUnloadBound{2};

    static Gate& Instance()
    {
        static Gate gate;
        return gate;
    }

    void arm(const char* point, bool openWhenAwaited)
    {
        std::lock_guard guard(m_mutex);
        m_point = point;
        m_openWhenAwaited = openWhenAwaited;
    }
    bool held()
    {
        std::lock_guard guard(m_mutex);
        return m_held;
    }
    bool passed()
    {
        std::lock_guard guard(m_mutex);
        return m_passed;
    }
    /// The module is gone; a thread let go by the wait for it goes on now rather than later.
    void unloaded()
    {
        std::lock_guard guard(m_mutex);
        m_unloaded = true;
        m_changed.notify_all();
    }
    void open()
    {
        std::lock_guard guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    static void Handler(const char* point) { Instance().reached(point); }

private:
    void reached(const char* point)
    {
        std::unique_lock guard(m_mutex);
        if (m_held && m_openWhenAwaited && std::strcmp(point, kAwaitPoint) == 0) {
            m_open = true;
            m_changed.notify_all();
            return;
        }
        if (m_point.empty() || m_point != point)
            return;
        m_point.clear();
        m_held = true;
        m_changed.wait(guard, [this] { return m_open; });
        // Where the unload waits for this thread, nothing more comes: it goes on after a short bound. Where it does
        // not wait, the module goes first, and this thread then calls into it.
        if (m_openWhenAwaited)
            m_changed.wait_for(guard, kUnloadBound, [this] { return m_unloaded; });
        m_passed = true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_point;
    bool m_openWhenAwaited = false;
    bool m_held = false;
    bool m_open = false;
    bool m_passed = false;
    bool m_unloaded = false;
};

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
        const uint16_t port = test::FreePort();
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
        os::SetTestPointHandler(&Gate::Handler);
    }

    ~HeldCore()
    {
        // The core's end waits for its threads, so whatever a held thread still did is done once it returns.
        m_core.reset();
        if (m_coreModule)
            VxFreeLibrary(m_coreModule, 0);
        os::SetTestPointHandler(nullptr);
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
    /// Whether it goes on once the server's unload waits for it, rather than after the unload.
    bool openWhenAwaited;
    bool retryTestMode;
    /// What sends a core thread there.
    void (*send)(Client& client);
};

const HeldCall kHeldCalls[] = {
    // A client's next message, taken as far as the call to its connection.
    {"AMessageOnItsWayToAConnection", "SarvoXTSocket::dispatchMessage", false, false,
     [](Client& client) { client.send(kSubscribe, SubscribeBody(8, "Tank", 0x0001)); }},
    // The client goes, and the thread that ends its socket waits before it tells the connection.
    {"TheEndOfAConnectionsSocket", "SarvoXTSocket::shutdown", true, false,
     [](Client& client) { client.peer = fixture::RawPeer(); }},
    // A tick of the connection's retry timer, which ticks from the start in the timers' test mode.
    {"ATickOfAConnectionsRetryTimer", "ClientTimer::tick", false, true, [](Client&) {}},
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
    Gate::Instance().arm(call.point, call.openWhenAwaited);
    call.send(held.client);
    ASSERT_TRUE(test::Eventually([] { return Gate::Instance().held(); }));

    held.unloadServer();
    Gate::Instance().unloaded();
    Gate::Instance().open();
    ASSERT_TRUE(test::Eventually([] { return Gate::Instance().passed(); }));
}

INSTANTIATE_TEST_SUITE_P(HeldCalls, ServerUnload, ::testing::ValuesIn(kHeldCalls),
                         [](const ::testing::TestParamInfo<HeldCall>& info) { return std::string(info.param.name); });

} // namespace
