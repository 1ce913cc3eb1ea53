// The server as a tool meets it: sessions, the dispatcher's framing and refusals, and commands against a driver
// whose exports this test registers.
#include "tests/vexacfgs/server/ServerFixture.h"
#include "vexa/VexaAttributes.h"

#include "platform/ksl/Package.h"
#include "platform/os/Files.h"
#include "platform/rpc/Server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test {
namespace {

// Sends numbered commands to the loaded module over RPC and checks two ends: the status and bytes
// that come back, and what the fake driver functions recorded. The fakes run in this same process,
// on the server's threads, and keep their records in function-local statics that outlive a test.
// State a later test depends on is therefore reset first, by `ForgetTheDriversCalls` or in the
// test body. `DriverTest` adds an opened and initialised session to the fixture; tests on
// `ServerTest` register driver exports only if they need them. A test that grabs must export its
// fakes before the command that calls them, and usually polls with `Eventually` because frames
// arrive on another thread.
constexpr int32_t kDeviceInUse = static_cast<int32_t>(0xBFF600BD);
using opening::kInterfaceId;
using opening::kSessionId;
constexpr uint32_t kSerial = 0x00C0FFEE;

// Shared between the test's thread and the server's threads. `lock` guards the two vectors; the
// atomics are read without it, so polling loops can watch them while a grab is running.
struct FakeDriver
{
    std::mutex lock;
    std::vector<uint32_t> closed;
    std::vector<uint32_t> written;
    uint32_t registerValue = 0x11223344;
    std::atomic<uint32_t> frames{0};
    std::atomic<bool> stopped{false};
    /// A grab reached the driver after the session's id was closed.
    std::atomic<bool> grabbedWhenClosed{false};
};

// Built on first use and kept until the process ends, so a late call from a server thread still
// finds it alive.
FakeDriver& Driver()
{
    static FakeDriver driver;
    return driver;
}

/// Each test meets a driver that nobody has called yet: the fake lives as long as the process.
void ForgetTheDriversCalls()
{
    // Runs before the module is loaded, so no server thread can be calling a fake while the
    // records are cleared.
    FakeDriver& driver = Driver();
    std::lock_guard guard(driver.lock);
    driver.closed.clear();
    driver.written.clear();
    driver.registerValue = 0x11223344;
    driver.frames = 0;
    driver.stopped = false;
    driver.grabbedWhenClosed = false;
}

// Records ids in the order they are closed, which the tests compare exactly. It takes the driver's
// lock, so a test must not hold that lock while sending a command that closes a session: the fake
// would wait for the test and the test for the reply.
int32_t FakeClose(uint32_t id, uint32_t)
{
    std::lock_guard guard(Driver().lock);
    Driver().closed.push_back(id);
    return 0;
}

// Describes a tiny camera of 4 by 2 pixels at 8 bits, so one frame is 8 bytes. Attributes not
// listed succeed with 0 rather than fail.
int32_t FakeGetAttribute(uint32_t, uint32_t attribute, void* value)
{
    uint32_t word = 0;
    switch (attribute) {
    case kAttrSerialNumber: word = kSerial; break;
    case kAttrRoiWidth: word = 4; break;
    case kAttrRoiHeight: word = 2; break;
    case kAttrBitDepth:
    case kAttrBitsPerComponent: word = 8; break;
    // The number of the last buffer follows the frame counter, so it moves on with each grab.
    case kAttrLastTransferredBufferNum: word = Driver().frames; break;
    default: word = 0;
    }
    // Exactly four bytes are written, whatever the attribute; the copy makes no assumption about
    // how `value` is aligned.
    std::memcpy(value, &word, sizeof word);
    return 0;
}

// Gives the same value for any offset, so a read of three registers yields three equal words. It
// takes no lock, which lets a test read a register while it still holds the driver's lock.
int32_t FakeRead(uint32_t serial, uint32_t, uint32_t, uint32_t width, void* value)
{
    EXPECT_EQ(serial, kSerial);
    EXPECT_EQ(width, 4u);
    std::memcpy(value, &Driver().registerValue, sizeof(uint32_t));
    return 0;
}

// Keeps one entry per register written, in order; an empty list therefore proves that a refused
// request never got as far as the driver.
int32_t FakeWrite(uint32_t, uint32_t, uint32_t, uint32_t, const void* value)
{
    uint32_t word = 0;
    std::memcpy(&word, value, sizeof word);
    std::lock_guard guard(Driver().lock);
    Driver().written.push_back(word);
    return 0;
}

int32_t FakeGrabSetup(uint32_t, uint32_t)
{
    return 0;
}

// Fills the caller's buffer with the low byte of the frame number, so consecutive frames differ in
// every pixel: frame 5 is all 5, and frame 300 is all 44 (300 - 256). `rowPixels` serves directly
// as the byte stride because a pixel is one byte.
int32_t FakeGrabArea(uint32_t, void** address, uint32_t, uint32_t, uint32_t, uint32_t height, uint32_t width,
                     uint32_t rowPixels)
{
    {
        // The lock is held only for this lookup. Keeping it through the sleep below would hold up
        // `FakeClose` and the test's own reads for the length of a frame.
        std::lock_guard guard(Driver().lock);
        const std::vector<uint32_t>& closed = Driver().closed;
        if (std::find(closed.begin(), closed.end(), kSessionId) != closed.end())
            Driver().grabbedWhenClosed = true;
    }
    // The incremented value is kept in a local so the whole frame carries one number even if
    // another thread grabs at the same time.
    const uint32_t frame = ++Driver().frames;
    auto* pixels = static_cast<uint8_t*>(*address);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * rowPixels + x] = static_cast<uint8_t>(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the pace of a camera
    return 0;
}

int32_t FakeStopAcquisition(uint32_t)
{
    Driver().stopped = true;
    return 0;
}

// Starts each test with a session on "img0" whose unit is already open at the driver, so the ids
// that `FakeClose` records belong to that session.
class DriverTest : public ServerTest
{
protected:
    // The order matters: records are cleared before the module loads, and the exports are
    // registered before command 1, which fails with `kConfigureFailed` when the driver is absent.
    void SetUp() override
    {
        ForgetTheDriversCalls();
        ServerTest::SetUp();
        ExportOpening(exports);
        Export("imgClose", &FakeClose);
        Export("imgGetAttribute", &FakeGetAttribute);
        id = Open("img0");
        // `Open` returns either an id or a status in the same integer. The server's error codes
        // have the top bit set and are negative as `int32_t`, so a positive value can only be an
        // id.
        ASSERT_GT(id, 0);
        ASSERT_EQ(Command(id, 1, {}), 0);
    }

