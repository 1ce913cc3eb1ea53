#include "platform/rpc/Runtime.h"
#include "platform/rpc/PasswordCheck.h"
#include "platform/rpc/Settings.h"
#include "tests/platform/rpc/TestService.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <tuple>

using namespace rpctest;

namespace {

struct StringBinding
{
    std::string text;
    StringBinding(const char* object, const char* address, const char* endpoint, const char* options)
    {
        char* composed = nullptr;
        EXPECT_EQ(RpcStringBindingCompose(object, "ncacn_ip_tcp", address, endpoint, options, &composed),
                  rpc::status::kOk);
        text = composed;
        EXPECT_EQ(RpcStringFree(&composed), rpc::status::kOk);
        EXPECT_EQ(composed, nullptr);
    }
};

TEST(Runtime, ComposesAndParsesStringBindings)
{
    EXPECT_EQ(StringBinding(nullptr, "127.0.0.1", "7750", nullptr).text, "ncacn_ip_tcp:127.0.0.1[7750]");
    EXPECT_EQ(StringBinding("3dfb19d3-55b8-49a2-bc76-139c0bbd5969", "camera", "7750", "x=1").text,
              "3dfb19d3-55b8-49a2-bc76-139c0bbd5969@ncacn_ip_tcp:camera[7750,x=1]");

    const struct
    {
        const char* text;
        rpc::Status status;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"ncacn_ip_tcp:127.0.0.1[7750]", rpc::status::kOk, "127.0.0.1", 7750},
        {"3dfb19d3-55b8-49a2-bc76-139c0bbd5969@ncacn_ip_tcp:camera[7751,x=1]", rpc::status::kOk, "camera", 7751},
        {"ncacn_np:127.0.0.1[7750]", rpc::status::kProtocolSequenceNotSupported, nullptr, 0},
        {"ncacn_ip_tcp:127.0.0.1", rpc::status::kInvalidEndpoint, nullptr, 0},
        {"ncacn_ip_tcp:127.0.0.1[70000]", rpc::status::kInvalidEndpoint, nullptr, 0},
        {"ncacn_ip_tcp:[7750]", rpc::status::kInvalidNetworkAddress, nullptr, 0},
        {"127.0.0.1", rpc::status::kInvalidStringBinding, nullptr, 0},
        {"not-a-uuid@ncacn_ip_tcp:127.0.0.1[7750]", rpc::status::kInvalidStringBinding, nullptr, 0},
    };
    for (const auto& [text, status, host, port] : cases) {
        rpc::BindingHandle binding = nullptr;
        EXPECT_EQ(RpcBindingFromStringBinding(text, &binding), status) << text;
        if (status != rpc::status::kOk) {
            EXPECT_EQ(binding, nullptr);
            continue;
        }
        EXPECT_EQ(binding->Host(), host);
        EXPECT_EQ(binding->Port(), port);
        EXPECT_EQ(RpcMgmtSetComTimeout(binding, 5000), rpc::status::kOk);
        EXPECT_EQ(binding->Timeout(), std::chrono::milliseconds(5000));
        EXPECT_EQ(RpcBindingFree(&binding), rpc::status::kOk);
        EXPECT_EQ(binding, nullptr);
    }
}

