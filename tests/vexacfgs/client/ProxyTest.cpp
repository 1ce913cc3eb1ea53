// Our own client against a server of the test's that records every request and answers with the reply the test
// gives: the bytes each operation sends, how it reads what comes back, and what it does with replies cut short.
#include "vexacfgs/source/ConfigSession/CfgImage.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"
#include "vexacfgs/source/Sessions/ConfigSession.h"
#include "vexacfgs/source/Sessions/DeviceConfigSession.h"

#include "platform/rpc/Remote.h"
#include "platform/rpc/Server.h"

#include "tests/support/Environment.h"
#include "tests/vexacfgs/StreamBytes.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace {

// The id that Open hands to every client and that Command demands; a command under another id gets
// kCfgErrInvalidSession and is not recorded.
constexpr int32_t kSession = 7;
// The top bit is set, so the value is negative as the int32_t in which Recorder carries it.
constexpr ConfigStatus kRefusedByTheDriver = static_cast<ConfigStatus>(0xBFF60053);

/// What the server of the test saw and what it answers. The RPC call threads and the test meet here.
struct Recorder
{
    // Guards all the fields below. The handlers and the fixture's accessors hold it while they
    // touch them, and the accessors return copies.
    std::mutex lock;
    // Answers every command until it is replaced; sending it does not use it up.
    std::vector<uint8_t> reply;
    int32_t status = 0;
    // Grows by one with each accepted command, whereas `request` holds the input of the last one
    // alone.
    std::vector<int32_t> codes;
    std::vector<uint8_t> request;
    int opens = 0;
    int closes = 0;
};

// The handlers are plain functions without a context argument, so they reach the recorder through
// this one static. It outlives the single test, which is why SetUp has to clear it.
Recorder& Record()
{
    static Recorder recorder;
    return recorder;
}

// Accepts whatever names it is given and gives every session the same id, so two sessions open at
// once can be told apart only by the count of opens.
int32_t Open(rpc::remote::Handle, int32_t, char*, char*, int32_t* session)
{
    std::lock_guard guard(Record().lock);
    ++Record().opens;
    *session = kSession;
    return 0;
}

// Records the command first and then answers with the prepared reply and status. The session check
// comes before both, so a wrong id leaves the record and the output as they were.
int32_t Command(rpc::remote::Handle, int32_t session, int32_t code, test::Stream* input, test::Stream* output)
{
    std::lock_guard guard(Record().lock);
    Recorder& record = Record();
    if (session != kSession)
        return kCfgErrInvalidSession;
    record.codes.push_back(code);
    // A request without input may have a null data pointer; the length is then taken as 0 and the
    // recorded request becomes empty.
    record.request.assign(input->data, input->data + (input->data ? input->size : 0));
    output->size = static_cast<uint32_t>(record.reply.size());
    // The buffer comes from the RPC allocator because it leaves this function with the output
    // stream. The extra byte keeps the allocation above zero size for an empty reply.
    output->data = static_cast<uint8_t*>(MIDL_user_allocate(record.reply.size() + 1));
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!record.reply.empty())
        std::memcpy(output->data, record.reply.data(), record.reply.size());
    // The output is already filled here, so a failing status travels together with a reply. The
    // tests of refused commands depend on that.
    return record.status;
}

// Counts the close whatever the id, so the tests can compare closes with opens.
int32_t Close(rpc::remote::Handle, int32_t)
{
    std::lock_guard guard(Record().lock);
    ++Record().closes;
    return 0;
}

// Leaves no trace in the record, so a ping cannot disturb the codes and counts that the tests
// compare.
int32_t Ping(rpc::remote::Handle, int32_t)
{
    return 0;
}

int32_t Password(rpc::remote::Handle, int32_t, int32_t)
{
    return 0;
}

// Answers a fixed version and counts no open, which lets a test show that a version query opens no
// session.
int32_t Version(rpc::remote::Handle, int32_t* version)
{
    *version = 0x0250C001;
    return 0;
}

const rpc::ServerInterface& RecordingServer()
{
    // The handlers go by position. Ping and Close have the same signature, so swapping them would
    // still compile and would show only in the count of closes. The static keeps one interface for
    // the servers of all the tests.
    static const rpc::ServerInterface interface =
        rpc::remote::MakeServerInterface<test::Stream>({Open, Command, Ping, Close, Password, Version});
    return interface;
}