    int32_t id = 0;
};

// Id 0 is refused like any unknown id, which is what `AwaitServing` relies on: `kInvalidSession`
// for a ping of 0 means that the server is up.
TEST_F(ServerTest, AnswersVersionAndRefusesWhatNamesNoSession)
{
    int32_t version = 0;
    EXPECT_EQ(rpc::remote::ConfigQueryVersion(binding, &version), 0);
    EXPECT_EQ(static_cast<uint32_t>(version), 0x0250C001u);
    EXPECT_EQ(rpc::remote::ConfigPing(binding, 0), kInvalidSession);
    EXPECT_EQ(Open("img0", 1), kUnknownSessionType);
    EXPECT_EQ(Open("img0", 2), kUnknownSessionType);

    // Starts with one byte in it, so an empty vector afterwards shows that the reply replaced the
    // contents with nothing.
    std::vector<uint8_t> reply{1};
    EXPECT_EQ(Command(12345, 5, {}, &reply), kInvalidSession);
    EXPECT_TRUE(reply.empty());
}

// Both opens use the same engine, client and interface name, which makes them the same key. The
// older id stops working for pings and commands alike as soon as the second open is answered.
TEST_F(ServerTest, ReopeningAKeyClosesTheOlderSessionAndIdsAreNotReused)
{
    const int32_t first = Open("img0");
    ASSERT_GT(first, 0);
    EXPECT_EQ(rpc::remote::ConfigPing(binding, first), 0);
    const int32_t second = Open("img0");
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(rpc::remote::ConfigPing(binding, first), kInvalidSession);
    EXPECT_EQ(Command(first, 7, {}), kInvalidSession);

    EXPECT_EQ(rpc::remote::ConfigClose(binding, second), 0);
    EXPECT_EQ(rpc::remote::ConfigClose(binding, second), kInvalidSession);
    // Opened after `second` was closed, so the key is free again; a server that handed out the
    // lowest free id would return one of the earlier two here.
    const int32_t third = Open("img0");
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
}

// Two different refusals: 59 and 67 are codes the dispatcher does not know, while 20 and 21 are
// known but answered as not supported. The three words sent along must not change either answer or
// be echoed back.
TEST_F(ServerTest, UnknownCodesAndUnsupportedCommandsLeaveTheReplyEmpty)
{
    const int32_t id = Open("img0");
    for (const auto& [code, expected] : std::vector<std::pair<int32_t, int32_t>>{
             {59, kUnknownProcedure}, {67, kUnknownProcedure}, {20, kNotSupported}, {21, kNotSupported}}) {
        std::vector<uint8_t> reply{1};
        EXPECT_EQ(Command(id, code, Words({1, 2, 3}), &reply), expected) << code;
        EXPECT_TRUE(reply.empty()) << code;
    }
}

TEST_F(ServerTest, CompressionSettingsStartAtTheirDefaultsWithTheModuleAndAreSharedBySessions)
{
    // The sessions use different interface names because a second open of "img0" would close the
    // first one.
    const int32_t first = Open("img0");
    const int32_t second = Open("img1");
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(first, 18, {}, &reply), 0);
    EXPECT_EQ(reply, Words({1, 750}));
    // Written through one session and read back through the other, which shows that the pair is
    // not kept per session.
    ASSERT_EQ(Command(first, 19, Words({7, 90})), 0);
    ASSERT_EQ(Command(second, 18, {}, &reply), 0);
    EXPECT_EQ(reply, Words({7, 90}));

