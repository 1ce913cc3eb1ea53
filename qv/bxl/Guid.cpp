#include "qv/bxl/Guid.h"

#include "platform/os/Network.h"

#include "qv/bxl/AbsTime.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/osdep/CallQPC.h"
#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/bxl/osdep/Thread.h"

#include <boost/endian/conversion.hpp>

#include <cstdlib>
#include <mutex>
#include <random>

namespace qv::bxl {

namespace {

constexpr const char* kSource = "qv/bxl/Guid";
constexpr uint32_t kLineDigit = 59;
constexpr uint32_t kLineSeparator = 83;
constexpr uint32_t kLineLength = 304;
constexpr int kLineGuid64 = 139;
constexpr size_t kTextLength = 38;

/// The text's groups: how many bytes each holds, and whether a '-' follows it.
struct Group
{
    int bytes;
    bool dash;
};
constexpr Group kGroups[] = {{4, true}, {2, true}, {2, true}, {2, true}, {6, false}};

template <typename T>
T BigEndian(const uint8_t* bytes)
{
    return boost::endian::endian_load<T, sizeof(T), boost::endian::order::big>(bytes);
}

/// The sixteen bytes in the target's memory order.
std::array<uint8_t, 16> Bytes(const Guid& guid)
{
    std::array<uint8_t, 16> bytes{};
    boost::endian::endian_store<uint32_t, 4, boost::endian::order::big>(bytes.data(), guid.Data1);
    boost::endian::endian_store<uint16_t, 2, boost::endian::order::big>(bytes.data() + 4, guid.Data2);
    boost::endian::endian_store<uint16_t, 2, boost::endian::order::big>(bytes.data() + 6, guid.Data3);
    std::copy(guid.Data4.begin(), guid.Data4.end(), bytes.begin() + 8);
    return bytes;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    throw exception::BadGuidString(kSource, kLineDigit);
}

} // namespace

Guid::Guid(const uint8_t* bytes) noexcept
    : Data1(BigEndian<uint32_t>(bytes)), Data2(BigEndian<uint16_t>(bytes + 4)),
      Data3(BigEndian<uint16_t>(bytes + 6)), Data4{}
{
    std::copy(bytes + 8, bytes + 16, Data4.begin());
}

Guid::Guid(const WideString& text) : Guid()
{
    if (text.size() != kTextLength)
        throw exception::BadGuidString(kSource, kLineLength);
    const char16_t* at = text.begin();
    const auto expect = [&](char16_t separator) {
        if (*at++ != separator)
            throw exception::BadGuidString(kSource, kLineSeparator);
    };
    std::array<uint8_t, 16> bytes{};
    size_t next = 0;
    expect(u'{');
    for (const Group& group : kGroups) {
        for (int i = 0; i < group.bytes; ++i, at += 2)
            bytes[next++] = uint8_t(HexValue(at[0]) * 16 + HexValue(at[1]));
        if (group.dash)
            expect(u'-');
    }
    expect(u'}');
    *this = Guid(bytes.data());
}

void Guid::toString(WideString& out) const
{
    static constexpr char16_t hexval[] = u"0123456789ABCDEF";
    const auto bytes = Bytes(*this);
    WideString text(u"{");
    size_t next = 0;
    for (const Group& group : kGroups) {
        for (int i = 0; i < group.bytes; ++i, ++next) {
            text.push_back(hexval[bytes[next] >> 4]);
            text.push_back(hexval[bytes[next] & 0xF]);
        }
        if (group.dash)
            text.push_back(u'-');
    }
    text.push_back(u'}');
    out.swap(text);
}

void Guid::serialize(char*& cursor, char* end) const
{
    checkWriteBounds(serializedSize(), cursor, end);
    bxl::serialize(Data1, cursor, end);
    bxl::serialize(Data2, cursor, end);
    bxl::serialize(Data3, cursor, end);
    for (uint8_t byte : Data4)
        bxl::serialize(byte, cursor, end);
}

void Guid::deserialize(const char*& cursor, const char* end)
{
    checkReadBounds(serializedSize(), cursor, end);
    Guid read;
    bxl::deserialize(read.Data1, cursor, end);
    bxl::deserialize(read.Data2, cursor, end);
    bxl::deserialize(read.Data3, cursor, end);
    for (uint8_t& byte : read.Data4)
        bxl::deserialize(byte, cursor, end);
    *this = read;
}

namespace {

/// 100-ns intervals from 1582-10-15, the start of the Gregorian calendar, to 1601-01-01.
constexpr int64_t kGregorianTo1601 = 0x146BF33E42C000;
/// The epoch of the 100-ns counts that the generator works in.
constexpr int32_t kFileTimeEpoch = 1601;
constexpr uint16_t kClockSequenceMask = 0x3FFF;
constexpr uint16_t kVersionTime = 0x1000;
constexpr uint8_t kVariantBits = 0x80;
// The node of an address that no network card has (RFC 4122, 4.5), for a controller without an Ethernet address.
constexpr uint8_t kMulticastBit = 0x01;
constexpr int kNodeUnit = 0;

/// The generator's state, made on first use and kept until the module goes.
struct Generator
{
    Generator()
    {
        // The counter is anchored once to the real-time clock; a later change of that clock does not move it.
        const int64_t baseFT = osdep::CurrentTime().toCount(kFileTimeEpoch, TimeUnit::k_hundredNanoseconds,
                                                            RoundingMode::k_towardZero, nullptr);
        offsetQPC = baseFT - Counter();
        static_assert(std::tuple_size_v<decltype(node)> == kEthernetAddressLength);
        if (sysEnetAddrGet(kNodeUnit, node.data()) == OK)
            return;
        std::random_device random;
        for (uint8_t& byte : node)
            byte = uint8_t(random());
        node[0] |= kMulticastBit;
    }