// The process's server: each test case runs in a process of its own.
TEST(Runtime, ServesOnTheConfiguredAddressUntilStopped)
{
    test::WriteRootFile("platform.ini",
                        "[os]\nlisten = 0.0.0.0\n\n[RPC]\n; where tools may reach us\nListen = 127.0.0.2\n");
    TestService service;
    const uint16_t port = test::FreePort();
    const std::string endpoint = std::to_string(port);
    ASSERT_EQ(RpcServerUseProtseqEp("ncacn_ip_tcp", 10, endpoint.c_str(), nullptr), rpc::status::kOk);
    ASSERT_EQ(RpcServerRegisterIf(&service.Interface(), nullptr, nullptr), rpc::status::kOk);
    EXPECT_EQ(RpcMgmtWaitServerListen(), rpc::status::kNotListening);
    ASSERT_EQ(RpcServerListen(1, 10, 1), rpc::status::kOk);
    EXPECT_EQ(RpcServerListen(1, 10, 1), rpc::status::kAlreadyListening);

    EXPECT_THROW(RawPeer{port}, std::runtime_error); // nothing on 127.0.0.1
    rpc::BindingHandle binding = nullptr;
    ASSERT_EQ(RpcBindingFromStringBinding(("ncacn_ip_tcp:127.0.0.2[" + endpoint + "]").c_str(), &binding),
              rpc::status::kOk);
    rpc::NdrWriter name;
    name.WriteString("img0");
    const auto reply = binding->Call(TestSyntax(), kGreet, name.Bytes());
    auto reader = reply.Reader();
    EXPECT_EQ(reader.ReadString(), "hello, img0");
    EXPECT_EQ(reader.Read<int32_t>(), 0);
    EXPECT_TRUE(reader.Ok());

    EXPECT_EQ(RpcMgmtStopServerListening(binding), rpc::status::kInvalidBinding);
    EXPECT_EQ(RpcMgmtStopServerListening(nullptr), rpc::status::kOk);
    EXPECT_EQ(RpcServerUnregisterIf(&service.Interface(), nullptr, 1), rpc::status::kOk);
    EXPECT_EQ(RpcMgmtWaitServerListen(), rpc::status::kOk);
    EXPECT_EQ(RpcMgmtWaitServerListen(), rpc::status::kNotListening);
    EXPECT_THROW(binding->Call(TestSyntax(), kGreet, name.Bytes()), rpc::CallFailed);
    RpcBindingFree(&binding);

    EXPECT_EQ(RpcServerUseProtseqEp("ncacn_np", 10, endpoint.c_str(), nullptr),
              rpc::status::kProtocolSequenceNotSupported);
    EXPECT_EQ(RpcServerUseProtseqEp("ncacn_ip_tcp", 10, "port", nullptr), rpc::status::kInvalidEndpoint);
}

TEST(Runtime, ListensOnLoopbackWhenNoAddressIsSetAndNowhereWhenTheSettingsAreBroken)
{
    // Why an endpoint did not open is kept for whoever waits for it, once.
    const uint16_t port = test::FreePort();
    const std::string endpoint = std::to_string(port);
    test::WriteRootFile("platform.ini", "[rpc]\nlisten\n");
    EXPECT_EQ(RpcServerUseProtseqEp("ncacn_ip_tcp", 10, endpoint.c_str(), nullptr),
              rpc::status::kInvalidNetworkAddress);
    auto failure = rpc::TakeEndpointFailure(port);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, rpc::status::kInvalidNetworkAddress);
    EXPECT_EQ(failure->cause, "platform.ini:2: expected \"key = value\" or \"[section]\", found \"listen\"");
    EXPECT_FALSE(rpc::TakeEndpointFailure(port));

    const uint16_t taken = test::FreePort();
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(taken)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    test::WriteRootFile("platform.ini", "[rpc]\nlisten = localhost\n");
    EXPECT_EQ(RpcServerUseProtseqEp("ncacn_ip_tcp", 10, std::to_string(taken).c_str(), nullptr),
              rpc::status::kDuplicateEndpoint);
    close(holder);
    failure = rpc::TakeEndpointFailure(taken);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, "port " + std::to_string(taken) + " is in use");

    // A name in place of an address gives this machine alone.
    TestService service;
    ASSERT_EQ(RpcServerUseProtseqEp("ncacn_ip_tcp", 10, endpoint.c_str(), nullptr), rpc::status::kOk);
    EXPECT_FALSE(rpc::TakeEndpointFailure(port));
    EXPECT_NE(test::ReadRootFile("system.log")
                  .find("platform.ini:2: [rpc] listen = \"localhost\" is not a numeric address: 127.0.0.1 is used "
                        "instead\n"),
              std::string::npos);
    ASSERT_EQ(RpcServerListen(1, 10, 1), rpc::status::kOk);
    RawPeer peer(port);
    EXPECT_EQ(RpcMgmtStopServerListening(nullptr), rpc::status::kOk);
    EXPECT_EQ(RpcMgmtWaitServerListen(), rpc::status::kOk);
}