    // The settings live as long as the module: loaded again, it starts from the defaults.
    Unload();
    // The port in the registry has not changed, so the binding made in `SetUp` reaches the new
    // instance too. Its server may not be listening yet when the load returns, hence the wait. Ids
    // from before the unload are not used again; the next command opens its own session.
    Load();
    AwaitServing();
    ASSERT_EQ(Command(Open("img0"), 18, {}, &reply), 0);
    EXPECT_EQ(reply, Words({1, 750}));
}

TEST_F(ServerTest, TheEntryLogsItsEventsAndDoesNothingForAnyOtherEventOrASecondUnload)
{
    // Narrows the package log to the events of this module's entry point, since the log may hold
    // other entry points' events as well.
    const auto entryEvents = [] {
        std::vector<tKPMainEvent> events;
        for (const ksl::PackageEvent& event : ksl::GetPackageEvents())
            if (event.entryPointName == "kpMain")
                events.push_back(event.event);
        return events;
    };
    std::vector<tKPMainEvent> logged = entryEvents();
    ASSERT_GE(logged.size(), 2u);
    // Only the last two entries are compared, because modules loaded by earlier tests in the
    // process may have left entries in front of them.
    EXPECT_EQ(std::vector<tKPMainEvent>(logged.end() - 2, logged.end()),
              (std::vector<tKPMainEvent>{kKPMainLoad, kKPMainLoadFinished}));

    char* address = nullptr;
    // Looks the entry up by name and calls it directly, which sends it events without the loader
    // loading or freeing anything.
    ASSERT_EQ(symFindByName(sysSymTbl, "kpMain", &address, nullptr), OK);
    const auto entry = reinterpret_cast<int32_t (*)(int32_t)>(address);
    for (const int32_t event : {2, 3, 7})
        EXPECT_EQ(entry(event), 0) << event;
    // An answer, even a refusal, proves that the server survived the three events before it.
    EXPECT_EQ(rpc::remote::ConfigPing(binding, 0), kInvalidSession);

    // A second unload finds nothing to do, and the module's own unload after it neither.
    EXPECT_EQ(entry(1), 0);
    EXPECT_EQ(entry(1), 0);
    // Counted after the direct calls, so the comparison below sees just what the loader's own
    // unload adds.
    const size_t before = entryEvents().size();
    Unload();
    logged = entryEvents();
    EXPECT_EQ(std::vector<tKPMainEvent>(logged.begin() + before, logged.end()),
              (std::vector<tKPMainEvent>{kKPMainClientGoing, kKPMainUnload}));
}

// A failed init leaves the session usable: the same id succeeds once the exports are registered,
// without being opened again.
TEST_F(ServerTest, WithoutTheDriverInitFailsAndSucceedsOnceItIsThere)
{
    const int32_t id = Open("img0");
    EXPECT_EQ(Command(id, 1, {}), kConfigureFailed);
    ExportOpening(exports);
    Export("imgClose", &FakeClose);
    EXPECT_EQ(Command(id, 1, {}), 0);
}

// The second init is refused instead of opening the unit again. The close list proves it: exactly
// one session id and one interface id, the session first, with nothing closed by the refused call.
TEST_F(DriverTest, ASecondInitKeepsTheOpenUnitAndCloseClosesBothIds)
{
    EXPECT_EQ(Command(id, 1, {}), kDeviceInUse);
    EXPECT_EQ(Command(id, 2, {}), 0);
    // Taken only after the last command has been answered, because `FakeClose` needs the same
    // lock.
    std::lock_guard guard(Driver().lock);
    EXPECT_EQ(Driver().closed, (std::vector<uint32_t>{kSessionId, kInterfaceId}));
}

TEST_F(DriverTest, ALoadEventWhileTheModuleServesChangesNothing)
{
    char* address = nullptr;
    ASSERT_EQ(symFindByName(sysSymTbl, "kpMain", &address, nullptr), OK);
    const auto entry = reinterpret_cast<int32_t (*)(int32_t)>(address);
    // Locks for each reading and lets go on return, so the lock is free while the server handles
    // the calls in between.
    const auto closedIds = [] {
        std::lock_guard guard(Driver().lock);
        return Driver().closed.size();
    };
    const size_t closedBefore = closedIds();
    // Event 0 is a load. Repeating it must neither drop the open sessions nor close their driver
    // ids, which the ping and the unchanged count show.
    EXPECT_EQ(entry(0), 0);
    EXPECT_EQ(rpc::remote::ConfigPing(binding, id), 0);
    EXPECT_EQ(closedIds(), closedBefore);
    // The unit the session opened is still its own.
    EXPECT_EQ(Command(id, 1, {}), kDeviceInUse);
    EXPECT_EQ(Command(id, 2, {}), 0);
    // Two more than before: the session's id and the interface's id, each closed once.
    EXPECT_EQ(closedIds(), closedBefore + 2);
}