/// A device proxy that is no driver session: the acquisition operations keep the defaults.
class DeviceProxy final : public RemoteDeviceConfigSession
{
public:
    // Fixes all but the address and the status, so that it opens the same "img0" as the driver
    // proxies in the other tests.
    DeviceProxy(const char* address, int& status)
        : RemoteDeviceConfigSession(SESSION_TYPE_VEXA, "tool", address, "img0", status)
    {}
    uint32_t GetType() const override { return 0; }
};

// Gives each test a listening server on a free port and an emptied record. Sessions made in a test
// body reach that server through the remote port set here.
class ProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const uint16_t port = test::FreePort();
        // Must come before any session is made, since a session takes its port from this setting
        // and not from its address.
        test::SetRemotePort(port);
        ASSERT_EQ(server.AddEndpoint("127.0.0.1", port), rpc::status::kOk);
        ASSERT_EQ(server.Register(RecordingServer()), rpc::status::kOk);
        ASSERT_EQ(server.Listen(), rpc::status::kOk);
        // Takes the recorder's lock itself, so it has to run before the guard below; called under
        // that guard it would lock a non-recursive mutex twice.
        Answer("");
        std::lock_guard guard(Record().lock);
        Record().codes.clear();
        Record().request.clear();
        Record().opens = Record().closes = 0;
    }

    /// The reply and status of every command from now on.
    static void Answer(const char* hex, int32_t status = 0)
    {
        std::lock_guard guard(Record().lock);
        Record().reply = test::Hex(hex);
        Record().status = status;
    }

    // Returns a copy made under the lock, so the caller can compare it while the server's threads
    // go on.
    static std::vector<uint8_t> LastRequest()
    {
        std::lock_guard guard(Record().lock);
        return Record().request;
    }

    static std::vector<int32_t> Codes()
    {
        std::lock_guard guard(Record().lock);
        return Record().codes;
    }

    static int Opens()
    {
        std::lock_guard guard(Record().lock);
        return Record().opens;
    }

    static int Closes()
    {
        std::lock_guard guard(Record().lock);
        return Record().closes;
    }

    // A member of the fixture outlives the locals of a test body, so sessions made there can still
    // send their close to a listening server.
    rpc::Server server;
};

