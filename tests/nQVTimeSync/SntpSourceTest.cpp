#include "platform/os/Network.h"
#include "tests/nQVTimeSync/SntpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using test::CountingObserver;
using test::RecordingEngine;
using test::Reply;
using test::ScriptedServer;

namespace {

constexpr int64_t kSecond = 1'000'000'000;
/// An exchange of `SharedTime::Answer`: one simulated second each way.
constexpr uint64_t kRoundTrip = 2 * kSecond;

std::vector<size_t> Lengths(const std::vector<std::vector<uint8_t>>& requests)
{
    std::vector<size_t> lengths;
    for (const auto& request : requests)
        lengths.push_back(request.size());
    return lengths;
}

std::vector<int64_t> Offsets(const std::vector<RecordingEngine::Shift>& shifts)
{
    std::vector<int64_t> offsets;
    for (const auto& shift : shifts)
        offsets.push_back(shift.nanoseconds);
    return offsets;
}

/// Keeps a scripted server silent until the test has set its observer. The source polls from the moment it is made,
/// and a change of state before the observer is set would be told to no one, however long the test takes to set it.
class ObserverGate
{
public:
    void Observing() { m_observing = true; }
    /// Whether request `number` may be answered; the first that may is remembered.
    bool Open(size_t number)
    {
        if (!m_observing)
            return false;
        size_t none = kNone;
        m_first.compare_exchange_strong(none, number);
        return true;
    }
    size_t First() const { return m_first; }

private:
    static constexpr size_t kNone = SIZE_MAX;
    std::atomic<bool> m_observing = false;
    std::atomic<size_t> m_first = kNone;
};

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
    test::SharedTime time;
    ObserverGate gate;
    ScriptedServer server([&](const std::vector<uint8_t>& request, size_t number) -> std::optional<Reply> {
        if (request.size() != 48 || !gate.Open(number))
            return std::nullopt;
        return Reply{time.Answer(2 * kSecond)};
    });
    Configure(server.Port());
    CountingObserver observer;
    observer.requests = [&] { return server.RequestCount(); };
    // Made before the server first answers, so that the shared clock stands still between its two readings.
    RecordingEngine engine(time.Base(), time.Now());

    const auto source = test::LoadSntpSource();
    EXPECT_EQ(test::LoadSntpSource().get(), source.get()) << "the module has one source";
    for (const os::NetworkInterface& interface : os::NetworkInterfaces())
        EXPECT_EQ(interface.broadcast, 0xFFFFFFFFu) << interface.name;
    source->setObserver(&observer);
    gate.Observing();
    // The state changes before the observer is told of it, so it is the observer that is waited for.
    ASSERT_TRUE(test::Eventually([&] { return !observer.Changes().empty(); }));
    EXPECT_TRUE(source->isOnline());
    EXPECT_FALSE(source->isRunning());
    const size_t answered = gate.First();
    EXPECT_EQ(observer.Changes(), (std::vector<CountingObserver::Change>{{true, answered + 1}}));

    source->start(&engine);
    EXPECT_TRUE(source->isRunning());
    ASSERT_TRUE(test::Eventually([&] { return !engine.Shifts().empty(); }));
    // The request after next is sent only once the next exchange is through: one sample past the shift.
    const size_t shiftedAt = server.RequestCount();
    ASSERT_TRUE(test::Eventually([&] { return server.RequestCount() >= shiftedAt + 2; }));
    const auto shifts = engine.Shifts();
    ASSERT_EQ(Offsets(shifts), std::vector<int64_t>{2 * kSecond});
    EXPECT_EQ(shifts[0].globalReceive - shifts[0].globalSend, kRoundTrip) << "read around the exchange";
    // The next exchange may move the shared clock at any moment, so the engine's time is read between two readings.
    const uint64_t before = time.Now();
    const uint64_t global = engine.GlobalTime();
    const uint64_t after = time.Now();
    EXPECT_GE(global, before + 2 * kSecond) << "the engine keeps the server's time";
    EXPECT_LE(global, after + 2 * kSecond) << "the engine keeps the server's time";