// The session is closed without command 2 first, so the server itself has to give up the unit, in
// the same order as that command does.
TEST_F(DriverTest, ClosingASessionClosesItsDriverIds)
{
    EXPECT_EQ(rpc::remote::ConfigClose(binding, id), 0);
    std::lock_guard guard(Driver().lock);
    EXPECT_EQ(Driver().closed, (std::vector<uint32_t>{kSessionId, kInterfaceId}));
}

TEST_F(DriverTest, UnloadingTheServerClosesTheDriverIdsOfSessionsLeftOpen)
{
    // Clears the fixture's handle, so the `Unload` in `TearDown` finds nothing left to free.
    Unload();
    std::lock_guard guard(Driver().lock);
    EXPECT_EQ(Driver().closed, (std::vector<uint32_t>{kSessionId, kInterfaceId}));
}

// The request's own fields are little-endian words, but register values are big-endian: 0x11223344
// arrives as 11 22 33 44, where `Words` would give 44 33 22 11.
TEST_F(DriverTest, RegisterValuesTravelMostSignificantByteFirst)
{
    Export("imgRead", &FakeRead);
    Export("imgWrite", &FakeWrite);
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 23, Words({1, 0x40, 3}), &reply), 0);
    EXPECT_EQ(reply, Hex("11 22 33 44 11 22 33 44 11 22 33 44"));

    // The count of 2 is followed by 8 bytes of values; 0a 0b 0c 0d must reach the driver as
    // 0x0a0b0c0d.
    std::vector<uint8_t> request = Words({1, 0x40, 2});
    for (uint8_t byte : Hex("0a 0b 0c 0d 01 02 03 04"))
        request.push_back(byte);
    ASSERT_EQ(Command(id, 24, request), 0);
    {
        std::lock_guard guard(Driver().lock);
        EXPECT_EQ(Driver().written, (std::vector<uint32_t>{0x0a0b0c0d, 0x01020304}));
    }
}

// Each request is refused before any register is touched. Sizes that exceed the bytes present, or
// that would wrap in 32 bits, give `kLoadStream`; counts that are representable but too large for
// a reply give `kOutOfMemory`.
TEST_F(DriverTest, RegisterRequestsThatPromiseMoreThanTheyHoldAreRefused)
{
    Export("imgRead", &FakeRead);
    Export("imgWrite", &FakeWrite);
    std::vector<uint8_t> request = Words({1, 0x40, 3});
    request.resize(request.size() + 8); // two of the three values
    EXPECT_EQ(Command(id, 24, request), kLoadStream);
    // Four bytes for each of 0x40000001 values come to 0x100000004, which is 4 in 32 bits. A
    // length check on the wrapped product would take this for a single value.
    EXPECT_EQ(Command(id, 24, Words({1, 0x40, 0x40000001})), kLoadStream);
    EXPECT_EQ(Command(id, 23, Words({1, 0x40, 0x40000001})), kLoadStream);
    // 0x01000000 registers of four bytes would need a reply of 64 MiB.
    EXPECT_EQ(Command(id, 23, Words({1, 0x40, 0x01000000})), kOutOfMemory);
    // The count is missing altogether: two words where three are expected.
    EXPECT_EQ(Command(id, 23, Words({1, 0x40})), kLoadStream);
    // Blocks: the 64-bit serial number, chip, offset, width and count.
    EXPECT_EQ(Command(id, 41, Words({kSerial, 0, 1, 0x40, 0x10000, 0x10001})), kLoadStream);
    EXPECT_EQ(Command(id, 41, Words({kSerial, 0, 1, 0x40, 4, 0x01000000})), kOutOfMemory);
    // Width 4 and count 2 promise 8 bytes, but only one word of data follows.
    EXPECT_EQ(Command(id, 40, Words({kSerial, 0, 1, 0x40, 4, 2, 0x01020304})), kLoadStream);
    std::lock_guard guard(Driver().lock);
    EXPECT_TRUE(Driver().written.empty());
    // The session still works.
    std::vector<uint8_t> reply;
    EXPECT_EQ(Command(id, 23, Words({1, 0x40, 1}), &reply), 0);
}

