// The module as the engine uses it: loaded by path, reached through its export, over TCP to the controller's
// publish-subscribe server in another process.
#include "hosts/wirebench/NetBuffers.h"
#include "hosts/wirebench/NetVariable.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDouble = 0;
// The C++ escapes double each backslash, so the item name passed to the module starts with two and
// has single ones further on.
constexpr const char* kItem = "\\\\localhost\\line\\speed";
// The literal does not fit a signed 32-bit integer, so the cast makes it the negative value that
// the stored error codes are compared with.
constexpr int32_t kDisconnected = int32_t(0x8BBB0011);

// Polls until the condition holds or 20 seconds have passed. The condition runs at least once and
// may have side effects, as the lambda that drains the FIFO does.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GiveTheControllerItsOwnPort();
        // The server's process loads only the core and the server, from a folder of its own beside the libraries.
        fs::create_directories(test::RootPath("server/modules"));
        // The link gives the server's root the built libraries without copying them.
        fs::create_directory_symlink(test::BuildPath("lib"), test::RootPath("server/lib"));
        for (const char* name : {"qvsxtcor.out", "qvdhvxts.out"})
            fs::create_symlink(test::BuildPath(std::string("modules/") + name),
                               test::RootPath(std::string("server/modules/") + name));
        server = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{test::BuildPath("bin/controller"), "--root", test::RootPath()},
            std::vector<std::string>{"QV_MODULES=" + test::RootPath("server/modules")});
        // Waiting for this line keeps the subscriptions from racing the server's start. On failure
        // the assertion shows what the server printed.
        ASSERT_TRUE(server->AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << server->Output();

        module = VxLoadLibraryFromPath("/c/qv-rt/system/velnor.out", 0);
        ASSERT_NE(module, MODULE_HANDLE(0));
        char* address = nullptr;
        // Loading the module is what puts its export into the system symbol table, so the lookup
        // has to follow the load.
        ASSERT_EQ(symFindByName(sysSymTbl, wirebench::kNetVarSubscribeExport, &address, nullptr), OK);
        subscribe = reinterpret_cast<wirebench::NetVarSubscribe>(address);
    }
    // Runs even when SetUp stopped at a failed assertion, hence the check on the module. The
    // unsubscribe functions were handed out by the module, so they are called before it is
    // unloaded.
    void TearDown() override
    {
        for (auto& [unsubscribe, handle] : variables)
            EXPECT_EQ(unsubscribe(handle), 0);
        if (module)
            VxFreeLibrary(module, 0);
    }

    // A failed assertion here leaves only this method, not the test that called it, and then
    // nothing is recorded for TearDown.
    void Add(wirebench::NBRef ref, bool read, bool fifo, bool timestamps)
    {
        wirebench::NetVarUnsubscribe unsubscribe = nullptr;
        void* handle = nullptr;
        ASSERT_EQ(subscribe(kItem, ref.first, ref.second, 0, kDouble, 0, 0, read, fifo, timestamps, 0, 0, &unsubscribe,
                            &handle),
                  0);
        variables.emplace_back(unsubscribe, handle);
    }

    std::unique_ptr<test::ChildProcess> server;
    MODULE_HANDLE module = 0;
    wirebench::NetVarSubscribe subscribe = nullptr;
    std::vector<std::pair<wirebench::NetVarUnsubscribe, void*>> variables;
};

TEST_F(RoundTrip, QueuedValuesGoOutAsWritesAndComeBackInOrderWithTimestampsAndALostServerShowsAsDisconnected)
{
    const wirebench::NBRef in = wirebench::NBCreateFIFO(8, 8);
    const wirebench::NBRef out = wirebench::NBCreateFIFO(8, 8);
    // The reader subscribes before the writer exists, so it is in place when the queued values go
    // out. The repeated 1.0 shows that equal neighbours are not merged.
    Add(in, true, true, true);
    // Three values queued in the engine before the write variable's first poll.
    for (const double value : {1.0, 1.0, 2.0})
        ASSERT_EQ(wirebench::NBEngineWrite(out, &value, 8), 0);
    Add(out, false, true, false);

    std::vector<wirebench::NBElement> received;
    ASSERT_TRUE(WaitFor([&] {
        while (auto element = wirebench::NBEngineRead(in))
            received.push_back(*element);
        return received.size() >= 3;
    }));
    // The wait ends at three or more, so this catches an extra element, such as an initial value.
    ASSERT_EQ(received.size(), 3u);
    const uint64_t seconds1970 = uint64_t(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // Timestamps count from 1904, which lies 24107 days of 86400 seconds, or 2082844800 seconds,
    // before 1970.
    const int64_t seconds1904 = int64_t(seconds1970) + 2082844800;
    for (size_t i = 0; i < 3; ++i) {
        double value = 0;
        std::memcpy(&value, received[i].bytes.data(), 8);
        EXPECT_EQ(value, i < 2 ? 1.0 : 2.0);
        EXPECT_TRUE(received[i].timestamped);
        EXPECT_NEAR(double(received[i].time.seconds), double(seconds1904), 60.0);
        // Values may arrive within the same second, so equal times pass and only a step backwards
        // fails.
        if (i > 0) {
            EXPECT_GE(received[i].time.seconds, received[i - 1].time.seconds);
        }
    }
    EXPECT_EQ(wirebench::NBStoredErrorCode(in), 0);

    // SIGKILL cannot be handled, so the server gets no chance to close its connections in an
    // orderly way.
    server->Signal(SIGKILL);
    server->Wait();
    EXPECT_TRUE(WaitFor([&] { return wirebench::NBStoredErrorCode(in) == kDisconnected; }))
        << wirebench::NBStoredErrorCode(in);
}

} // namespace