// Runs each operation against an empty reply and compares the code and the exact bytes that
// reached the server.
TEST_F(ProxyTest, EachOperationSendsItsCodeAndItsFieldsInOrder)
{
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    // These are sent as well as filled. PulseRate, for one, ends its request with 3, 4 and 5; a
    // failed load leaves them unchanged, so later rows can count on the same numbers.
    uint32_t number = 5, pulse = 3, delayTicks = 3, widthTicks = 4, timebase = 5;
    uint32_t a = 0, triggerNumber = 0, polarity = 0, skip = 0;
    SignalType signal = 0;
    double timeout = 0;
    TimeBase base = 0;
    // Data words travel with the high byte first, so 0x01020304 is sent as 01 02 03 04, while the
    // fields before them go low byte first, such as 0x24 as 24 00 00 00.
    const uint32_t words[] = {0x01020304, 0xCAFEF00D};
    // Skip counts also go high byte first. The middle one shows it: 0x01000000 is sent as 01 00 00
    // 00, where the other order would give 00 00 00 01.
    const uint32_t skips[] = {5, 0x01000000, 7};
    uint8_t block[16];
    // Every byte differs from its neighbours, so a block sent in swapped words or out of order
    // would not match.
    for (uint8_t i = 0; i < 16; ++i)
        block[i] = i;

    // Request fields are packed without padding. A string is its length and its characters without
    // a terminator, so "a.vcf" is 05000000 612e766366; a double takes eight bytes, 1.5 being
    // 000000000000F83F, and a bool one byte. A 64-bit address goes low byte first.
    const struct
    {
        const char* name;
        int32_t code;
        const char* request;
        std::function<ConfigStatus()> call;
        // An operation that has to load a field, such as the buffer number of CopyImage, fails on
        // an empty reply. One that expects nothing back succeeds, and so does SnapImage, which
        // accepts a reply without an image.
        ConfigStatus answer = kCfgOk; // to an empty reply
    } cases[] = {
        {"Init", 1, "", [&] { return session.Init(); }},
        {"SetAttributeMap without a change", 6, "00000000", [&] { return session.SetAttributeMap(); }},
        {"LoadAttributeMap", 8, "05000000 612e766366", [&] { return session.LoadAttributeMap("a.vcf"); }},
        {"SnapImage", 10, "01000000", [&] { return session.SnapImage(1, image.GetImage()); }},
        {"CopyImage", 15, "05000000", [&] { return session.CopyImage(number, image.GetImage()); }, kCfgErrLoadStream},
        {"ReadU32 of no word", 23, "01000000 24000000 00000000", [&] { return session.ReadU32(1, 0x24, 0, nullptr); }},
        {"WriteU32", 24, "01000000 24000000 02000000 01020304 CAFEF00D",
         [&] { return session.WriteU32(1, 0x24, 2, words); }},
        {"SaveInterfaceFile", 29, "04000000 696d6730 01000000", [&] { return session.SaveInterfaceFile("img0", 1); }},
        {"SetCameraAttribute", 31, "05000000 02000000 6162 000000000000F83F 01",
         [&] { return session.SetCameraAttribute(5, "ab", 1.5, true); }},
        {"CopyFileOnServer", 36, "01000000 61 01000000 62", [&] { return session.CopyFileOnServer("a", "b"); }},
        {"WriteBlock", 40, "8877665544332211 01000000 02000000 01000000 10000000 00010203 04050607 08090a0b 0c0d0e0f",
         [&] { return session.WriteBlock(0x1122334455667788, 1, 2, 1, 16, block); }},
        {"ReadBlock into nothing", 41, "8877665544332211 01000000 02000000 01000000 04000000",
         [&] { return session.ReadBlock(0x1122334455667788, 1, 2, 1, 4, nullptr); }},
        {"ReadAttributesFromString", 62, "03000000 783d31", [&] { return session.ReadAttributesFromString("x=1"); }},
        {"RingSetup", 43, "03000000 01000000 00000000", [&] { return session.RingSetup(3, 1, 0); }},
        {"SequenceSetup", 44, "03000000 00000005 01000000 00000007 01000000 00000000",
         [&] { return session.SequenceSetup(3, skips, 1, 0); }},
        {"SequenceSetup of no buffer", 44, "00000000 01000000 00000000",
         [&] { return session.SequenceSetup(0, nullptr, 1, 0); }},
        {"PulseCreate2", 47,
         "02000000 0a000000 14000000 02010000 02000000 00000000 03000000 04000000 01000000 05000000 03000000",
         [&] { return session.PulseCreate2(2, 10, 20, 258, 2, 0, 3, 4, 1, 5, &pulse); }, kCfgErrLoadStream},
        {"PulseRate", 49, "000000000000F03F 0000000000000040 03000000 04000000 05000000",
         [&] { return session.PulseRate(1.0, 2.0, &delayTicks, &widthTicks, &timebase); }, kCfgErrLoadStream},
        {"SessionTriggerRoute2", 54, "02010000 01000000 03000000 04000000",
         [&] { return session.SessionTriggerRoute2(258, 1, 3, 4); }},
        {"SessionTriggerConfigure3", 60, "02010000 01000000 02000000 03000000 04000000 000000000000E03F 06000000",
         [&] { return session.SessionTriggerConfigure3(258, 1, 2, 3, 4, 0.5, 6); }},
        {"SessionTriggerGet", 61, "02000000",
         [&] { return session.SessionTriggerGet(2, &a, &signal, &triggerNumber, &polarity, &skip, &timeout, &base); },
         kCfgErrLoadStream},
    };
    for (const auto& [name, code, request, call, answer] : cases) {
        // Counting before and after shows that the call sent exactly one command, neither none nor
        // a repeated one.
        const size_t before = Codes().size();
        EXPECT_EQ(call(), answer) << name;
        const auto codes = Codes();
        // Stops the test here on a wrong count, because the checks below would otherwise look at
        // the request of an earlier row.
        ASSERT_EQ(codes.size(), before + 1) << name;
        EXPECT_EQ(codes.back(), code) << name;
        EXPECT_EQ(LastRequest(), test::Hex(request)) << name;
    }

    // A light head travels as its record, then the flag byte.
    LightHeadData head;
    OwnedByteStream record;
    // The expected bytes come from the record's own Save, so this part checks how the record is
    // framed in the request and not its inner layout.
    ASSERT_EQ(head.Save(record), kCfgOk);
    ASSERT_EQ(session.DeployLightHeadData(head, false), kCfgOk);
    EXPECT_EQ(Codes().back(), 65);
    EXPECT_EQ(LastRequest(), test::Concat({test::Bytes(record), {0}}));
    // The same record goes out without a flag byte, and the empty reply still counts as success.
    ASSERT_EQ(session.LoadLightingLimits(head), kCfgOk);
    EXPECT_EQ(Codes().back(), 66);
    EXPECT_EQ(LastRequest(), test::Bytes(record));
}