TEST_F(DriverTest, CopiesFilesOnTheDiskAndNowhereElse)
{
    WriteRootFile("disk/c/source.txt", "camera settings");
    WriteRootFile("disk/c/kept.txt", "old");
    WriteRootFile("outside.txt", "secret");
    // Builds the request for command 36: for each path a four-byte length and then the characters
    // without a terminator. "/c/copy.txt" becomes 0b 00 00 00 and 11 characters.
    auto text = [](const char* a, const char* b) {
        std::vector<uint8_t> request;
        for (const char* t : {a, b}) {
            const auto length = Words({static_cast<uint32_t>(std::strlen(t))});
            request.insert(request.end(), length.begin(), length.end());
            request.insert(request.end(), t, t + std::strlen(t));
        }
        return request;
    };
    EXPECT_EQ(Command(id, 36, text("/c/source.txt", "/c/copy.txt")), 0);
    EXPECT_EQ(ReadRootFile("disk/c/copy.txt"), "camera settings");
    // The target exists beforehand, so its unchanged text shows that a missing source is noticed
    // before the target is emptied.
    EXPECT_EQ(Command(id, 36, text("/c/missing.txt", "/c/kept.txt")), kConfigureFailed);
    EXPECT_EQ(ReadRootFile("disk/c/kept.txt"), "old");
    // A path that climbs out of the disk is refused at either end, but with different codes: a
    // source fails like a missing file, a target gives `kOutOfMemory`.
    EXPECT_EQ(Command(id, 36, text("/../outside.txt", "/c/kept.txt")), kConfigureFailed);
    EXPECT_EQ(Command(id, 36, text("/c/source.txt", "/../outside.txt")), kOutOfMemory);
    EXPECT_EQ(ReadRootFile("outside.txt"), "secret");
    // Source and target differ only in case, and the copy is answered with success.
    EXPECT_EQ(Command(id, 36, text("/c/SOURCE.txt", "/c/source.txt")), 0);
}

TEST_F(DriverTest, TheGrabThreadKeepsFramesAndAStopEndsIt)
{
    Export("imgGrabSetup", &FakeGrabSetup);
    Export("imgGrabArea", &FakeGrabArea);
    Export("imgSessionStopAcquisition", &FakeStopAcquisition);
    // Starts the thread that grabs in the background; from here on command 12 fetches what the
    // thread has kept.
    ASSERT_EQ(Command(id, 11, Words({1})), 0);
    // A request before the thread's first frame may get the number alone; then each reply carries a frame.
    std::vector<uint8_t> reply;
    // More than four bytes means that something follows the frame number.
    ASSERT_TRUE(Eventually([&] { return Command(id, 12, {}, &reply) == 0 && reply.size() > 4; }));
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 4, reply.begin() + 8), Hex("00 00 09 00"));
    const uint32_t seen = Driver().frames;
    // No request is sent while this waits, so the count can only rise because the server's thread
    // grabs by itself.
    ASSERT_TRUE(Eventually([&] { return Driver().frames > seen + 5; }));

    EXPECT_EQ(Command(id, 16, {}), 0);
    EXPECT_TRUE(Driver().stopped);
    // Read after the stop has been answered. Equality after command 2 shows that the thread made
    // no further grab once the stop returned.
    const uint32_t afterStop = Driver().frames;
    EXPECT_EQ(Command(id, 2, {}), 0);
    EXPECT_EQ(Driver().frames, afterStop);
}

// Hands out a buffer of its own instead of filling the caller's. The buffer is static, so it stays
// valid after the return and nobody has to free it. Its 64 bytes match what `FakeBufferSize`
// reports.
int32_t FakeSnapArea(uint32_t, void** address, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    static std::vector<uint8_t> buffer(64, 0x5A);
    *address = buffer.data();
    return 0;
}

int32_t FakeBufferSize(uint32_t, uint32_t* size)
{
    *size = 64;
    return 0;
}

TEST_F(DriverTest, ASnapDuringTheGrabThreadLeavesTheThreadsMode)
{
    Export("imgGrabSetup", &FakeGrabSetup);
    Export("imgGrabArea", &FakeGrabArea);
    Export("imgSessionStopAcquisition", &FakeStopAcquisition);
    Export("imgSnapArea", &FakeSnapArea);
    Export("imgSessionGetBufferSize", &FakeBufferSize);
    ASSERT_EQ(Command(id, 11, Words({1})), 0);
    std::vector<uint8_t> reply{1};
    // Succeeds with an empty reply while the thread is running; the snap must not take the
    // acquisition over from it.
    ASSERT_EQ(Command(id, 10, Words({0}), &reply), 0);
    EXPECT_TRUE(reply.empty());
    // The thread still keeps its frames: the frame a grab request gets goes on changing.
    auto grabbedPixel = [&] {
        std::vector<uint8_t> grabbed;
        return Command(id, 12, {}, &grabbed) == 0 && grabbed.size() > 64 ? grabbed[64] : -1;
    };
    const int first = grabbedPixel();
    EXPECT_TRUE(Eventually([&] {
        const int pixel = grabbedPixel();
        return pixel >= 0 && pixel != first;
    }));
    EXPECT_EQ(Command(id, 16, {}), 0);
}

