// The driver session's operations against a driver of the test's: enumeration, the attribute map, acquisition set-up,
// the refusals that keep a peer's input from reaching past what it sent, and diagnostics.
#include "tests/vexacfgs/server/ServerFixture.h"
#include "vexa/VexaAttributes.h"

#include <algorithm>
#include <filesystem>

namespace test {
namespace {

// Commands are sent by number to a running server whose driver entry points are plain functions
// registered with Export. Those functions give fixed answers, and record what they were given in
// State() or in logs of their own. DriverSessionTest resets State(), exports the basic entries and
// opens one session before each test; a test then exports what its command needs, sends the
// command, and checks status, reply bytes and records. The records live as long as the process, so
// whatever the fixture does not reset has to be cleared by the test that reads it.
constexpr uint32_t kDriverVersion = 0x0400C003;
constexpr int32_t kFailedBoardError = static_cast<int32_t>(0xBFF60001);
constexpr int32_t kNotReadable = static_cast<int32_t>(0xBFF60053);
constexpr int32_t kUnknownAttributeType = static_cast<int32_t>(0xBFFF8006);

// What a test sets for the driver functions and what they record for it. The offsets steer
// GrabArea and SnapArea; commands, skipCounts and messagesSeen are filled by SetBufferElement,
// SequenceSetup and SilentTest.
struct Driver
{
    uint32_t version = kDriverVersion;
    std::vector<uint32_t> commands;
    std::vector<uint32_t> skipCounts;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
    std::vector<std::string> messagesSeen;
};

Driver& State()
{
    // The exported functions receive no context argument, so they reach the shared record through
    // this one static object.
    static Driver driver;
    return driver;
}

int32_t DriverVersion(uint32_t* version)
{
    *version = State().version;
    return 0;
}
int32_t Deploy()
{
    return 0;
}
int32_t NoBoards(uint32_t*, uint32_t* count)
{
    *count = 0;
    return 0;
}
// With null arrays only the count is reported, so a caller can ask for the number before it
// provides room.
int32_t OneFailedBoard(uint32_t* count, uint32_t* serials, uint32_t* errors)
{
    if (serials && errors) {
        serials[0] = 0x1234;
        errors[0] = static_cast<uint32_t>(kFailedBoardError);
    }
    *count = 1;
    return 0;
}
int32_t ShowError(int32_t, char* text)
{
    std::strcpy(text, "Error strings are not available in RT");
    return 0;
}

// Describes an image 4 pixels wide and 3 high, at 8 bits and 1 byte per pixel. Texts are written
// straight into value; numbers go through word and are copied at the end.
int32_t GetAttribute(uint32_t, uint32_t attribute, void* value)
{
    uint32_t word = 0;
    switch (attribute) {
    // This attribute is in the key list but cannot be read, which lets the map test tell listing
    // from reading.
    case 0x3FF60011: return kNotReadable;
    case 0x3FF60012: std::strcpy(static_cast<char*>(value), "camera.vcf"); return 0;
    // The longest text the driver writes: 511 characters and the terminator.
    case 0x3FF60014: std::memset(value, 'L', 511), static_cast<char*>(value)[511] = '\0'; return 0;
    case kAttrCameraFileChannel0: std::strcpy(static_cast<char*>(value), "cam.top.vcf"); return 0;
    case kAttrRoiWidth: word = 4; break;
    case kAttrRoiHeight: word = 3; break;
    case kAttrBitDepth:
    case kAttrBitsPerComponent:
    case kAttrBytesPerPixel: word = attribute == kAttrBytesPerPixel ? 1 : 8; break;
    case kAttrImageOffsetX: word = State().offsetX; break;
    case kAttrImageOffsetY: word = State().offsetY; break;
    case kAttrBoardType: word = 0x8348; break;
    // Any other attribute reads as 7, so no read fails merely because the attribute is not named
    // here.
    default: word = 7;
    }
    // The target is untyped, so exactly four bytes are copied and nothing is assumed about its
    // alignment.
    std::memcpy(value, &word, sizeof word);
    return 0;
}

int32_t SetAttribute(uint32_t, uint32_t, uintptr_t)
{
    return 0;
}

// On input count is the room in keys, on output the full number, 5, even if fewer were copied.
// Type 99 is the one the server is expected not to know, and a readable text follows it on
// purpose.
int32_t AttributeKeys(uint32_t, VexaAttributeKey* keys, uint32_t* count)
{
    const VexaAttributeKey all[] = {
        {1, 0x3FF60010}, {1, 0x3FF60011}, {5, 0x3FF60012}, {99, 0x3FF60013}, {5, 0x3FF60014}};
    if (keys)
        std::copy(all, all + std::min<uint32_t>(*count, std::size(all)), keys);
    *count = std::size(all);
    return 0;
}

int32_t CreateBufList(uint32_t, uint32_t* id)
{
    *id = 9;
    return 0;
}
int32_t CreateBuffer(uint32_t, uint32_t, uint32_t size, void** address)
{
    *address = std::malloc(size);
    return 0;
}
int32_t DisposeBuffer(void* address)
{
    std::free(address);
    return 0;
}
int32_t SetBufferElement(uint32_t, uint32_t, uint32_t item, ...)
{
    // va_arg must name the type that was really passed, so the item decides how the argument is
    // read. Items other than the address and the command are left unread, which is allowed before
    // va_end.
    va_list arguments;
    va_start(arguments, item);
    // An address comes as a pointer, every other item as a 32-bit word.
    if (item == kBufItemAddress)
        va_arg(arguments, void*);
    else if (item == kBufItemCommand)
        State().commands.push_back(va_arg(arguments, uint32_t));
    va_end(arguments);
    return 0;
}
// Serves as both the lock and the unlock entry, which take the same single argument.
int32_t ListCall(uint32_t)
{
    return 0;
}
int32_t SessionConfigure(uint32_t, uint32_t)
{
    return 0;
}
int32_t DisposeBufList(uint32_t, uint32_t)
{
    return 0;
}
int32_t ChangeState(uint32_t, uint32_t)
{
    return 0;
}

int32_t SequenceSetup(uint32_t, uint32_t count, void**, const uint32_t* skipCounts, uint32_t, uint32_t)
{
    // The counts are copied, so the test can look at them after the command has returned.
    State().skipCounts.assign(skipCounts, skipCounts + count);
    return 0;
}

int32_t CopyArea(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, void*, uint32_t, uint32_t)
{
    // Succeeds without copying, so a failure of the copy command cannot come from here.
    return 0;
}

/// Copies a frame as the driver does: at the destination plus the image offsets.
int32_t GrabArea(uint32_t, void** address, uint32_t, uint32_t, uint32_t, uint32_t height, uint32_t width,
                 uint32_t rowPixels)
{
    // Starts offsetY rows and offsetX pixels beyond the address it is given. With offsets 2 and 1
    // and rows of 8 pixels that is 1 * 8 + 2 = 10 bytes further on.
    auto* pixels = static_cast<uint8_t*>(*address) + State().offsetY * rowPixels + State().offsetX;
    // Each pixel tells its own place: row 0 is 01 02 03 04 and row 2 is 21 22 23 24, so a shifted
    // row shows at once.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * rowPixels + x] = static_cast<uint8_t>(0x10 * y + x + 1);
    return 0;
}

// Leaves text in the message buffer, which matters to the entry that runs next.
int32_t PassingTest(uint32_t, char** message)
{
    std::strcpy(*message, "all good");
    return 1;
}
int32_t SilentTest(uint32_t, char** message)
{
    // Records what the buffer held on entry and writes nothing, so text left over from the test
    // before would be seen.
    State().messagesSeen.emplace_back(*message);
    return 4;
}
// The result that the diagnostics test expects to be reported as a critical failure, ending the
// run.
int32_t CriticalTest(uint32_t, char**)
{
    return 3;
}

// The tables are handed over as untyped pointers, so the order and types of these fields are the
// contract with the reader. An entry with a null name ends a table.
struct TestEntry
{
    const char* name;
    uint32_t reserved;
    int32_t (*test)(uint32_t, char**);
};

// The order matters: A writes a message just before the silent test looks at the buffer, and C
// stands after the critical failure to show that it is not reached.
TestEntry sFirstTable[] = {{"A", 0, &PassingTest},
                           {"Data FPGA present test", 0, &SilentTest},
                           {"Advanced Look-Up Table architecture test", 0, &PassingTest},
                           {"B", 0, &CriticalTest},
                           {"C", 0, &PassingTest},
                           {nullptr, 0, nullptr}};
// An empty table still needs its end entry.
TestEntry sSecondTable[] = {{nullptr, 0, nullptr}};

int32_t TestInitialize(void** first, void** second, uint32_t)
{
    *first = sFirstTable;
    *second = sSecondTable;
    return 0;
}

int32_t DiagnosticsPath(char* path)
{
    std::strcpy(path, "/c/diagnostics");
    return 0;
}

// Encodes a text as the commands expect it: a length word, then the characters without a
// terminator. "img3.vif" becomes the word 8 and 8 bytes.
std::vector<uint8_t> Text(std::string_view text)
{
    std::vector<uint8_t> bytes = Words({static_cast<uint32_t>(text.size())});
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Looks for the characters at any position, so a check does not depend on where in the reply a
// field lies.
bool Contains(const std::vector<uint8_t>& bytes, std::string_view text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Gives each test a session that is already open on img0. Exports made later under the same name
// take the place of those made in SetUp.
class DriverSessionTest : public ServerTest
{
protected:
    void SetUp() override
    {
        State() = Driver{}; // the driver lives as long as the process: each test meets it as it was made
        ServerTest::SetUp();
        // The entries have to be exported before command 1, which opens the unit through them.
        ExportOpening(exports);
        Export("qvvexauGetDriverVersion", &DriverVersion);
        Export("imgGetAttribute", &GetAttribute);
        Export("imgSetAttribute", &SetAttribute);
        Export("qvvexauChangeExecutionState", &ChangeState);
        id = Open("img0");
        ASSERT_GT(id, 0);
        // Command 1 opens the unit and leaves the session holding two driver ids, 1 and 2, which
        // command 2 closes again.
        ASSERT_EQ(Command(id, 1, {}), 0);
    }

    int32_t id = 0;
};

/// The server's setting that lists phantom boards, while this object lives: the registry stays in the root folder.
class PhantomBoardsShown
{
public:
    PhantomBoardsShown()
    {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), 0);
        const uint32_t one = 1;
        // The value is a 32-bit word, so the size passed is that of one and not of a text.
        RegSetValueExA(key, kValue, 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&one), sizeof one);
        RegCloseKey(key);
    }
    // Removes the value even when an assertion ends the test early; otherwise later tests would
    // list phantom boards too.
    ~PhantomBoardsShown()
    {
        HKEY key = 0;
        // Without the key there is no value to remove, and no handle to close.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, 0, &key) != 0)
            return;
        RegDeleteValueA(key, kValue);
        RegCloseKey(key);
    }

private:
    static constexpr const char* kKey = "SOFTWARE\\Corvane\\QV-VEXA Configuration\\2.5";
    static constexpr const char* kValue = "ShowAllPhantomBoards";
};

TEST_F(DriverSessionTest, EnumerationListsPhantomAndFailedBoardsOnce)
{
    Export("qvvexauDeployInterfaceFiles", &Deploy);
    Export("qvvexauGetSerialNumber", &NoBoards);
    Export("qvvexauGetFailedDeviceInfo", &OneFailedBoard);
    Export("imgShowError", &ShowError);
    const PhantomBoardsShown shown;

    // The second round must give the same count of 14, which shows that boards found in the first
    // are not added again.
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> reply;
        ASSERT_EQ(Command(id, 0, {}, &reply), 0);
        ASSERT_GE(reply.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 4), Words({14})) << round;
        EXPECT_TRUE(Contains(reply, "interfaceType:8312"));
        EXPECT_TRUE(Contains(reply, "Phantom QV 9560"));
        // Joins the code set by OneFailedBoard with the text written by ShowError.
        EXPECT_TRUE(Contains(reply, "Error 0xBFF60001 : Error strings are not available in RT"));
    }
}