// Gives the targets values that differ from the reply, so that both a load and a load that did not
// happen can be seen.
TEST_F(ProxyTest, RepliesFillTheTargetsInOrderAndOnlyWhenTheCommandSucceeds)
{
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);

    uint32_t delayTicks = 3, widthTicks = 4, timebase = 5;
    Answer("0a000000 0b000000 0c000000");
    ASSERT_EQ(session.PulseRate(1.0, 2.0, &delayTicks, &widthTicks, &timebase), kCfgOk);
    EXPECT_EQ((std::vector<uint32_t>{delayTicks, widthTicks, timebase}), (std::vector<uint32_t>{10, 11, 12}));
    // Reading ends at the first field the reply lacks: what was read stays, the rest keeps its value.
    Answer("14000000 15000000");
    EXPECT_EQ(session.PulseRate(1.0, 2.0, &delayTicks, &widthTicks, &timebase), kCfgErrLoadStream);
    // The eight bytes hold two of the three words: 0x14 and 0x15 give 20 and 21, and timebase
    // still has the 12 of the reply before.
    EXPECT_EQ((std::vector<uint32_t>{delayTicks, widthTicks, timebase}), (std::vector<uint32_t>{20, 21, 12}));

    uint32_t a = 9, number = 9, polarity = 9, skip = 9;
    SignalType signal = 9;
    double timeout = 9;
    TimeBase base = 9;
    Answer("01000000 02010000 03000000 04000000 05000000 000000000000E03F 06000000");
    ASSERT_EQ(session.SessionTriggerGet(2, &a, &signal, &number, &polarity, &skip, &timeout, &base), kCfgOk);
    // The timeout lies between skip and base in the reply. A base of 6 therefore also shows that
    // eight bytes were read for it; the signal bytes 02 01 00 00 give 258.
    EXPECT_EQ((std::vector<uint32_t>{a, signal, number, polarity, skip, base}),
              (std::vector<uint32_t>{1, 258, 3, 4, 5, 6}));
    EXPECT_EQ(timeout, 0.5);

    // The server's failure comes back unchanged and the targets keep their values, though a reply came with it.
    uint32_t pulse = 3;
    Answer("4d000000", kRefusedByTheDriver);
    EXPECT_EQ(session.PulseCreate2(2, 10, 20, 1, 2, 0, 3, 4, 1, 5, &pulse), kRefusedByTheDriver);
    EXPECT_EQ(pulse, 3u);
    // The same bytes with status 0 now load 0x4d, which is 77, so it was the status alone that
    // held the value back above.
    Answer("4d000000");
    ASSERT_EQ(session.PulseCreate2(2, 10, 20, 1, 2, 0, 3, 4, 1, 5, &pulse), kCfgOk);
    EXPECT_EQ(pulse, 77u);

    // A copy answers its buffer number; a reply without an image leaves the caller's image as it was.
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    uint32_t buffer = 5;
    // The reply ends right after the buffer number, which is accepted as a copy without an image.
    // An image that begins and breaks off is an error instead, as the test of short replies shows.
    Answer("09000000");
    ASSERT_EQ(session.CopyImage(buffer, image.GetImage()), kCfgOk);
    EXPECT_EQ(buffer, 9u);
    EXPECT_EQ(image.GetWidth(), 0u);
    // A snap the server refuses leaves the image alone, even with a whole frame in the reply.
    Answer("00000900 00000000 00000000 08000000 00000000 00000000 01000000 01000000 08000000"
           "00000000 00000000 00000000 00000000 08000000 00000000 0102030405060708",
           kRefusedByTheDriver);
    EXPECT_EQ(session.SnapImage(1, image.GetImage()), kRefusedByTheDriver);
    EXPECT_EQ(image.GetWidth(), 0u);
    Answer("00000900 00000000 00000000 08000000 00000000 00000000 01000000 01000000 08000000"
           "00000000 00000000 00000000 00000000 08000000 00000000 0102030405060708");
    // The same frame that was refused above is now loaded, so the refusal did not come from its
    // bytes.
    ASSERT_EQ(session.SnapImage(1, image.GetImage()), kCfgOk);
    EXPECT_EQ(image.GetWidth(), 1u);
    // The frame's last eight bytes count from 01 to 08, and the first of them is the first pixel.
    EXPECT_EQ(*static_cast<const uint8_t*>(image.GetPixelPointer()), 1);
}