// Atomic because the test switches it while the server's grab thread is reading it.
std::atomic<bool> sCameraFails{false};

// Fails without calling `FakeGrabArea`, so the frame counter stands still from the moment the
// camera fails.
int32_t GrabAreaUntilTheCameraFails(uint32_t session, void** address, uint32_t next, uint32_t top, uint32_t left,
                                    uint32_t height, uint32_t width, uint32_t rowPixels)
{
    if (sCameraFails)
        return kErrTimeout;
    return FakeGrabArea(session, address, next, top, left, height, width, rowPixels);
}

TEST_F(DriverTest, AFailedGrabCycleIsTheAnswerUntilTheNextSetUp)
{
    Export("imgGrabSetup", &FakeGrabSetup);
    Export("imgGrabArea", &GrabAreaUntilTheCameraFails);
    Export("imgSessionStopAcquisition", &FakeStopAcquisition);
    ASSERT_EQ(Command(id, 11, Words({1})), 0);
    // Set after the set-up command has succeeded, so it is the running thread that meets the error
    // and not the command that starts it.
    sCameraFails = true;
    ASSERT_TRUE(Eventually([&] { return Command(id, 12, {}) == kErrTimeout; }));
    // The failing grab stopped the acquisition, and the thread has ended: the answer stays.
    EXPECT_TRUE(Driver().stopped);
    // The camera works again from here. That the error is still answered, and no frame is added,
    // shows that it is remembered and not produced by a new grab.
    sCameraFails = false;
    const uint32_t frames = Driver().frames;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Command(id, 12, {}), kErrTimeout);
    EXPECT_EQ(Driver().frames, frames);
    // A new set-up clears the remembered error and starts grabbing again.
    ASSERT_EQ(Command(id, 11, Words({1})), 0);
    std::vector<uint8_t> reply;
    EXPECT_TRUE(Eventually([&] { return Command(id, 12, {}, &reply) == 0 && reply.size() > 4; }));
    EXPECT_EQ(Command(id, 16, {}), 0);
}

// A second client keeps asking for frames while the first closes the session under it. No grab may
// reach the driver after the session's id is closed, and each id must be closed exactly once.
TEST_F(DriverTest, ClosingDuringGrabRequestsIsClean)
{
    Export("imgGrabSetup", &FakeGrabSetup);
    Export("imgGrabArea", &FakeGrabArea);
    Export("imgSessionStopAcquisition", &FakeStopAcquisition);
    ASSERT_EQ(Command(id, 11, Words({1})), 0);
    std::atomic<bool> done{false};
    std::thread grabber([&] {
        // The thread uses a binding of its own, so its requests and the test's close travel
        // independently.
        rpc::BindingHandle second = nullptr;
        RpcBindingFromStringBinding(("ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]").c_str(), &second);
        while (!done) {
            Stream in;
            Stream out;
            try {
                rpc::remote::ConfigCommand(second, id, 12, &in, &out);
            } catch (const rpc::CallFailed&) {
            }
            // Runs whether the call returned or threw; `out` starts empty, and freeing a null
            // pointer does nothing.
            std::free(out.data);
        }
        RpcBindingFree(&second);
    });
    // Makes sure that grabbing is well under way before the close.
    ASSERT_TRUE(Eventually([&] { return Driver().frames > 3; }));
    EXPECT_EQ(rpc::remote::ConfigClose(binding, id), 0);
    EXPECT_EQ(Command(id, 12, {}), kInvalidSession);
    done = true;
    // Joined before the results are read, so no request from the second client can still change
    // them.
    grabber.join();
    EXPECT_FALSE(Driver().grabbedWhenClosed);
    std::lock_guard guard(Driver().lock);
    EXPECT_EQ(Driver().closed, (std::vector<uint32_t>{kSessionId, kInterfaceId}));
}

/// A camera whose next frame never comes: a grab waits until the acquisition is stopped.
struct StalledCamera
{
    // Guards both flags. `changed` is signalled for either of them: `waiting` tells the test that
    // the grab has arrived, `stopped` tells the grab to return.
    std::mutex lock;
    std::condition_variable changed;
    bool waiting = false;
    bool stopped = false;
};

StalledCamera& Camera()
{
    static StalledCamera camera;
    return camera;
}

int32_t StalledGrabArea(uint32_t, void**, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    std::unique_lock guard(Camera().lock);
    Camera().waiting = true;
    Camera().changed.notify_all();
    // Waiting releases the lock, which lets `StopStalledCamera` take it. The condition is tested
    // first, so a stop that came earlier is not missed.
    Camera().changed.wait(guard, [] { return Camera().stopped; });
    return 0;
}

int32_t StopStalledCamera(uint32_t)
{
    std::lock_guard guard(Camera().lock);
    Camera().stopped = true;
    Camera().changed.notify_all();
    return 0;
}