TEST_F(DriverSessionTest, TheMapListsUnreadableAttributesAndReportsAnUnknownType)
{
    Export("qvvexauGetAttributeKeys", &AttributeKeys);
    // Type 99 makes the command report an error, yet the reads below succeed, including
    // 0x3FF60014, which stands after the unknown one. The map is therefore filled to its end.
    EXPECT_EQ(Command(id, 5, {}), kUnknownAttributeType);
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 3, Words({0x3FF60012}), &reply), 0);
    EXPECT_TRUE(Contains(reply, "camera.vcf"));
    // The driver's own status for the failed read is what the caller gets.
    EXPECT_EQ(Command(id, 3, Words({0x3FF60011}), &reply), kNotReadable);
    EXPECT_EQ(Command(id, 3, Words({0x3FF60013}), &reply), kUnknownAttributeType);
    ASSERT_EQ(Command(id, 3, Words({0x3FF60014}), &reply), 0);
    // All 511 characters must arrive, so the longest text is not cut.
    EXPECT_TRUE(Contains(reply, std::string(511, 'L')));
}

TEST_F(DriverSessionTest, AcquisitionListsEndAsAskedAndRefuseTooManyBuffers)
{
    Export("imgCreateBufList", &CreateBufList);
    Export("imgCreateBuffer", &CreateBuffer);
    Export("imgDisposeBuffer", &DisposeBuffer);
    Export("imgSetBufferElement", &SetBufferElement);
    Export("imgMemLock", &ListCall);
    Export("imgMemUnlock", &ListCall);
    Export("imgSessionConfigure", &SessionConfigure);
    Export("imgDisposeBufList", &DisposeBufList);
    Export("imgSessionStopAcquisition", &opening::Ok);
    ASSERT_EQ(Command(id, 13, Words({1, 3})), 0);
    // The first word of the request decides the command of the last element only: 2 here, while 0
    // below gives 1 for all three.
    EXPECT_EQ(State().commands, (std::vector<uint32_t>{1, 1, 2}));
    // The record grows with each set-up, so it is emptied before the next one.
    State().commands.clear();
    ASSERT_EQ(Command(id, 13, Words({0, 3})), 0);
    EXPECT_EQ(State().commands, (std::vector<uint32_t>{1, 1, 1}));
    // 70000 buffers are refused with a status, and the release after it still succeeds.
    EXPECT_EQ(Command(id, 13, Words({1, 70000})), kOutOfMemory);
    EXPECT_EQ(Command(id, 17, {}), 0);
}