// Builds replies from an attribute's own saved form, then changes the key or the type by one to
// see that the value is not taken over.
TEST_F(ProxyTest, AnAttributeIsLoadedOnlyFromItsOwnReplyAndIsCleanAfterASet)
{
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);
    TypedAttribute<AttrU32> width(true);
    width.SetKey(0x1234);
    // 7 is the value that gets saved into the replies. The attribute is set to 1 before the first
    // load, so a value taken over by mistake would show.
    width.SetValue(7);
    const uint32_t type = width.GetAttributeType();
    // The value component of a U32 attribute: value type, component type, the value.
    OwnedByteStream value;
    ASSERT_EQ(width.Save(value, true), kCfgOk);
    const auto saved = test::Bytes(value);
    // Drops the first two words, key and type, which the replies below put back with values of
    // their own.
    const std::vector<uint8_t> components(saved.begin() + 8, saved.end());

    const auto reply = [&](uint32_t key, uint32_t replyType) {
        return test::Concat({test::Words({key, replyType}), components});
    };
    width.SetValue(1);
    {
        // The inner block releases the lock before GetAttribute is called. The handler needs the
        // same lock on a server thread, so holding it across the call would leave both waiting.
        std::lock_guard guard(Record().lock);
        Record().reply = reply(0x1235, type);
        Record().status = 0;
    }
    EXPECT_EQ(session.GetAttribute(width), kCfgErrIncompatibleAttributeTypes);
    EXPECT_EQ(width.GetValue(), 1u);
    {
        std::lock_guard guard(Record().lock);
        // The key now matches and the type is one off, so each of the two is shown to be checked
        // by itself.
        Record().reply = reply(0x1234, type + 1);
    }
    EXPECT_EQ(session.GetAttribute(width), kCfgErrIncompatibleAttributeTypes);
    EXPECT_EQ(width.GetValue(), 1u);
    {
        std::lock_guard guard(Record().lock);
        Record().reply = reply(0x1234, type);
    }
    ASSERT_EQ(session.GetAttribute(width), kCfgOk);
    EXPECT_EQ(width.GetValue(), 7u);

    width.SetValue(8);
    // Makes sure that the flag was set, since the check after the refused set would otherwise
    // prove nothing.
    ASSERT_NE(width.IsDirty(), 0u);
    Answer("", kRefusedByTheDriver);
    EXPECT_EQ(session.SetAttribute(width), kRefusedByTheDriver);
    EXPECT_EQ(Codes().back(), 4);
    // The flag is cleared although the driver refused the value, so a clean attribute does not
    // mean that the server accepted it.
    EXPECT_EQ(width.IsDirty(), 0u);
}