int32_t TriggerClear(uint32_t)
{
    return 0;
}

// Command 12 is sent without a set-up before it, so the grab runs inside the request itself and
// that request stays unanswered until the stop.
TEST_F(DriverTest, AGrabWaitingForAFrameHoldsUpNoOtherCommand)
{
    Export("imgGrabArea", &StalledGrabArea);
    Export("imgSessionStopAcquisition", &StopStalledCamera);
    Export("imgSessionTriggerClear", &TriggerClear);
    {
        // The camera outlives a test; a `stopped` left over from an earlier run would let the grab
        // return at once.
        std::lock_guard guard(Camera().lock);
        Camera().waiting = false;
        Camera().stopped = false;
    }
    // 1 stands for no answer yet, -1 for a call that failed, and anything else is the server's
    // status.
    std::atomic<int32_t> grabbed{1};
    std::thread grabber([&] {
        rpc::BindingHandle second = nullptr;
        RpcBindingFromStringBinding(("ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]").c_str(), &second);
        Stream in;
        Stream out;
        try {
            grabbed = rpc::remote::ConfigCommand(second, id, 12, &in, &out);
        } catch (const rpc::CallFailed&) {
            grabbed = -1;
        }
        std::free(out.data);
        RpcBindingFree(&second);
    });
    {
        std::unique_lock guard(Camera().lock);
        // Without this wait the commands below might be answered before the grab had reached the
        // driver, and would prove nothing. The time limit turns a grab that never arrives into a
        // failure instead of a hang.
        ASSERT_TRUE(Camera().changed.wait_for(guard, std::chrono::seconds(10), [] { return Camera().waiting; }));
    }
    // While the grab waits: a trigger command of the same session, and another session, are answered.
    EXPECT_EQ(Command(id, 55, {}), 0);
    const int32_t other = Open("img1", 0, "second tool");
    ASSERT_GT(other, 0);
    std::vector<uint8_t> reply;
    EXPECT_EQ(Command(other, 18, {}, &reply), 0);
    // Still 1, so both commands were answered while the grab was held in the driver.
    EXPECT_EQ(grabbed.load(), 1);
    // The stop reaches the driver, which ends the wait.
    EXPECT_EQ(Command(id, 16, {}), 0);
    grabber.join();
    EXPECT_EQ(grabbed.load(), 0);
}

/// What the trigger and pulse exports were given, and the pulse id the driver makes.
struct TriggerCalls
{
    std::vector<uint32_t> pulseCreated;
    uint32_t pulseSlot = 0;
    std::vector<uint32_t> pulseStarted;
    std::vector<uint32_t> configured;
    double delay = 0;
    double seconds[2] = {};
    int32_t createStatus = 0;
};

TriggerCalls& Triggers()
{
    static TriggerCalls calls;
    return calls;
}

int32_t FakePulseCreate2(IMG_TIMEBASE timebase, uint32_t delay, uint32_t width, IMG_SIGNAL_TYPE triggerType,
                         uint32_t triggerNumber, uint32_t triggerPolarity, IMG_SIGNAL_TYPE outputType,
                         uint32_t outputNumber, uint32_t outputPolarity, uint32_t mode, uint32_t* pulseId)
{
    // The ten input fields are kept in the order of the parameters. The incoming value of
    // `*pulseId` is saved apart, before it is overwritten.
    Triggers().pulseCreated = {timebase,        delay,      width,        triggerType,    triggerNumber,
                               triggerPolarity, outputType, outputNumber, outputPolarity, mode};
    Triggers().pulseSlot = *pulseId;
    *pulseId = 0x77;
    // The id has been written even when the status is an error, so the test can see that the
    // server leaves it out of a failed reply.
    return Triggers().createStatus;
}

int32_t FakePulseStart(uint32_t pulseId, uint32_t sessionId)
{
    Triggers().pulseStarted = {pulseId, sessionId};
    return 0;
}

// Returns three different values, so outputs swapped on their way into the reply would show.
int32_t FakePulseRate(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks, IMG_TIMEBASE* timebase)
{
    Triggers().seconds[0] = delay;
    Triggers().seconds[1] = width;
    *delayTicks = 0x0A;
    *widthTicks = 0x0B;
    *timebase = 0x0C;
    return 0;
}

int32_t FakeTriggerConfigure3(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                              uint32_t timeout, uint32_t action, double delay, IMG_TIMEBASE timebase)
{
    Triggers().configured = {sessionId, type, number, polarity, timeout, action, timebase};
    Triggers().delay = delay;
    return 0;
}