/// The calls that let go of a list, in order.
std::vector<std::string>& Releases()
{
    // Not part of State(), so SetUp does not empty it; the test clears it before each stretch it
    // checks.
    static std::vector<std::string> calls;
    return calls;
}
int32_t LoggedStop(uint32_t)
{
    Releases().emplace_back("stop");
    return 0;
}
int32_t LoggedState(uint32_t, uint32_t state)
{
    // The state is written in decimal, so 0x100 appears as "state 256".
    Releases().push_back("state " + std::to_string(state));
    return 0;
}
int32_t LoggedUnlock(uint32_t)
{
    Releases().emplace_back("unlock");
    return 0;
}
int32_t LoggedDisposeBuffer(void* address)
{
    Releases().emplace_back("buffer");
    // Really frees the memory from CreateBuffer, so releasing a buffer twice would be a double
    // free as well as an extra log entry.
    std::free(address);
    return 0;
}
int32_t LoggedDisposeList(uint32_t, uint32_t)
{
    Releases().emplace_back("list");
    return 0;
}
int32_t LoggedClose(uint32_t id, uint32_t)
{
    // The id is logged because the order of the two closes is checked.
    Releases().push_back("close " + std::to_string(id));
    return 0;
}
int32_t RingOfTheDriver(uint32_t, uint32_t, void**, uint32_t, uint32_t)
{
    return 0;
}