    source->stop();
    EXPECT_FALSE(source->isRunning());
    // An exchange under way when the source stopped may still finish with the engine. Exchanges run one after the
    // other, so once two more requests have arrived that one is through, and the engine is counted from then on.
    const size_t stoppedAt = server.RequestCount();
    ASSERT_TRUE(test::Eventually([&] { return server.RequestCount() >= stoppedAt + 2; }));
    const size_t calls = engine.Calls();
    const size_t countedAt = server.RequestCount();
    ASSERT_TRUE(test::Eventually([&] { return server.RequestCount() >= countedAt + 2; }));
    EXPECT_EQ(engine.Calls(), calls) << "a stopped source leaves the engine alone";

    // Each unanswered request makes the next one the other length, starting from the whole request; the answered
    // length is kept.
    const auto requests = server.Requests();
    for (size_t request = 0; request < requests.size(); ++request) {
        const size_t length = request >= answered || request % 2 == 1 ? 48 : 68;
        EXPECT_EQ(requests[request].size(), length) << "request " << request;
    }
    for (const auto& request : requests) {
        EXPECT_EQ(request[0], 0x23);
        EXPECT_TRUE(std::all_of(request.begin() + 1, request.end(), [](uint8_t byte) { return byte == 0; }));
    }
    EXPECT_EQ(observer.Changes().size(), 1u);
    source->setObserver(nullptr);
}

TEST(SntpSource, GoesOfflineAtTheFifthSilentExchangeAndOnlineAtTheNextAnswer)
{
    // Counted from the first request the gate lets through: that one is answered, the next six are not.
    constexpr size_t kSilent = 6;
    ObserverGate gate;
    ScriptedServer server([&](const std::vector<uint8_t>&, size_t number) -> std::optional<Reply> {
        if (!gate.Open(number))
            return std::nullopt;
        const size_t step = number - gate.First();
        if (step >= 1 && step <= kSilent)
            return std::nullopt;
        return Reply{test::ServerReply(test::SharedTime::kEpoch)};
    });
    Configure(server.Port());
    CountingObserver observer;
    observer.requests = [&] { return server.RequestCount(); };
    const auto source = test::LoadSntpSource();
    source->setObserver(&observer);
    gate.Observing();

    ASSERT_TRUE(test::Eventually([&] { return observer.Changes().size() == 3; }));
    const size_t first = gate.First();
    EXPECT_EQ(observer.Changes(),
              (std::vector<CountingObserver::Change>{{true, first + 1}, {false, first + 6}, {true, first + 8}}));
    EXPECT_TRUE(source->isOnline());
    // Each unanswered request makes the next one the other length; those before the gate opened went unanswered
    // too, from the whole request on.
    const size_t whole = first % 2 == 0 ? 68 : 48;
    const size_t header = first % 2 == 0 ? 48 : 68;
    const auto lengths = Lengths(server.Requests());
    ASSERT_GE(lengths.size(), first + 8);
    EXPECT_EQ(std::vector<size_t>(lengths.begin() + std::ptrdiff_t(first), lengths.begin() + std::ptrdiff_t(first + 8)),
              (std::vector<size_t>{whole, whole, header, whole, header, whole, header, whole}));
    source->setObserver(nullptr);
}

