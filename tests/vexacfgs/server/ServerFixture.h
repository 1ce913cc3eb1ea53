// The configuration server loaded as a module, reached over the remote-procedure-call interface as a tool would,
// with the driver's exports that a test needs registered under their names.
#pragma once

#include "vexa/vexa.h"

#include "platform/os/Loader.h"
#include "platform/rpc/Remote.h"
#include "platform/rpc/Runtime.h"

#include "tests/support/Environment.h"
#include "tests/vexacfgs/support/OpeningDriver.h"
#include "tests/vexacfgs/support/RemoteTool.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace test {

inline constexpr int32_t kInvalidSession = static_cast<int32_t>(0xBFFF8009);
inline constexpr int32_t kUnknownSessionType = static_cast<int32_t>(0xBFFF8008);
inline constexpr int32_t kUnknownProcedure = static_cast<int32_t>(0xBFFF8003);
inline constexpr int32_t kConfigureFailed = static_cast<int32_t>(0xBFFF800B);
inline constexpr int32_t kLoadStream = static_cast<int32_t>(0xBFFF8001);
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0xBFFF8005);
inline constexpr int32_t kNotSupported = static_cast<int32_t>(0xBFFF8011);

/// Makes the registry name the port the server listens on.
inline void SetRemotePort(uint32_t port)
{
    ASSERT_TRUE(WriteRemotePort(port));
}

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = FreePort();
        SetRemotePort(port);
        Load();
        ASSERT_EQ(
            RpcBindingFromStringBinding(("ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]").c_str(), &binding), 0);
        AwaitServing();
    }

    /// Waits until the module's server answers on the port.
    void AwaitServing()
    {
        ASSERT_TRUE(Eventually([&] {
            try {
                return rpc::remote::ConfigPing(binding, 0) == kInvalidSession;
            } catch (const rpc::CallFailed&) {
                return false;
            }
        }));
    }

    void TearDown() override
    {
        if (binding)
            RpcBindingFree(&binding);
        Unload();
    }

    void Load()
    {
        module = VxLoadLibraryFromPath("/c/qv-rt/system/vexacfgs.out", 0);
        ASSERT_NE(module, 0u) << os::LoadError();
    }

    void Unload()
    {
        if (module)
            VxFreeLibrary(module, 0);
        module = 0;
    }

    /// Registers a function of the test under a driver export's name.
    template <typename Function>
    void Export(const char* name, Function* function)
    {
        test::Export(exports, name, function);
    }

    int32_t Open(const char* interfaceName, int32_t engine = 0, const char* client = "tool")
    {
        int32_t id = 0;
        const int32_t status = rpc::remote::ConfigOpen(binding, engine, client, interfaceName, &id);
        return status == 0 ? id : status;
    }

    /// Runs a command; the reply's bytes go to `reply`.
    int32_t Command(int32_t id, int32_t code, const std::vector<uint8_t>& request,
                    std::vector<uint8_t>* reply = nullptr)
    {
        Stream in;
        std::vector<uint8_t> bytes = request;
        in.size = static_cast<uint32_t>(bytes.size());
        in.data = bytes.empty() ? nullptr : bytes.data();
        Stream out;
        const int32_t status = rpc::remote::ConfigCommand(binding, id, code, &in, &out);
        if (reply)
            reply->assign(out.data, out.data + out.size);
        std::free(out.data);
        return status;
    }

    uint16_t port = 0;
    MODULE_HANDLE module = 0;
    rpc::BindingHandle binding = nullptr;
    Exports exports;
};

/// Little-endian words, as the streams carry numbers.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}

} // namespace test