// Each buffer is disposed of once, after the unit has stopped and come off the board, however many buffers a ring
// set-up named since; closing the session releases a list still configured.
TEST_F(DriverSessionTest, AConfiguredListGoesAfterTheUnitLetGoOfItAndAtTheLatestWithTheSession)
{
    Export("imgCreateBufList", &CreateBufList);
    Export("imgCreateBuffer", &CreateBuffer);
    Export("imgSetBufferElement", &SetBufferElement);
    Export("imgMemLock", &ListCall);
    Export("imgSessionConfigure", &SessionConfigure);
    Export("imgRingSetup", &RingOfTheDriver);
    Export("imgSessionStopAcquisition", &LoggedStop);
    // Replaces the ChangeState entry exported by SetUp, so the state change shows in the log.
    Export("qvvexauChangeExecutionState", &LoggedState);
    Export("imgMemUnlock", &LoggedUnlock);
    Export("imgDisposeBuffer", &LoggedDisposeBuffer);
    Export("imgDisposeBufList", &LoggedDisposeList);
    Export("imgClose", &LoggedClose);
    // One "buffer" for each of the three buffers that are configured, after the unit has stopped
    // and before the list itself goes.
    const std::vector<std::string> released = {"stop", "state 256", "unlock", "buffer", "buffer", "buffer", "list"};

    ASSERT_EQ(Command(id, 13, Words({1, 3})), 0);
    // The ring names 5 buffers while the list has 3. The release must go by the list's own number.
    ASSERT_EQ(Command(id, 43, Words({5, 0, 0})), 0);
    Releases().clear();
    ASSERT_EQ(Command(id, 17, {}), 0);
    EXPECT_EQ(Releases(), released);
    Releases().clear();
    // A second release succeeds and calls nothing, since the list is already gone.
    ASSERT_EQ(Command(id, 17, {}), 0);
    EXPECT_TRUE(Releases().empty());

    // This list is left configured on purpose, so that command 2 has to release it.
    ASSERT_EQ(Command(id, 13, Words({0, 3})), 0);
    Releases().clear();
    ASSERT_EQ(Command(id, 2, {}), 0);
    std::vector<std::string> closed = released;
    // The list goes first, then id 2, then id 1: the reverse of the order in which they were
    // opened.
    closed.emplace_back("close 2");
    closed.emplace_back("close 1");
    EXPECT_EQ(Releases(), closed);
}

TEST_F(DriverSessionTest, SequenceSkipCountsAreReadInEitherWidthAndNeverPastTheInput)
{
    Export("imgSequenceSetup", &SequenceSetup);
    // The request is a count, the skip counts and two closing words. With two 4-byte counts it has
    // 4 + 8 + 8 = 20 bytes, with two 1-byte counts 4 + 2 + 8 = 14.
    std::vector<uint8_t> words = Words({2});
    for (uint8_t byte : Hex("00 00 00 05 00 00 01 00"))
        words.push_back(byte);
    const auto tail = Words({0, 1});
    words.insert(words.end(), tail.begin(), tail.end());
    ASSERT_EQ(Command(id, 44, words), 0);
    // In the wide form the most significant byte comes first: 00 00 00 05 is 5 and 00 00 01 00 is
    // 0x100.
    EXPECT_EQ(State().skipCounts, (std::vector<uint32_t>{5, 0x100}));

    std::vector<uint8_t> bytes = Words({2});
    bytes.push_back(3);
    bytes.push_back(4);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    ASSERT_EQ(Command(id, 44, bytes), 0);
    uint32_t first = 0;
    // In the narrow form both bytes land in the first word and the second stays zero. On a
    // little-endian machine 03 04 00 00 reads as 0x0403, or 1027; copying the bytes keeps the
    // expectation in the host's own order.
    std::memcpy(&first, Hex("03 04 00 00").data(), 4);
    EXPECT_EQ(State().skipCounts, (std::vector<uint32_t>{first, 0}));

    // A thousand counts are announced but only two words follow, so the request is refused before
    // the driver is called with them.
    EXPECT_EQ(Command(id, 44, Words({1000, 0, 1})), kLoadStream);
}

TEST_F(DriverSessionTest, CopyingWithoutABufferCountFailsInsteadOfDividingByZero)
{
    State().version = 0x03000000;
    Export("imgSessionCopyArea", &CopyArea);
    // No list was configured in this session, so there is no buffer count to divide by.
    EXPECT_EQ(Command(id, 15, Words({9})), kConfigureFailed);
    // The server still answers, so the failed command did not take the process down.
    EXPECT_EQ(rpc::remote::ConfigPing(binding, id), 0);
}

TEST_F(DriverSessionTest, AGrabWithImageOffsetsStaysInsideTheImage)
{
    // Offsets other than zero make GrabArea write beyond the address it gets, so the server has to
    // allow for them.
    State().offsetX = 2;
    State().offsetY = 1;
    Export("imgGrabArea", &GrabArea);
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 12, {}, &reply), 0);
    // The number, the record's 15 words, then three rows at the image's row length of 8.
    ASSERT_EQ(reply.size(), 4u + 60u + 24u);
    // The pixels begin after 4 + 60 = 64 bytes, and the first one must be 01 although the driver
    // shifted the image.
    const std::vector<uint8_t> firstRow(reply.begin() + 64, reply.begin() + 68);
    EXPECT_EQ(firstRow, Hex("01 02 03 04"));
    // The third row starts 2 * 8 = 16 bytes after the first.
    const std::vector<uint8_t> lastRow(reply.begin() + 64 + 16, reply.begin() + 68 + 16);
    EXPECT_EQ(lastRow, Hex("21 22 23 24"));
}