// The empty list of codes shows that the refusal is made in the client and not by the server.
TEST_F(ProxyTest, ADeviceProxyThatIsNoDriverSessionRefusesAcquisitionCommandsWithoutSendingThem)
{
    int status = 0;
    DeviceProxy session("127.0.0.1", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(session.RingSetup(3, 1, 0), kCfgErrNotSupported);
    EXPECT_EQ(session.SessionStartAcquisition(), kCfgErrNotSupported);
    LightHeadDataList heads;
    EXPECT_EQ(session.EnumerateLightHeads(heads), kCfgErrNotSupported);
    EXPECT_TRUE(Codes().empty());
    // Init is not among the refused operations. It reaches the server as code 1, so the session
    // was connected all along.
    EXPECT_EQ(session.Init(), kCfgOk);
    EXPECT_EQ(Codes(), std::vector<int32_t>{1});
}

// Compares the opens and closes seen by the server with the sessions made and destroyed in the
// inner blocks.
TEST_F(ProxyTest, ASessionBindsOnlyWhenItShouldAndClosesWhatItOpened)
{
    {
        // A status that is already an error: nothing is contacted, and nothing is closed.
        int status = static_cast<int>(kRefusedByTheDriver);
        // The constructor reads the status as well as writing it: an error passed in stays as it
        // is and keeps the session unbound.
        RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
        EXPECT_EQ(status, static_cast<int>(kRefusedByTheDriver));
    }
    // Checked after the block, so that the destructor of the unbound session has run and a stray
    // close would be counted.
    EXPECT_EQ(Opens(), 0);
    EXPECT_EQ(Closes(), 0);

    // The global timeout outlasts this test, so it is saved here and put back below.
    const uint32_t timeout = RemoteSession::GetGlobalTimeout();
    {
        // Whatever follows "127.0.0.1" is no endpoint: the session reaches the port of the registry.
        int status = 0;
        RemoteVEXAConfigSession before("tool", "127.0.0.1:7000", "img0", status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Opens(), 1);
        RemoteSession::SetGlobalTimeout(5000);
        // A session takes over the global timeout when it is made. This one keeps 5000 after the
        // global is restored, and `before` keeps the value it started with.
        RemoteVEXAConfigSession after("tool", "127.0.0.1", "img0", status);
        RemoteSession::SetGlobalTimeout(timeout);
        EXPECT_EQ(before.GetTimeout(), timeout);
        EXPECT_EQ(after.GetTimeout(), 5000u);

        // The reply is read from its start whatever the command answered; missing streams are empty ones.
        OwnedByteStream out;
        Answer("01020304", kRefusedByTheDriver);
        // Unlike the typed operations, RemoteCommand hands the reply over even when the command
        // failed; its caller has to look at the status before using the bytes.
        EXPECT_EQ(before.RemoteCommand(5, nullptr, &out, 0), kRefusedByTheDriver);
        EXPECT_EQ(test::Bytes(out), test::Hex("01020304"));
        // The stream is rewound, so the caller's first load begins at the first byte of the reply.
        EXPECT_EQ(out.cursor, out.data);
        EXPECT_EQ(LastRequest(), std::vector<uint8_t>{});
        EXPECT_EQ(before.RemoteCommand(5, nullptr, nullptr, 0), kRefusedByTheDriver);
    }
    // One close for each of the two sessions of the block.
    EXPECT_EQ(Closes(), 2);

    // An address that makes no binding gives the runtime's status and leaves the version alone.
    int32_t version = 9;
    EXPECT_NE(RemoteSession::RemoteQueryVersion("bad[", &version), kCfgOk);
    EXPECT_EQ(version, 9);
    EXPECT_EQ(RemoteSession::RemoteQueryVersion("127.0.0.1", &version), kCfgOk);
    EXPECT_EQ(version, 0x0250C001);
    // Still the two opens from the block above: a version query needs no session.
    EXPECT_EQ(Opens(), 2);
}

// Every target starts at 9, a value that none of the short replies would give it, so a change can
// be seen.
TEST_F(ProxyTest, ReadsNothingPastAReplyCutShortAndFailsToLoadIt)
{
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);

    // Each call is given a reply one field short; the targets that field would fill keep their values.
    uint32_t values[2] = {9, 9};
    uint32_t type = 9, quality = 9;
    double white = 9, black = 9;
    uint8_t block[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    uint32_t number = 9;
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    CameraFileDataList cameraFiles;
    uint32_t extra = 9;
    // Fields that arrived whole may be stored, so `untouched` looks at what was missing:
    // GetImageCompression takes its type and leaves quality at 9. An array is filled whole or not
    // at all, so four of the eight bytes for ReadU32 leave even values[0] alone.
    const struct
    {
        const char* name;
        const char* reply;
        std::function<ConfigStatus()> call;
        std::function<bool()> untouched;
    } cases[] = {
        {"ReadU32", "01 02 03 04", [&] { return session.ReadU32(0, 0, 2, values); },
         [&] { return values[0] == 9 && values[1] == 9; }},
        {"GetImageCompression", "01 00 00 00", [&] { return session.GetImageCompression(type, quality); },
         [&] { return quality == 9; }},
        {"AutoExposure", "00 00 00 00 00 00 f0 3f", [&] { return session.AutoExposure(&white, &black); },
         [&] { return black == 9; }},
        {"ReadBlock", "01 02 03 04", [&] { return session.ReadBlock(1, 0, 0, 1, 8, block); },
         [&] { return block[0] == 9 && block[7] == 9; }},
        {"CopyImage", "05 00 00 00 00 00 09 00 00 00 00 00",
         [&] { return session.CopyImage(number, image.GetImage()); }, [&] { return image.GetWidth() == 0; }},
        {"GetCameraFileDataList", "01 00 00 00", [&] { return session.GetCameraFileDataList(cameraFiles, extra); },
         [&] { return extra == 9; }},
    };
    for (const auto& [name, reply, call, untouched] : cases) {
        Answer(reply);
        EXPECT_EQ(call(), kCfgErrLoadStream) << name;
        EXPECT_TRUE(untouched()) << name;
    }
    // A whole reply is read.
    Answer("01000000 f4010000");
    // The second word, f4 01 00 00, is 0x1F4 or 500.
    EXPECT_EQ(session.GetImageCompression(type, quality), kCfgOk);
    EXPECT_EQ(quality, 500u);
}

} // namespace

