/*
 * Tests the software timing engine, the reading of the time sync settings and the datagram socket.
 * The engine is driven by a simulated time base, which allows exact results, or by the real
 * counter, which allows only bounds. The settings tests write one ini file under the test root,
 * read it back through `nConfigUtil` and compare both the values and the exact text on standard
 * error. They share that file, so each first writes or removes it. The socket test exchanges
 * datagrams with a plain UDP socket on loopback.
 */
#include "hosts/timesync/SoftwareTimingEngine.h"
#include "hosts/timesync/TimeSync.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nQVTimeSync;

namespace {

// Unsigned, so it is cast to `int64_t` wherever a signed shift is built from it.
constexpr uint64_t kSecond = 1'000'000'000;

uint64_t Global(iWBusTimingEngine& engine)
{
    tWBusGlobalTime global;
    engine.getGlobalTime(global);
    return global.nanoseconds;
}

uint64_t Local(iWBusTimingEngine& engine)
{
    uint64_t local = 0;
    engine.getLocalTime(local);
    return local;
}

} // namespace

TEST(SoftwareTimingEngine, GlobalTimeFollowsTheFrequencyAndTheShifts)
{
    tSimulatedTimeBase time;
    tSoftwareTimingEngine engine(time, {.oscillatorError = 100, .globalTime = 1000 * kSecond});
    EXPECT_EQ(engine.getFrequency(), 33'000'000);
    time.advance(kSecond);
    // 33,000,000 ticks and 100 millionths of that, 3,300, make 33,003,300.
    EXPECT_EQ(Local(engine), 33'003'300u) << "the oscillator runs 100 ppm fast";
    // Global time is ticks over the set frequency: 33,003,300 / 33,000,000 is 1.0001 s, which is
    // 100,000 ns too much.
    EXPECT_EQ(Global(engine), 1001 * kSecond + 100'000) << "and so does the global time, by 100 us a second";

    // Told the true rate, it keeps true time from here on, without a jump.
    engine.setFrequency(33'003'300);
    // The new rate must apply only to ticks still to come. Dividing the ticks already counted by
    // it would give exactly 1001 s and set the clock back by 100 us.
    EXPECT_EQ(Global(engine), 1001 * kSecond + 100'000);
    time.advance(10 * kSecond);
    // Eleven seconds of 33,003,300 ticks: neither the set frequency nor a shift touches the local
    // count.
    EXPECT_EQ(Local(engine), 363'036'300u);
    EXPECT_EQ(Global(engine), 1011 * kSecond + 100'000);

    const int64_t back = -int64_t(100'000);
    engine.shiftGlobalTime(&back);
    EXPECT_EQ(Global(engine), 1011 * kSecond);
    const int64_t ahead = 2 * int64_t(kSecond);
    engine.shiftGlobalTime(&ahead);
    time.advance(kSecond);
    // 1011 s, the shift of 2 s and the 1 s that passed.
    EXPECT_EQ(Global(engine), 1014 * kSecond);

    // NaN needs a check of its own kind, since `f <= 0` is false for it; an infinite frequency
    // would make every tick last no time.
    for (double refused :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        engine.setFrequency(refused);
    EXPECT_EQ(engine.getFrequency(), 33'003'300) << "a clock that would stand still or run back is refused";
}

TEST(SoftwareTimingEngine, LeavesTheMachineClockAlone)
{
    tCounterTimeBase counter;
    const uint64_t machine = MachineGlobalTime();
    tSoftwareTimingEngine engine(counter, {.globalTime = machine});
    const int64_t shift = 3600 * int64_t(kSecond);
    engine.shiftGlobalTime(&shift);
    engine.setFrequency(1'000);
    // 1904 to 1970 is 2,082,844,800 s.
    const auto unix = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t after = 2'082'844'800 * kSecond + uint64_t(std::chrono::nanoseconds(unix).count());
    // Had the hour's shift reached the machine clock, the difference would be about 3600 s. Should
    // `after` come out below `machine`, the unsigned difference wraps to a huge number and fails
    // as well.
    EXPECT_LT(after - machine, 60 * kSecond);
    // A lower bound with a second to spare, because real time passes between the readings.
    EXPECT_GT(Global(engine), machine + 3599 * kSecond);
}

TEST(TimeSyncSettings, TakesAnAddressInFourDecimalPartsOrAKnownHostAndNamesEveryOtherForm)
{
    const std::string notDotted = "is not an IPv4 address of four decimal numbers from 0 to 255";
    // The short, octal and hexadecimal forms ask another server than they seem to, so none is asked.
    const std::pair<std::string, std::string> cases[] = {
        {"10.0.0.33", ""},
        {"255.255.255.255", ""},
        {"0.0.0.0", ""},
        {"localhost", ""},
        {"10.0.041", notDotted},
        {"010.0.0.1", notDotted},
        {"109", notDotted},
        {"127.1", notDotted},
        {"0x7f.0.0.1", notDotted},
        {"1.2.3.256", "is neither an IPv4 address nor a known host name"},
        {"10.0.0.1.", "is neither an IPv4 address nor a known host name"},
    };
    for (const auto& [text, problem] : cases) {
        SCOPED_TRACE(text);
        // The address stands on the file's second line, which is the 2 in the expected message.
        test::WriteRootFile("disk/c/qv-rt.ini", "[TimeSync]\nsource.sntp.address = " + text + "\n");
        testing::internal::CaptureStderr();
        const std::string address = nConfigUtil::getConfigAddress("sntp", "address", "0.0.0.0");
        const std::string said = testing::internal::GetCapturedStderr();
        if (problem.empty()) {
            EXPECT_EQ(address, text == "localhost" ? "127.0.0.1" : text);
            EXPECT_EQ(said, "");
        } else {
            // The fallback is the default passed in, the unspecified address, to which
            // `dgram_sock` refuses to send.
            EXPECT_EQ(address, "0.0.0.0");
            EXPECT_EQ(said, "/c/qv-rt.ini:2: [TimeSync] source.sntp.address = \"" + text + "\" " + problem +
                                ": no server is asked\n");
        }
    }
}

TEST(TimeSyncSettings, ReadsTheSourcesKeysOfQvRtIni)
{
    using namespace std::string_literals;
    // An earlier test may have left the file behind.
    std::filesystem::remove(test::RootPath("disk/c/qv-rt.ini"));
    EXPECT_EQ(nConfigUtil::getConfigString("sntp", "address", "0.0.0.0"), "0.0.0.0") << "no file";
    test::WriteRootFile("disk/c/qv-rt.ini", "[WBRT]\nnetvar.pollrate = 5\n"
                                            "[TimeSync]\n"
                                            "source.sntp.address = 10.0.0.5\n"
                                            "Source.Sntp.Port = 1123\n"
                                            "source.sntp.interval = -3\n"
                                            "source.sntp.verbose = +1\n"
                                            "source.sntp.bad = 12x\n"
                                            "source.sntp.huge = 4294967296\n"
                                            "source.sntp.raw = 1\xFF\"\n");
    EXPECT_EQ(nConfigUtil::getConfigString("sntp", "address", "0.0.0.0"), "10.0.0.5");
    EXPECT_EQ(nConfigUtil::getConfigString("gps", "address", "none"), "none");
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "port", 123), 1123);
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "interval", 10), -3);
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "verbose", 0), 1);
    // Trailing text spoils the whole value: 12x gives the default 7, not 12.
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "bad", 7), 7);
    // 4294967296 is 2 to the 32nd; cut to 32 bits it would read as 0, so it must be refused
    // instead.
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "huge", 7), 7);
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "absent", 7), 7);
    // Said once, as the stand-ins' own settings are: with its line, and escaped.
    testing::internal::CaptureStderr();
    // Read twice, while the expected output holds the message once.
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "raw", 7), 7);
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "raw", 7), 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "/c/qv-rt.ini:10: [TimeSync] source.sntp.raw = \"1\\xFF\\x22\" is not a number: 7 is used instead\n");

    // A NUL would cut the value short, so the line is left out, as the network variables' reader leaves it out, and
    // the other lines are taken.
    test::WriteRootFile("disk/c/qv-rt.ini", "[TimeSync]\nsource.sntp.port = 1123\0junk\nsource.sntp.interval = 4\n"s);
    // The `s` literal above keeps the bytes after the NUL; a plain literal turned into a string
    // would end there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "port", 123), 123);
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "interval", 10), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/c/qv-rt.ini:2: the line holds the control byte \\x00 and is "
                                                      "left out: \"source.sntp.port = 1123\\x00junk\"\n");

    // A key given twice takes its last line, quotes and all, as there too.
    test::WriteRootFile("disk/c/qv-rt.ini", "[TimeSync]\nsource.sntp.port = 1\nsource.sntp.port = \"2\"\n");
    // The quotes are stripped before the number is parsed, and the later line wins over the 1.
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "port", 123), 2);

    // So does one that is there but cannot be read, which is said.
    std::filesystem::remove(test::RootPath("disk/c/qv-rt.ini"));
    // A directory of that name exists but cannot be read as a file, even by root, which gives the
    // error expected below.
    std::filesystem::create_directory(test::RootPath("disk/c/qv-rt.ini"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(nConfigUtil::getConfigInt("sntp", "port", 123), 123);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "/c/qv-rt.ini: the file cannot be read: " + std::make_error_code(std::errc::is_a_directory).message() +
                  "; every setting in it keeps its default\n");
    // Removed so that a later test can write a file under this name.
    std::filesystem::remove(test::RootPath("disk/c/qv-rt.ini"));
}