/// The driver's snap buffer: far larger than the image, as when a peer has set the row pixels, with the image at the
/// offsets the driver places it at.
constexpr uint32_t kSnapBufferSize = 1 << 20;
int32_t SnapArea(uint32_t, void** address, uint32_t, uint32_t, uint32_t height, uint32_t width, uint32_t rowPixels)
{
    // Static, because the caller reads the pixels after this function has returned. The 0xEE
    // filling makes any byte taken from outside the image easy to recognise.
    static std::vector<uint8_t> buffer(kSnapBufferSize, 0xEE);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            buffer[(State().offsetY + y) * rowPixels + State().offsetX + x] = static_cast<uint8_t>(0x10 * y + x + 1);
    *address = buffer.data();
    return 0;
}
int32_t SnapBufferSize(uint32_t, uint32_t* size)
{
    *size = kSnapBufferSize;
    return 0;
}

TEST_F(DriverSessionTest, ASnapCopiesTheImagesOwnRowsFromALargerBuffer)
{
    State().offsetX = 2;
    State().offsetY = 1;
    Export("imgSnapArea", &SnapArea);
    Export("imgSessionGetBufferSize", &SnapBufferSize);
    std::vector<uint8_t> reply;
    // The reply holds 84 bytes although the driver's buffer has 1048576: its size follows the
    // image and not the buffer.
    ASSERT_EQ(Command(id, 10, Words({1}), &reply), 0);
    // The record's 15 words, then three rows at the image's row length of 8.
    ASSERT_EQ(reply.size(), 60u + 24u);
    // No number precedes the record here, so the pixels begin at byte 60 and the third row at 76.
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 60, reply.begin() + 64), Hex("01 02 03 04"));
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 76, reply.begin() + 80), Hex("21 22 23 24"));
}

// On input size is the room in text, on output the full length, 12. A null text asks for the
// length alone, and no terminator is written.
int32_t SerialError(uint32_t session, char* text, uint32_t* size)
{
    // Zero stands for a session whose unit has not been opened.
    if (session == 0)
        return kErrSessionNotFound;
    constexpr std::string_view kText = "parity error";
    if (text)
        std::memcpy(text, kText.data(), std::min<size_t>(*size, kText.size()));
    *size = kText.size();
    return 0;
}

TEST_F(DriverSessionTest, TheSerialErrorTextIsTheDriversOrNothingWithItsStatus)
{
    // Starts with a byte in it, so the empty reply below shows that it was replaced.
    std::vector<uint8_t> reply{1};
    // The entry is not exported yet, so the command fails on its own without a driver status to
    // pass on.
    EXPECT_EQ(Command(id, 39, {}, &reply), kConfigureFailed);
    EXPECT_TRUE(reply.empty());
    Export("qvvexauShowSerialError", &SerialError);
    ASSERT_EQ(Command(id, 39, {}, &reply), 0);
    EXPECT_EQ(reply, Text("parity error"));
    // Before the unit is open the driver refuses, and nothing is sent.
    const int32_t unopened = Open("img1");
    // This second session never gets command 1, so the driver sees session 0 and refuses.
    ASSERT_GT(unopened, 0);
    EXPECT_EQ(Command(unopened, 39, {}, &reply), kErrSessionNotFound);
    EXPECT_TRUE(reply.empty());
}

int32_t SessionCloseFails(uint32_t id, uint32_t)
{
    // Only the close of id 2 fails, while id 1 closes normally, so the first error has to outlast
    // a later success.
    return id == 2 ? kErrInvalidInterfaceOrSession : 0;
}

TEST_F(DriverSessionTest, ACloseThatFailsHalfwaySaysSoAndStillClosesBoth)
{
    Export("imgClose", &SessionCloseFails);
    EXPECT_EQ(Command(id, 2, {}), kErrInvalidInterfaceOrSession);
    // Both ids are gone: the unit opens again.
    EXPECT_EQ(Command(id, 1, {}), 0);
}

TEST_F(DriverSessionTest, InterfaceFileNamesThatCouldNameAnotherFolderAreRefused)
{
    // Covers both kinds of separator as well as the two names that stand for folders themselves.
    for (const char* name : {"../img0.vif", "a/b.vif", "a\\b.vif", "..", "."}) {
        EXPECT_EQ(Command(id, 28, Text(name)), kConfigureFailed) << name;
        // Command 29 reads a word after the name, so the word is added to make the request
        // complete and leave the name as the only reason to refuse.
        auto request = Text(name);
        const auto reinitialise = Words({0});
        request.insert(request.end(), reinitialise.begin(), reinitialise.end());
        EXPECT_EQ(Command(id, 29, request), kConfigureFailed) << name;
        EXPECT_EQ(Command(id, 38, Text(name)), kConfigureFailed) << name;
    }
    // This name contains no separator; 251 characters are too many by themselves.
    EXPECT_EQ(Command(id, 28, Text(std::string(251, 'a'))), kConfigureFailed);
}