    int64_t Counter() const { return int64_t(qpc.now(osdep::CallQPC::k_FILETIME)); }

    int64_t Now() const { return Counter() + offsetQPC; }

    Guid Make()
    {
        const std::lock_guard lock(mutex);
        if (last == 0) {
            const int r1 = std::rand();
            const int r2 = std::rand();
            clock_seq = uint16_t((((r1 * 256) & 0xFF00) + (r2 & 0xFF)) & kClockSequenceMask);
            last = Now() - 1;
        }
        int64_t t = Now();
        while (t == last) {
            osdep::Thread::yield();
            t = Now();
        }
        if (last > t)
            clock_seq = uint16_t((clock_seq + 1) & kClockSequenceMask);
        last = t;
        const auto stamp = uint64_t(t + kGregorianTo1601);
        Guid guid(uint32_t(stamp), uint16_t(stamp >> 32), uint16_t(uint16_t(stamp >> 48) | kVersionTime), {});
        guid.Data4[0] = uint8_t((clock_seq >> 8) | kVariantBits);
        guid.Data4[1] = uint8_t(clock_seq);
        std::copy(node.begin(), node.end(), guid.Data4.begin() + 2);
        return guid;
    }

    std::mutex mutex;
    osdep::CallQPC qpc;
    int64_t offsetQPC = 0;
    int64_t last = 0;
    uint16_t clock_seq = 0;
    std::array<uint8_t, 6> node{};
};

} // namespace

namespace osdep {

Guid MakeGUID()
{
    static Generator generator;
    return generator.Make();
}

} // namespace osdep

uint64_t makeGuid64()
{
    // The fold is not settled for big-endian targets; say so whenever release assertions are on.
    osdep::OutputReleaseAssertion("0",
                                  "makeGuid64() not yet implemented for big endian platforms. The result of this "
                                  "function may not be valid",
                                  kSource, kLineGuid64);
    const auto g = Bytes(osdep::MakeGUID());
    uint32_t hi = BigEndian<uint32_t>(g.data());
    const uint32_t lo = BigEndian<uint32_t>(g.data() + 4);
    for (uint32_t k = 0; k < 96; k += 3)
        hi ^= uint32_t((g[4 + k / 8] >> (k % 8)) & 1) << (k / 3);
    return (uint64_t(hi) << 32) | lo;
}

} // namespace qv::bxl