TEST(SntpSource, TakesNoTimeFromUnusableOrLateReplies)
{
    // The source waits a second for a reply and then a second before its next request: a reply sent a second and a
    // half after its request comes in the middle of that gap.
    constexpr auto kLate = std::chrono::milliseconds(1500);
    test::SharedTime time;
    ObserverGate gate;
    ScriptedServer server([&](const std::vector<uint8_t>&, size_t request) -> std::optional<Reply> {
        if (!gate.Open(request))
            return std::nullopt;
        const size_t number = request - gate.First();
        if (number > 5)
            return Reply{time.Answer(2 * kSecond)};
        const uint8_t header = number == 1 ? 0xE4 : 0x24; // not synchronised
        auto bogus = time.Answer(5 * kSecond, header);
        switch (number) {
        case 0: bogus.resize(47); break;
        case 2: std::fill(bogus.begin() + 32, bogus.begin() + 36, 0); break; // receive time zero
        case 3: std::fill(bogus.begin() + 40, bogus.begin() + 44, 0); break; // transmit time zero
        case 4: std::fill(bogus.begin() + 32, bogus.end(), 0); break;        // a server that was never set
        case 5: return Reply{bogus, kLate};
        }
        return Reply{bogus};
    });
    Configure(server.Port());
    CountingObserver observer;
    observer.requests = [&] { return server.RequestCount(); };
    RecordingEngine engine(time.Base(), time.Now());
    const auto source = test::LoadSntpSource();
    source->setObserver(&observer);
    source->start(&engine);
    gate.Observing();

    // The sample is taken before the state changes, and the observer is told last.
    ASSERT_TRUE(test::Eventually([&] { return !observer.Changes().empty(); }));
    const size_t first = gate.First();
    EXPECT_EQ(observer.Changes(), (std::vector<CountingObserver::Change>{{true, first + 7}}));
    EXPECT_EQ(Offsets(engine.Shifts()), std::vector<int64_t>{2 * kSecond});
    // A reply is an answer even when its time is no good; only the late one counts as none. The requests before the
    // gate opened went unanswered, each making the next the other length.
    const size_t whole = first % 2 == 0 ? 68 : 48;
    const size_t header = first % 2 == 0 ? 48 : 68;
    const auto lengths = Lengths(server.Requests());
    ASSERT_GE(lengths.size(), first + 7);
    EXPECT_EQ(std::vector<size_t>(lengths.begin() + std::ptrdiff_t(first), lengths.begin() + std::ptrdiff_t(first + 7)),
              (std::vector<size_t>{whole, whole, whole, whole, whole, whole, header}));
    source->stop();
    source->setObserver(nullptr);
}

TEST(SntpSource, ControllerSaysWhichServerItFollows)
{
    ScriptedServer server([](const std::vector<uint8_t>&, size_t) { return std::optional<Reply>(); });
    Configure(server.Port());
    test::GiveTheControllerItsOwnPort();
    test::ChildProcess controller({test::BuildPath("bin/controller"), "--check"});
    EXPECT_EQ(controller.Wait(), 0) << controller.Output();
    EXPECT_NE(controller.Output().find("sntpsource: time source started; SNTP server 127.0.0.1 port " +
                                       std::to_string(server.Port()) + "\n"),
              std::string::npos)
        << controller.Output();
    EXPECT_NE(controller.Output().find("sntpsource: unloaded\n"), std::string::npos) << controller.Output();
}

// A line left out of another section of the card's file leaves the source's own settings to it.
TEST(SntpSource, AsksTheServerThatItsSectionNamesWhenALineOfAnotherIsLeftOut)
{
    ScriptedServer server([](const std::vector<uint8_t>&, size_t) { return std::optional<Reply>(); });
    test::WriteRootFile("disk/c/qv-rt.ini", "[WBRT]\nnetvar.pollrate = 10\x01\n[TimeSync]\n"
                                            "source.sntp.address = 127.0.0.1\nsource.sntp.port = " +
                                                std::to_string(server.Port()) + "\nsource.sntp.interval = 1\n");
    const auto source = test::LoadSntpSource();
    EXPECT_TRUE(test::Eventually([&] { return server.RequestCount() > 0; }));
}

TEST(SntpSource, WithoutAServerTheControllerStartsAndEachSendFailsAtOnce)
{
    test::WriteSntpSettings("source.sntp.verbose = 1\nsource.sntp.interval = 1\n");
    test::GiveTheControllerItsOwnPort();
    test::ChildProcess controller({test::BuildPath("bin/controller")});
    // Sends to 0.0.0.0 fail at once and the source goes on trying, once a cycle after the fifth failure. The
    // controller's own lines may come between the first ones, but six in a row follow.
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