TEST_F(DriverSessionTest, DiagnosticsSkipByBoardTypeStopAtACriticalFailureAndClearMessages)
{
    Export("qvvexauGetDiagnosticsPathA", &DiagnosticsPath);
    Export("_TestInitialize@12", &TestInitialize);
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 34, {}, &reply), 0);
    EXPECT_EQ(reply, Words({1, 0}));
    // Expected order of events: A passes, the silent test is called, and B ends the run before C.
    ASSERT_EQ(Command(id, 35, Words({0}), &reply), 0);
    EXPECT_TRUE(Contains(reply, "A: Passed"));
    EXPECT_TRUE(Contains(reply, "Data FPGA present test: Skipped"));
    // This entry is left out of the report altogether, unlike the one before it, which is listed
    // as skipped.
    EXPECT_FALSE(Contains(reply, "Advanced Look-Up Table"));
    EXPECT_TRUE(Contains(reply, "B: Failed Critical"));
    EXPECT_FALSE(Contains(reply, "C: Passed"));
    // Exactly one entry shows that the silent test ran once, and its being empty shows that the
    // "all good" written by A had been cleared.
    EXPECT_EQ(State().messagesSeen, (std::vector<std::string>{""}));
}

} // namespace
} // namespace test

namespace test {
namespace {

int32_t Running(uint32_t, uint32_t* state)
{
    *state = 0x100;
    return 0;
}

int32_t LightFolder(char* path)
{
    // The tests put files for this folder under disk/c/vexa in the root folder.
    std::strcpy(path, "/c/vexa");
    return 0;
}

TEST_F(DriverSessionTest, LightHeadsDescribedTwiceAreListedOnceAtTheirNewestVersion)
{
    Export("qvvexauGetExecutionState", &Running);
    Export("qvvexauGetInterfaceFilePathA", &LightFolder);
    // Both light files share this head and differ only in the version added at the end, so they
    // count as one head described twice.
    const char* entry = "[M::H::1::2]\nAlgorithm=0\nMaximumCurrentContinuous=1.5\nMaximumDutyCycleStrobed=0.25\n"
                        "LightingCurvePoints=(3,30)(1,10)\n";
    WriteRootFile("disk/c/vexa/a.vlf", std::string(entry) + "Version=1.0\n");
    WriteRootFile("disk/c/vexa/b.vlf", std::string(entry) + "Version=2.0\n");
    // Version 3.0 would win over 2.0 if the file were read; its name does not end in .vlf.
    WriteRootFile("disk/c/vexa/c.vlf.bak", std::string(entry) + "Version=3.0\n");
    // The count of 1 below shows that this file adds no head to the list either.
    WriteRootFile("disk/c/vexa/d.vlf", "[KeyStoreEntry]\nSignerName=S\n[A::B::C]\nVersion=4.0\n");
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 64, {}, &reply), 0);
    ASSERT_GE(reply.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 4), Words({1}));
    // The version 2.0, least significant byte first.
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 4, reply.begin() + 12), Hex("00 00 00 00 00 00 00 40"));
    EXPECT_TRUE(Contains(reply, "M"));
}

// A map of one entry, the camera file name, which is all that the deployment needs to find.
int32_t CameraFileKey(uint32_t, VexaAttributeKey* keys, uint32_t* count)
{
    if (keys)
        keys[0] = {5, kAttrCameraFileChannel0};
    *count = 1;
    return 0;
}

TEST_F(DriverSessionTest, ALightHeadIsDeployedAsTheLightingFileOfTheCameraFile)
{
    Export("qvvexauGetExecutionState", &Running);
    Export("qvvexauGetInterfaceFilePathA", &LightFolder);
    Export("qvvexauGetAttributeKeys", &CameraFileKey);
    WriteRootFile("disk/c/vexa/a.vlf", "[M::H::1::2]\nVersion=1.0\nAlgorithm=0\nLightingCurvePoints=(1,10)\n");
    std::vector<uint8_t> listed;
    ASSERT_EQ(Command(id, 64, {}, &listed), 0);
    // Fills the attribute map first, because the name of the lighting file comes from the camera
    // file attribute.
    ASSERT_EQ(Command(id, 5, {}), 0);
    // Drops the 4-byte count and sends the listed entry back unchanged, so the format that is
    // listed must also be the one accepted.
    std::vector<uint8_t> entry(listed.begin() + 4, listed.end());
    entry.push_back(0); // deploy without loading the limits
    ASSERT_EQ(Command(id, 65, entry), 0);
    // The camera file is "cam.top.vcf", so the name is cut at its first dot and not at its last.
    const std::string written = ReadRootFile("disk/c/vexa/cam.vlf");
    EXPECT_NE(written.find("[M::H::1::2]"), std::string::npos) << written;
    // The point (1,10) is written back with three decimals.
    EXPECT_NE(written.find("(1.000,10.000)"), std::string::npos) << written;
}

