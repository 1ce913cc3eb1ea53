#include "platform/os/Network.h"
#include "tests/nQVTimeSync/SntpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>

using test::CountingObserver;
using test::RecordingEngine;
using test::Reply;
using test::ScriptedServer;

namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kFewMilliseconds = 5'000'000;
constexpr uint64_t kServerEpoch = 3'849'811'200ull * kSecond;

/// The server's clock: the timestamp counter from a fixed day on.
uint64_t ServerNow()
{
    nQVTimeSync::tCounterTimeBase counter;
    return kServerEpoch + counter.nanoseconds();
}

std::vector<size_t> Lengths(const std::vector<std::vector<uint8_t>>& requests)
{
    std::vector<size_t> lengths;
    for (const auto& request : requests)
        lengths.push_back(request.size());
    return lengths;
}

void Configure(uint16_t port)
{
    test::WriteSntpSettings("source.sntp.address = 127.0.0.1\nsource.sntp.port = " + std::to_string(port) +
                            "\nsource.sntp.interval = 1\n");
}

} // namespace

namespace test {
void PrintTo(const CountingObserver::Change& change, std::ostream* out)
{
    *out << (change.online ? "online" : "offline") << " after " << change.requestsSeen;
}
} // namespace test

// Like some servers, this one answers the bare header only and drops the request with an empty authenticator.
TEST(SntpSource, FollowsAServerAheadWithOneShiftOnceStarted)
{
    ScriptedServer server([](const std::vector<uint8_t>& request, size_t) -> std::optional<Reply> {
        if (request.size() != 48)
            return std::nullopt;
        return Reply{test::ServerReply(ServerNow() + 2 * kSecond)};
    });
    Configure(server.Port());
    CountingObserver observer;
    observer.requests = [&] { return server.RequestCount(); };

    const auto source = test::LoadSntpSource();
    EXPECT_EQ(test::LoadSntpSource().get(), source.get()) << "the module has one source";
    for (const os::NetworkInterface& interface : os::NetworkInterfaces())
        EXPECT_EQ(interface.broadcast, 0xFFFFFFFFu) << interface.name;
    source->setObserver(&observer);
    ASSERT_TRUE(test::Eventually([&] { return source->isOnline(); }));
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(observer.Changes(), (std::vector<CountingObserver::Change>{{true, 2}}));

    RecordingEngine engine(ServerNow() - 2 * kSecond);
    source->start(&engine);
    EXPECT_TRUE(source->isRunning());
    const size_t startedAt = server.RequestCount();
    ASSERT_TRUE(test::Eventually([&] { return server.RequestCount() >= startedAt + 3; }));
    const auto shifts = engine.Shifts();
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_NEAR(double(shifts[0]), double(4 * kSecond), double(kFewMilliseconds))
        << "2 s behind the server, which is 2 s ahead of its own clock";
    EXPECT_NEAR(double(engine.GlobalTime()), double(ServerNow() + 2 * kSecond), double(kFewMilliseconds));

    source->stop();
    EXPECT_FALSE(source->isRunning());
    const size_t calls = engine.Calls();
    const size_t stoppedAt = server.RequestCount();
    ASSERT_TRUE(test::Eventually([&] { return server.RequestCount() >= stoppedAt + 2; }));
    EXPECT_EQ(engine.Calls(), calls) << "a stopped source leaves the engine alone";

    const auto requests = server.Requests();
    EXPECT_EQ(requests[0].size(), 68u);
    for (size_t request = 1; request < requests.size(); ++request)
        EXPECT_EQ(requests[request].size(), 48u) << "the answered length is kept";
    for (const auto& request : requests) {
        EXPECT_EQ(request[0], 0x23);
        EXPECT_TRUE(std::all_of(request.begin() + 1, request.end(), [](uint8_t byte) { return byte == 0; }));
    }
    EXPECT_EQ(observer.Changes().size(), 1u);
    source->setObserver(nullptr);
}

