/*
 * Checks the packet layer of the SNTP source without a network: timestamp conversion, the bytes of
 * a request, and which replies count as usable. Replies are written out as hex, with the receive
 * timestamp at byte 32 and the transmit timestamp at byte 40, each a big-endian pair of seconds
 * and fraction.
 */
#include "nQVTimeSync/nSntp/NtpPacket.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nQVTimeSync::nSntp;

TEST(NtpPacket, TimestampsBecomeNanosecondsSince1904)
{
    struct Case
    {
        uint32_t seconds;
        uint32_t fraction;
        uint64_t nanoseconds;
    };
    // 1900 to 1904 is 1,460 days, or 126,144,000 s, so that count maps to 0. One second more with
    // fraction 0x80000000, a half, gives 1.5 s.
    const Case cases[] = {
        {126'144'000, 0, 0},
        {126'144'001, 0x80000000, 1'500'000'000},
        {126'144'001, 0xFFFFFFFF, 1'999'999'999},
        {126'144'000, 1, 0}, // a 2^-32 s fraction rounds down to no nanosecond
        // 2025-12-29 00:00:00 is 3,975,955,200 s after 1900.
        {3'975'955'200, 0x40000000, 3'849'811'200'250'000'000},
        // Before 1904 the count wraps, as unsigned arithmetic does.
        {0, 0, uint64_t(0) - 126'144'000'000'000'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NtpToNanoseconds(c.seconds, c.fraction), c.nanoseconds) << c.seconds << " " << c.fraction;
}

TEST(NtpPacket, RequestIsTheClientHeaderAndZeros)
{
    // Filled with 0xAA so that a byte which BuildRequest leaves unwritten shows up.
    std::vector<uint8_t> request(kNtpAuthenticatedLength, 0xAA);
    BuildRequest(request);
    std::vector<uint8_t> expected(68, 0);
    expected[0] = 0x23;
    EXPECT_EQ(request, expected);
}

TEST(NtpPacket, ReadsTheServerTimestampsBigEndian)
{
    const auto reply = test::Hex("24 01 00 e9 00 00 00 00 00 00 00 00 4c 4f 43 4c"
                                 "ec fb 2e 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                 "ec fb 2e 00 80 00 00 00 ec fb 2e 01 40 00 00 00");
    // The packet is given a bare pointer without a length, so the reply is checked first.
    ASSERT_TRUE(IsUsableReply(reply));
    const tNtpPacketImplementation packet(reply.data());
    EXPECT_EQ(packet.receiveSeconds(), 0xECFB2E00u);
    EXPECT_EQ(packet.receiveFraction(), 0x80000000u);
    EXPECT_EQ(packet.transmitSeconds(), 0xECFB2E01u);
    EXPECT_EQ(packet.transmitFraction(), 0x40000000u);
    EXPECT_EQ(packet.leapIndicator(), 0u);
}

TEST(NtpPacket, RefusesRepliesThatGiveNoTime)
{
    const auto good = test::Hex("24 01 00 e9 00 00 00 00 00 00 00 00 4c 4f 43 4c"
                                "ec fb 2e 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                "ec fb 2e 00 80 00 00 00 ec fb 2e 01 40 00 00 00");
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        size_t length;
        bool usable;
    };
    // The leap indicator is the top two bits of the first byte: 0xE4 carries 3 and 0x64 carries 1.
    // 0x0784CE00 is 126,144,000, exactly 1904, and the first count accepted; 0x0784CDFF is one
    // second earlier.
    const Case cases[] = {
        {"as sent", 0, {0x24}, 48, true},
        {"one byte short", 0, {0x24}, 47, false},
        {"leap indicator 3", 0, {0xE4}, 48, false},
        {"leap indicator 1", 0, {0x64}, 48, true},
        {"receive seconds zero", 32, {0, 0, 0, 0}, 48, false},
        {"transmit seconds zero", 40, {0, 0, 0, 0}, 48, false},
        {"receive just before 1904", 32, {0x07, 0x84, 0xCD, 0xFF}, 48, false},
        {"transmit at 1904", 40, {0x07, 0x84, 0xCE, 0x00}, 48, true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one change does not carry into the next. The bytes
        // are patched before the length is cut.
        auto reply = good;
        std::copy(c.bytes.begin(), c.bytes.end(), reply.begin() + long(c.offset));
        reply.resize(c.length);
        EXPECT_EQ(IsUsableReply(reply), c.usable) << c.what;
    }
}