TEST_F(DriverSessionTest, RequestsCutShortAreRefusedAndTheSessionGoesOn)
{
    // Commands that need input: both an empty request and one of 3 bytes, too short for a single
    // word, must fail.
    const std::vector<int32_t> readers = {3,  4,  6,  8,  9,  10, 11, 13, 15, 19, 22, 23, 24, 27,
                                          28, 29, 31, 35, 36, 37, 38, 40, 41, 42, 43, 44, 47, 48,
                                          49, 50, 51, 52, 53, 54, 56, 57, 60, 61, 62, 65, 66};
    // These also read a text. They get a length of 16 with only one character, 'A', behind it;
    // command 31 has one more word ahead of the text.
    const std::vector<int32_t> textReaders = {8, 9, 28, 29, 31, 36, 38, 62};
    for (const int32_t code : readers) {
        std::vector<std::vector<uint8_t>> inputs = {{}, Hex("01 02 03")};
        // A text that announces more characters than follow.
        if (std::find(textReaders.begin(), textReaders.end(), code) != textReaders.end())
            inputs.push_back(code == 31 ? Hex("01 00 00 00 10 00 00 00 41") : Hex("10 00 00 00 41"));
        for (const auto& input : inputs) {
            int32_t status = 0;
            // A refusal may arrive as a status or as a fault that the client throws; both count,
            // so a fault is turned into a status other than zero.
            try {
                status = Command(id, code, input);
            } catch (const rpc::CallFailed&) {
                status = -1; // a fault reply
            }
            EXPECT_NE(status, 0) << "command " << code << " with " << input.size() << " bytes";
            // Asked after each bad request on the same session, so the command that broke it would
            // be named.
            EXPECT_EQ(rpc::remote::ConfigPing(binding, id), 0) << code;
        }
    }
}

} // namespace
} // namespace test

namespace test {
namespace {

/// A unit that a second open finds in use until the first is closed, as the driver's.
struct Unit
{
    bool open = false;
    // Ids in the order they were closed, both the unit's and the session's.
    std::vector<uint32_t> closed;
};

Unit& TheUnit()
{
    // Shared by the open and close functions, and reset by the test itself.
    static Unit unit;
    return unit;
}

int32_t OpenUnlessInUse(const char*, uint32_t* id)
{
    // A second open fails while the first holds the unit, so listing cannot simply open the board
    // again.
    if (TheUnit().open)
        return kErrDeviceInUse;
    TheUnit().open = true;
    *id = 1;
    return 0;
}
int32_t CloseUnit(uint32_t id, uint32_t)
{
    TheUnit().closed.push_back(id);
    // Only closing id 1 frees the unit; closing the session, id 2, is just recorded.
    if (id == 1)
        TheUnit().open = false;
    return 0;
}
int32_t OneBoard(uint32_t* serials, uint32_t* count)
{
    if (serials)
        serials[0] = 0xAB;
    *count = 1;
    return 0;
}
int32_t NoFailedBoards(uint32_t* count, uint32_t*, uint32_t*)
{
    *count = 0;
    return 0;
}
int32_t ActiveFile(uint32_t, char* name)
{
    std::strcpy(name, "img0.vif");
    return 0;
}
int32_t SetActiveFile(uint32_t, const char*)
{
    return 0;
}
int32_t BoardName(uint32_t, char* name)
{
    std::strcpy(name, "QV 9560");
    return 0;
}

// Listing the boards looks at the unit this session holds open without touching the session's own ids.
TEST_F(ServerTest, ListingTheUnitAnInitialisedSessionHoldsLeavesTheSessionOpen)
{
    // This test builds on ServerTest, so it does its own reset and opening, and its open and close
    // functions are in place before command 1.
    State() = Driver{};
    TheUnit() = Unit{};
    ExportOpening(exports);
    // Exported after ExportOpening so that it takes over from the entry set there.
    Export("imgInterfaceOpen", &OpenUnlessInUse);
    Export("imgClose", &CloseUnit);
    Export("qvvexauDeployInterfaceFiles", &Deploy);
    Export("qvvexauGetSerialNumber", &OneBoard);
    Export("qvvexauGetFailedDeviceInfo", &NoFailedBoards);
    Export("qvvexauGetActiveInterfaceFile", &ActiveFile);
    Export("qvvexauSetActiveInterfaceFile", &SetActiveFile);
    Export("qvvexauGetDriverVersion", &DriverVersion);
    Export("qvvexauGetBoardName", &BoardName);
    const int32_t id = Open("img0");
    ASSERT_GT(id, 0);
    ASSERT_EQ(Command(id, 1, {}), 0);
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 0, {}, &reply), 0);
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 4), Words({1}));
    EXPECT_TRUE(Contains(reply, "img0"));
    // Listing closed nothing, so the ids of the session are untouched.
    EXPECT_TRUE(TheUnit().closed.empty());
    // The session still holds both ids, and closing closes them.
    EXPECT_EQ(Command(id, 1, {}), kErrDeviceInUse);
    EXPECT_EQ(Command(id, 2, {}), 0);
    EXPECT_EQ(TheUnit().closed, (std::vector<uint32_t>{2, 1}));
}

} // namespace
} // namespace test