TEST(DatagramSocket, ExchangesDatagramsOnLoopbackAndRefusesTheUnspecifiedAddress)
{
    dgram_sock<ip_address> socket;
    ASSERT_EQ(socket.bind(ip_address()), 0);
    const uint8_t datagram[3] = {1, 2, 3};

    // Cleared so that the value checked below can only come from this `sendto`.
    errno = 0;
    EXPECT_EQ(socket.sendto(datagram, sizeof datagram, 0, ip_address("0.0.0.0", 123)), -1);
    EXPECT_EQ(errno, EDESTADDRREQ);
    EXPECT_EQ(socket.sendto(datagram, sizeof datagram, 0, ip_address("not an address", 123)), -1);

    const uint16_t port = test::FreePort();
    const int peer = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Nothing has been sent to this socket yet, so the wait must run out.
    EXPECT_FALSE(socket.wait_readable(0, 1000));
    ASSERT_EQ(socket.sendto(datagram, sizeof datagram, 0, ip_address("127.0.0.1", port)), 3);
    uint8_t received[8] = {};
    sockaddr_in from{};
    // Must hold the buffer's size before the call; `recvfrom` replaces it with the length of the
    // address it wrote.
    socklen_t fromLength = sizeof from;
    ASSERT_EQ(::recvfrom(peer, received, sizeof received, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
    EXPECT_EQ(received[2], 3);
    // The reply goes to the address the datagram came from, so the test need not know which port
    // the socket was given.
    ASSERT_EQ(::sendto(peer, "abcdef", 6, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 6);

    // Waiting first keeps a lost reply from blocking the `recvfrom` below for good.
    ASSERT_TRUE(socket.wait_readable(1, 0));
    ip_address sender;
    int senderLength = ip_address::kLength;
    uint8_t reply[4] = {};
    // Six bytes were sent and four fit, so `reply` holds "abcd" and the rest of the datagram is
    // dropped.
    EXPECT_EQ(socket.recvfrom(reply, sizeof reply, 0, sender, senderLength), 4) << "cut to the buffer";
    EXPECT_EQ(sender, ip_address("127.0.0.1", port));
    // The size of a `sockaddr_in`.
    EXPECT_EQ(senderLength, 16);
    EXPECT_EQ(reply[3], 'd');
    ::close(peer);

    // With false the error is only recorded for `LastError`; with true, as below, it is thrown.
    socket_error::SetLastError(socket_error::kTimedOut, false);
    EXPECT_EQ(socket_error::LastError(), socket_error::kTimedOut);
    EXPECT_THROW(socket_error::SetLastError(socket_error::kTimedOut, true), socket_error);
}