// Opens one session through the server and one in this process, then looks both up by id in the
// two ways.
TEST_F(ProxyTest, TheSessionMapFindsAProxyAsARemoteDeviceSessionAndALocalSessionOnlyAsADeviceSession)
{
    // Anything but "127.0.0.1" itself names another controller, even when it binds to this one.
    ConfigSession::Reference remote;
    int32_t remoteId = 0;
    ASSERT_EQ(ConfigSession::Open(&remote, &remoteId, SESSION_TYPE_VEXA, "tool", "127.0.0.1:7000", "img0"), kCfgOk);
    ConfigSession::Reference local;
    int32_t localId = 0;
    // The local address makes a session without contacting the server, which the count of closes
    // at the end confirms.
    ASSERT_EQ(ConfigSession::Open(&local, &localId, SESSION_TYPE_VEXA, "tool", kLocalAddress, "img0"), kCfgOk);

    std::shared_ptr<RemoteDeviceConfigSession> proxy;
    ASSERT_EQ(ConfigSession::FindRemoteDeviceSession(&proxy, remoteId), kCfgOk);
    // Both sides are brought to the common base, so the comparison asks whether the map returned
    // the very session that was opened.
    EXPECT_EQ(static_cast<ConfigSession*>(proxy.get()), remote.get());
    std::shared_ptr<DeviceConfigSession> device;
    ASSERT_EQ(ConfigSession::FindDeviceSession(&device, localId), kCfgOk);
    EXPECT_EQ(static_cast<ConfigSession*>(device.get()), local.get());
    // The wider lookup accepts the proxy too; `device` now shares the remote session in place of
    // the local one.
    ASSERT_EQ(ConfigSession::FindDeviceSession(&device, remoteId), kCfgOk);
    EXPECT_EQ(static_cast<ConfigSession*>(device.get()), remote.get());

    // Emptied first, so that a failed lookup which stored a session anyway would be noticed.
    proxy.reset();
    EXPECT_EQ(ConfigSession::FindRemoteDeviceSession(&proxy, localId), kCfgErrInvalidSession);
    EXPECT_EQ(proxy, nullptr);
    EXPECT_EQ(ConfigSession::FindRemoteDeviceSession(nullptr, remoteId), kCfgErrBadPointer);
    EXPECT_EQ(ConfigSession::FindDeviceSession(nullptr, localId), kCfgErrBadPointer);
    EXPECT_EQ(ConfigSession::FindRemoteDeviceSession(&proxy, 0), kCfgErrInvalidSession);

    // `device` still shares the remote session. The test lets go of its own references before
    // closing the ids, so that none of them can keep a session alive and delay its close.
    device.reset();
    remote.reset();
    local.reset();
    EXPECT_EQ(ConfigSession::CloseId(remoteId), kCfgOk);
    EXPECT_EQ(ConfigSession::CloseId(localId), kCfgOk);
    // Once closed, the id that worked above is treated like one that was never given out.
    EXPECT_EQ(ConfigSession::FindRemoteDeviceSession(&proxy, remoteId), kCfgErrInvalidSession);
    // The proxy accounts for the one close; the local session had nothing open on the server.
    EXPECT_EQ(Closes(), 1);
}