namespace test {
namespace {

constexpr int32_t kStoreFailed = static_cast<int32_t>(0xBFF60060);

int32_t FileOfAnotherBoard(const char*, uint32_t* serial)
{
    *serial = 0x99;
    return 0;
}
int32_t AnotherActiveFile(uint32_t, char* name)
{
    std::strcpy(name, "img7.vif");
    return 0;
}
int32_t InterfaceFolder(char* path)
{
    std::strcpy(path, "/c/vexa");
    return 0;
}
bool sStoreWorks = false;
int32_t StoreSettings(uint32_t, const char* name)
{
    // Fails until the test allows it, which gives one run with the store refused and one with it
    // accepted.
    if (!sStoreWorks)
        return kStoreFailed;
    // Writes the file under the requested name, as a successful store would leave it.
    WriteRootFile(std::string("disk/c/vexa/") + name, "[this board]\n");
    return 0;
}

TEST_F(DriverSessionTest, AnotherBoardsInterfaceFileGoesOnlyWhenThisBoardsSettingsAreStored)
{
    Export("qvvexauGetSerialNumberFromInterfaceFile", &FileOfAnotherBoard);
    Export("qvvexauGetActiveInterfaceFile", &AnotherActiveFile);
    Export("qvvexauGetInterfaceFilePathA", &InterfaceFolder);
    Export("qvvexauStoreInterfaceConfig", &StoreSettings);
    WriteRootFile("disk/c/vexa/img3.vif", "[other board]\n");
    std::vector<uint8_t> request = Text("img3.vif");
    const auto reinitialise = Words({0});
    request.insert(request.end(), reinitialise.begin(), reinitialise.end());

    // The failed store's status comes back and the other board's file must still have its old
    // content.
    EXPECT_EQ(Command(id, 29, request), kStoreFailed);
    EXPECT_EQ(ReadRootFile("disk/c/vexa/img3.vif"), "[other board]\n");
    sStoreWorks = true;
    EXPECT_EQ(Command(id, 29, request), 0);
    EXPECT_EQ(ReadRootFile("disk/c/vexa/img3.vif"), "[this board]\n");
    // After a success no copy of the replaced file stays behind.
    EXPECT_FALSE(std::filesystem::exists(RootPath("disk/c/vexa/img3.vif.replaced")));
}

} // namespace
} // namespace test

namespace test {
namespace {

/// A camera attribute whose name and units are longer than the record's fields.
const std::string kLongName(300, 'N');
const std::string kLongUnits(300, 'U');

int32_t OneRoot(uint32_t, uint32_t* count)
{
    *count = 1;
    return 0;
}
int32_t RootIds(uint32_t, uint32_t* ids)
{
    ids[0] = 5;
    return 0;
}
// A null name asks for the length, 300. With a buffer, at most the given size is copied, without a
// terminator.
int32_t LongInfo(uint32_t, uint32_t, uint32_t* size, char* name, uint32_t* kind)
{
    if (name)
        std::memcpy(name, kLongName.data(), std::min<size_t>(*size, kLongName.size()));
    *size = static_cast<uint32_t>(kLongName.size());
    *kind = 0; // numeric
    return 0;
}
int32_t NumericByFullName(uint32_t, const char* name, double* value)
{
    *value = 2.5;
    // Succeeds only for the full 300 characters, so calling with the shortened name would make the
    // attribute fail.
    return name == kLongName ? 0 : static_cast<int32_t>(0xBFF60001);
}
int32_t UnitsSize(uint32_t, uint32_t, uint32_t* length)
{
    *length = static_cast<uint32_t>(kLongUnits.size());
    return 0;
}
int32_t Units(uint32_t, uint32_t, char* buffer)
{
    std::memcpy(buffer, kLongUnits.c_str(), kLongUnits.size() + 1);
    return 0;
}
// One function answers for minimum, maximum and precision, which share a signature.
int32_t RawWord(uint32_t, uint32_t, uint32_t* value)
{
    *value = 1;
    return 0;
}
int32_t Formatted(uint32_t, uint32_t, int32_t raw, double* display)
{
    *display = raw;
    return 0;
}
int32_t Increment(uint32_t, uint32_t, uint32_t*, double* display)
{
    *display = 0.5;
    return 0;
}

// The driver is asked for each text at its own length and called with the whole name; the record keeps 255
// characters of each.
TEST_F(DriverSessionTest, CameraAttributeTextsLongerThanTheRecordAreReadWholeAndCut)
{
    Export("qvvexauCameraAttributeGetNumRoots", &OneRoot);
    Export("qvvexauCameraAttributeGetRootIds", &RootIds);
    Export("qvvexauCameraAttributeGetInfo", &LongInfo);
    Export("imgGetCameraAttributeNumeric", &NumericByFullName);
    Export("qvvexauCameraAttributeNumericGetUnitsSize", &UnitsSize);
    Export("qvvexauCameraAttributeNumericGetUnits", &Units);
    Export("qvvexauCameraAttributeNumericGetMin", &RawWord);
    Export("qvvexauCameraAttributeNumericGetMax", &RawWord);
    Export("qvvexauCameraAttributeNumericGetPrecision", &RawWord);
    Export("qvvexauCameraAttributeNumericGetFormattedValue", &Formatted);
    Export("qvvexauCameraAttributeNumericGetIncrementEx", &Increment);
    std::vector<uint8_t> reply;
    ASSERT_EQ(Command(id, 30, {}, &reply), 0);
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 4), Words({1}));
    // Finding 255 in a row but not 256 pins the cut to exactly 255 characters.
    EXPECT_TRUE(Contains(reply, std::string(255, 'N')));
    EXPECT_FALSE(Contains(reply, std::string(256, 'N')));
    EXPECT_TRUE(Contains(reply, std::string(255, 'U')));
    EXPECT_FALSE(Contains(reply, std::string(256, 'U')));
}

} // namespace
} // namespace test