/// Answers only the found flag, the line number and the delay; the other outputs keep what they were given.
int32_t FakeTriggerGet(uint32_t, uint32_t action, uint32_t* found, IMG_SIGNAL_TYPE*, uint32_t* number, uint32_t*,
                       uint32_t*, double* delay, IMG_TIMEBASE*)
{
    *found = action;
    *number = 3;
    *delay = 0.5;
    return 0;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST_F(DriverTest, TriggerAndPulseCommandsPassTheirFieldsInOrderAndAnswerOnlyOnSuccess)
{
    std::vector<uint8_t> reply{0xEE};
    // Without the driver's export nothing is answered.
    EXPECT_EQ(Command(id, 61, Words({1}), &reply), kConfigureFailed);
    EXPECT_TRUE(reply.empty());

    Export("imgPulseCreate2", &FakePulseCreate2);
    Export("imgPulseStart", &FakePulseStart);
    Export("imgPulseRate", &FakePulseRate);
    Export("imgSessionTriggerConfigure3", &FakeTriggerConfigure3);
    Export("imgSessionTriggerGet", &FakeTriggerGet);

    // Eleven words: the first ten are the fields from time base to mode, and the last, 7, is the
    // initial value of the pulse id slot.
    ASSERT_EQ(Command(id, 47, Words({2, 10, 20, 1, 2, 0, 3, 4, 1, 5, 7}), &reply), 0);
    EXPECT_EQ(reply, Words({0x77}));
    EXPECT_EQ(Triggers().pulseCreated, (std::vector<uint32_t>{2, 10, 20, 1, 2, 0, 3, 4, 1, 5}));
    EXPECT_EQ(Triggers().pulseSlot, 7u);
    Triggers().createStatus = static_cast<int32_t>(0xBFF600AE);
    EXPECT_EQ(Command(id, 47, Words({2, 10, 20, 1, 2, 0, 3, 4, 1, 5, 7}), &reply), static_cast<int32_t>(0xBFF600AE));
    EXPECT_TRUE(reply.empty());

    // The pulse id comes first and the session second.
    ASSERT_EQ(Command(id, 50, Words({3}), &reply), 0);
    EXPECT_EQ(Triggers().pulseStarted, (std::vector<uint32_t>{3, kSessionId}));
    EXPECT_TRUE(reply.empty());

    // 1.5 and 0.25 seconds, then the three slots.
    const auto seconds = Concat({Words({0x00000000, 0x3FF80000}), Words({0x00000000, 0x3FD00000}), Words({0, 0, 0})});
    ASSERT_EQ(Command(id, 49, seconds, &reply), 0);
    EXPECT_EQ(reply, Words({0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(Triggers().seconds[0], 1.5);
    EXPECT_EQ(Triggers().seconds[1], 0.25);

    // The delay sits between the action and the time base and takes two words, here 0.5. The
    // session id is not in the request; the server puts it in front.
    ASSERT_EQ(Command(id, 60, Concat({Words({1, 2, 3, 4, 5}), Words({0x00000000, 0x3FE00000}), Words({6})})), 0);
    EXPECT_EQ(Triggers().configured, (std::vector<uint32_t>{kSessionId, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Triggers().delay, 0.5);

    // What the driver leaves unwritten answers as the handler prepared it: no signal type, time base 5.
    ASSERT_EQ(Command(id, 61, Words({9}), &reply), 0);
    EXPECT_EQ(reply, Concat({Words({9, 0xFFFFFFFF, 3, 0, 0}), Words({0x00000000, 0x3FE00000}), Words({5})}));

    // A request that ends before its fields reaches no driver.
    Triggers().pulseStarted.clear();
    // Two bytes, half of the one word that the command needs. The list was cleared above, so it
    // would show a call made with a partial id.
    EXPECT_EQ(Command(id, 50, {0x03, 0x00}, &reply), kLoadStream);
    EXPECT_TRUE(Triggers().pulseStarted.empty());
}

// Unloads without waiting for the server to answer, so the module is freed while it may still be
// starting. No binding is needed, hence no fixture.
TEST(ServerModuleTest, LoadsAndUnloadsAtOnceManyTimes)
{
    SetRemotePort(FreePort());
    for (int i = 0; i < 200; ++i) {
        const MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/vexacfgs.out", 0);
        ASSERT_NE(module, 0u) << os::LoadError();
        ASSERT_EQ(VxFreeLibrary(module, 0), 0);
    }
}

TEST(ServerModuleTest, APortInUseLeavesAServerThatStillUnloads)
{
    const uint16_t port = FreePort();
    SetRemotePort(port);
    // Occupies the port before the module loads and holds it until the test ends, so the module
    // cannot listen there. The load still succeeds, and the unload must cope with a server that
    // never started listening.
    rpc::Server holder;
    ASSERT_EQ(holder.AddEndpoint("127.0.0.1", port), 0);
    const MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/vexacfgs.out", 0);
    ASSERT_NE(module, 0u);
    EXPECT_EQ(VxFreeLibrary(module, 0), 0);
}

} // namespace
} // namespace test

// The RPC stubs call this pair for the memory of replies. `Command` and the grabber threads
// release `out.data` with `std::free`, so the allocation has to come from `malloc`.
void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}