TEST(SntpSource, GoesOfflineAtTheFifthSilentExchangeAndOnlineAtTheNextAnswer)
{
    // The first answer waits for the observer, which can only be set once the source polls.
    std::promise<void> observing;
    const std::shared_future<void> observed = observing.get_future().share();
    ScriptedServer server([&](const std::vector<uint8_t>&, size_t number) -> std::optional<Reply> {
        if (number == 0)
            observed.wait_for(std::chrono::milliseconds(500));
        else if (number < 7)
            return std::nullopt;
        return Reply{test::ServerReply(ServerNow())};
    });
    Configure(server.Port());
    CountingObserver observer;
    observer.requests = [&] { return server.RequestCount(); };
    const auto source = test::LoadSntpSource();
    source->setObserver(&observer);
    observing.set_value();

    ASSERT_TRUE(test::Eventually([&] { return observer.Changes().size() == 3; }));
    EXPECT_EQ(observer.Changes(), (std::vector<CountingObserver::Change>{{true, 1}, {false, 6}, {true, 8}}));
    EXPECT_TRUE(source->isOnline());
    // Each unanswered request makes the next one the other length.
    const auto lengths = Lengths(server.Requests());
    EXPECT_EQ(std::vector<size_t>(lengths.begin(), lengths.begin() + 8),
              (std::vector<size_t>{68, 68, 48, 68, 48, 68, 48, 68}));
    source->setObserver(nullptr);
}

TEST(SntpSource, TakesNoTimeFromUnusableOrLateReplies)
{
    ScriptedServer server([](const std::vector<uint8_t>&, size_t number) -> std::optional<Reply> {
        auto bogus = test::ServerReply(ServerNow() + 5 * kSecond);
        switch (number) {
        case 0: bogus.resize(47); return Reply{bogus};
        case 1: return Reply{test::ServerReply(ServerNow() + 5 * kSecond, 0xE4)}; // not synchronised
        case 2:
            std::fill(bogus.begin() + 32, bogus.begin() + 36, 0); // receive time zero
            return Reply{bogus};
        case 3:
            std::fill(bogus.begin() + 40, bogus.begin() + 44, 0); // transmit time zero
            return Reply{bogus};
        case 4:
            std::fill(bogus.begin() + 32, bogus.end(), 0); // a server that was never set
            return Reply{bogus};
        case 5:
            // Arrives after the time-out and before the next request.
            return Reply{bogus, std::chrono::milliseconds(1300)};
        default: return Reply{test::ServerReply(ServerNow() + 2 * kSecond)};
        }
    });
    Configure(server.Port());
    CountingObserver observer;
    observer.requests = [&] { return server.RequestCount(); };
    RecordingEngine engine(ServerNow());
    const auto source = test::LoadSntpSource();
    source->setObserver(&observer);
    source->start(&engine);

    ASSERT_TRUE(test::Eventually([&] { return source->isOnline(); }));
    EXPECT_EQ(observer.Changes(), (std::vector<CountingObserver::Change>{{true, 7}}));
    const auto shifts = engine.Shifts();
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_NEAR(double(shifts[0]), double(2 * kSecond), double(kFewMilliseconds));
    // A reply is an answer even when its time is no good; only the late one counts as none.
    const auto lengths = Lengths(server.Requests());
    EXPECT_EQ(std::vector<size_t>(lengths.begin(), lengths.begin() + 7),
              (std::vector<size_t>{68, 68, 68, 68, 68, 68, 48}));
    source->stop();
    source->setObserver(nullptr);
}

TEST(SntpSource, ControllerSaysWhichServerItFollows)
{
    ScriptedServer server([](const std::vector<uint8_t>&, size_t) { return std::optional<Reply>(); });
    Configure(server.Port());
    test::ChildProcess controller({test::BuildPath("bin/controller"), "--check"});
    EXPECT_EQ(controller.Wait(), 0) << controller.Output();
    EXPECT_NE(controller.Output().find("sntpsource: time source started; SNTP server 127.0.0.1 port " +
                                       std::to_string(server.Port()) + "\n"),
              std::string::npos)
        << controller.Output();
    EXPECT_NE(controller.Output().find("sntpsource: unloaded\n"), std::string::npos) << controller.Output();
}

TEST(SntpSource, WithoutAServerTheControllerStartsAndEachSendFailsAtOnce)
{
    test::WriteSntpSettings("source.sntp.verbose = 1\nsource.sntp.interval = 1\n");
    test::ChildProcess controller({test::BuildPath("bin/controller")});
    // Sends to 0.0.0.0 fail at once and the source goes on trying, once a cycle after the fifth failure. Only the
    // controller's own lines can come between them.
    std::string failures;
    for (int failure = 0; failure < 6; ++failure)
        failures += "Failed to send request to sntp server\n";
    ASSERT_TRUE(controller.AwaitOutput(failures)) << controller.Output();
    controller.Signal(SIGTERM);
    EXPECT_EQ(controller.Wait(), 0) << controller.Output();
    EXPECT_NE(controller.Output().find("sntpsource: time source started; no SNTP server configured\n"),
              std::string::npos)
        << controller.Output();
    EXPECT_EQ(controller.Output().find("Failed to receive"), std::string::npos);
    EXPECT_EQ(controller.Output().find("online state"), std::string::npos);
}
