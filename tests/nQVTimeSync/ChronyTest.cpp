// The source against a real NTP server: chronyd from Debian's package, unpacked into the build folder and started
// with -x, so that it serves the machine's clock and never sets it.
#include "tests/nQVTimeSync/SntpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kHour = 3600 * kSecond;
/// What reading the engine's counter and the machine's calendar clock one after the other may add, and what the two
/// may drift apart over the test.
constexpr int64_t kReadingSlack = 1'000'000;

/// The unpacked server; fetched on first use with apt-get download, never installed.
std::string Chronyd()
{
    const fs::path folder = test::BuildPath("peers/chrony");
    const fs::path program = folder / "root/usr/sbin/chronyd";
    if (!fs::exists(program)) {
        fs::create_directories(folder);
        test::ChildProcess unpack(
            {"/bin/sh", "-c",
             "cd '" + folder.string() + "' && apt-get download -qq chrony && dpkg -x chrony_*.deb root"});
        EXPECT_EQ(unpack.Wait(), 0) << unpack.Output();
    }
    return program.string();
}

std::string UserName()
{
    const passwd* user = getpwuid(geteuid());
    return user ? user->pw_name : "root";
}

} // namespace

TEST(SntpSourceWithChronyd, ComesOnlineAndTakesTheServersTime)
{
    const std::string chronyd = Chronyd();
    ASSERT_TRUE(fs::exists(chronyd));
    const uint16_t port = test::FreePort();
    const std::string root = test::RootPath();
    test::WriteRootFile("chrony.conf", "port " + std::to_string(port) +
                                           "\n"
                                           "bindaddress 127.0.0.1\n"
                                           "allow 127.0.0.1\n"
                                           // Serves its own clock as synchronised.
                                           "local stratum 8\n"
                                           "cmdport 0\n"
                                           "pidfile " +
                                           root + "/chronyd.pid\n");
    test::ChildProcess server({chronyd, "-x", "-d", "-u", UserName(), "-f", root + "/chrony.conf"});
    ASSERT_TRUE(server.AwaitOutput("Disabled control of system clock")) << server.Output();

    test::WriteSntpSettings("source.sntp.address = 127.0.0.1\nsource.sntp.port = " + std::to_string(port) +
                            "\nsource.sntp.interval = 1\n");
    // An hour behind the machine's clock, which chronyd serves. The engine's true offset lies between the two readings.
    nQVTimeSync::tCounterTimeBase counter;
    const uint64_t beforeEngine = nQVTimeSync::MachineGlobalTime();
    test::RecordingEngine engine(counter, beforeEngine - kHour);
    const auto engineLag = int64_t(nQVTimeSync::MachineGlobalTime() - beforeEngine);
    const auto source = test::LoadSntpSource();
    source->start(&engine);
    ASSERT_TRUE(test::Eventually([&] { return source->isOnline() && !engine.Shifts().empty(); }));

    // The server stamped its reply between the engine's two readings, so the measured offset is wrong by half the
    // round trip at most: within a few milliseconds on an idle machine, and as much as a loaded one needs.
    const auto shift = engine.Shifts()[0];
    const auto halfRoundTrip = int64_t(shift.globalReceive - shift.globalSend) / 2;
    const int64_t bound = halfRoundTrip + kReadingSlack;
    std::printf("shift %lld ns, round trip %lld ns\n", static_cast<long long>(shift.nanoseconds),
                static_cast<long long>(2 * halfRoundTrip));
    EXPECT_GE(shift.nanoseconds, kHour - bound);
    EXPECT_LE(shift.nanoseconds, kHour + engineLag + bound);

    const uint64_t before = nQVTimeSync::MachineGlobalTime();
    const uint64_t global = engine.GlobalTime();
    const uint64_t after = nQVTimeSync::MachineGlobalTime();
    std::printf("engine behind the server by %lld to %lld ns after the shift\n",
                static_cast<long long>(int64_t(before - global)), static_cast<long long>(int64_t(after - global)));
    EXPECT_LE(int64_t(before - global), bound + engineLag);
    EXPECT_GE(int64_t(after - global), -bound);
    source->stop();
    EXPECT_EQ(engine.Shifts().size(), 1u);
}