TEST(Runtime, ListensOnlyOnAnAddressWrittenAsItIsMeant)
{
    // The resolver reads short and octal IPv4 forms as other addresses than they seem: "010.0.0.1" is 8.0.0.1.
    // An address in numbers, or what its line is told, after "[rpc] listen = ".
    const std::string notFourDecimals = " is not an IPv4 address of four decimal numbers from 0 to 255";
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"127.0.0.1", "127.0.0.1", ""},
        {"0.0.0.0", "0.0.0.0", ""},
        {"::1", "::1", ""},
        {"127.1", "127.0.0.1", "\"127.1\"" + notFourDecimals},
        {"010.0.0.1", "127.0.0.1", "\"010.0.0.1\"" + notFourDecimals},
        {"0x7f.0.0.1", "127.0.0.1", "\"0x7f.0.0.1\"" + notFourDecimals},
        {"127.0.0.01", "127.0.0.1", "\"127.0.0.01\"" + notFourDecimals},
        {"2130706433", "127.0.0.1", "\"2130706433\"" + notFourDecimals},
        {"::1::2", "127.0.0.1", "\"::1::2\" is not a numeric address"},
        {"camera-7", "127.0.0.1", "\"camera-7\" is not a numeric address"},
        {"", "127.0.0.1", "\"\" is empty"},
    };
    for (const auto& [text, used, report] : cases) {
        SCOPED_TRACE(text);
        test::WriteRootFile("platform.ini", "[rpc]\nlisten = " + text + "\n");
        EXPECT_EQ(rpc::ListenAddress(), used);
        const std::string log = test::ReadRootFile("system.log");
        const bool named =
            log.find("platform.ini:2: [rpc] listen = " + report + ": 127.0.0.1 is used instead\n") != std::string::npos;
        EXPECT_EQ(named, !report.empty()) << log;
    }
}

TEST(PasswordCheck, PassesOnlyTheTwoValuesThatAreSet)
{
    EXPECT_EQ(D262(0, 0), rpc::kPasswordRejected); // no file
    const struct
    {
        const char* setting;
        int32_t first;
        int32_t second;
        int32_t result;
    } cases[] = {
        {"password = 1234, 5678", 1234, 5678, 0},
        {"password = 1234, 5678", 1234, 5679, rpc::kPasswordRejected},
        {"password = 1234, 5678", 5678, 1234, rpc::kPasswordRejected},
        {"password = 0xBFFF8004,-2", static_cast<int32_t>(0xBFFF8004), -2, 0},
        {"password = 0, 0", 0, 0, 0},
        {"password =", 0, 0, rpc::kPasswordRejected},
        {"password = 1234", 1234, 0, rpc::kPasswordRejected},
        {"password = 1, 2, 3", 1, 2, rpc::kPasswordRejected},
        {"password = 4294967296, 0", 0, 0, rpc::kPasswordRejected},
        {"", 0, 0, rpc::kPasswordRejected},
    };
    for (const auto& [setting, first, second, result] : cases) {
        test::WriteRootFile("platform.ini", "[rpc]\n" + std::string(setting) + "\n");
        EXPECT_EQ(D262(first, second), result) << setting << " " << first << " " << second;
    }
    // A password that cannot be read is reported, without its value.
    test::WriteRootFile("platform.ini", "[rpc]\npassword = 73519, 8x\n");
    EXPECT_EQ(D262(73519, 8), rpc::kPasswordRejected);
    const std::string log = test::ReadRootFile("system.log");
    EXPECT_NE(log.find("platform.ini:2: [rpc] password is not two 32-bit numbers separated by a comma: every "
                       "password check fails\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("73519"), std::string::npos) << log;
}

} // namespace
