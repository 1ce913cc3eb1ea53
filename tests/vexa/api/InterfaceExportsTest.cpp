// Opening and closing interfaces and sessions, and the frame's answers for ids it does not know.
#include "tests/vexa/api/ExportFixture.h"

#include "vexa/source/User/Board/PublicId.h"
#include "vexa/source/User/Interface/ExportFrame.h"

#include <string>

namespace apitest {
namespace {

constexpr uint32_t kSessionBit = 0x2;
constexpr uint32_t kUnitBits = 0xFC;

using InterfaceExports = ExportTest;

TEST_F(InterfaceExports, EachFormOfTheNameOpensTheBoard)
{
    for (const char* name : {"boardIndex:0", "BOARDINDEX:0::0", "serial:01A2B3C4", "Serial:1a2b3c4::0"}) {
        uint32_t id = 0;
        ASSERT_EQ(imgInterfaceOpen(name, &id), 0) << name;
        EXPECT_NE(id, 0u) << name;
        EXPECT_EQ(id & (kSessionBit | kUnitBits), 0u) << name << ": an interface id of unit 0";
        uint32_t serial = 0;
        EXPECT_EQ(imgGetAttribute(id, kAttrSerialNumber, &serial), 0);
        EXPECT_EQ(serial, kSerial) << name;
        EXPECT_EQ(imgClose(id, 1), 0) << name;
    }
    // An interface type makes a board of its own, with no device behind it.
    uint32_t id = 0;
    ASSERT_EQ(imgInterfaceOpen("interfaceType:9560", &id), 0);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(imgClose(id, 1), 0);
}

TEST_F(InterfaceExports, ANameThatNamesNoBoardOpensNothing)
{
    struct Case
    {
        std::string name;
        int32_t status; // 0: whichever error the board registry gives
    };
    const Case cases[] = {
        {"boardIndex:1", kErrInvalidInterfaceOrSession},        {"boardIndex:FFFFFFFF", kErrInvalidInterfaceOrSession},
        {"boardIndex:zero", kErrInvalidInterfaceOrSession},     {"serial:", kErrInvalidInterfaceOrSession},
        {"serial:01A2B3C4G", kErrInvalidInterfaceOrSession},    {"serial:0BADBEEF", 0},
        {std::string(300, 'x'), kErrInvalidInterfaceOrSession},
    };
    for (const Case& c : cases) {
        uint32_t id = 0xDEAD;
        const int32_t status = imgInterfaceOpen(c.name.c_str(), &id);
        EXPECT_LT(status, 0) << c.name;
        if (c.status != 0) {
            EXPECT_EQ(status, c.status) << c.name;
        }
        EXPECT_EQ(id, 0u) << c.name;
    }
    uint32_t count = 1;
    EXPECT_EQ(qvvexauGetNumOpenedInterfaces(&count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(InterfaceExports, NullArgumentsAreRefusedFirst)
{
    uint32_t id = 0xDEAD;
    EXPECT_EQ(imgInterfaceOpen(nullptr, &id), kErrInvalidArgument);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(imgInterfaceOpen("boardIndex:0", nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgSessionOpen(0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgInterfaceFromSession(0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauGetNumOpenedInterfaces(nullptr), kErrInvalidArgument);
}

TEST_F(InterfaceExports, SessionsNameTheUnitOfTheirInterface)
{
    OpenSession();
    EXPECT_EQ(sessionId & kSessionBit, kSessionBit);
    uint32_t back = 0;
    EXPECT_EQ(imgInterfaceFromSession(sessionId, &back), 0);
    EXPECT_EQ(back, interfaceId);
    uint32_t second = 0;
    EXPECT_EQ(imgSessionFromInterface(sessionId, &second), 0) << "a session id resolves as well";
    EXPECT_EQ(second & kSessionBit, kSessionBit);

    uint32_t unknown = 0xDEAD;
    EXPECT_EQ(imgSessionOpen(0x80000001, &unknown), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(unknown, 0u);
    unknown = 0xDEAD;
    EXPECT_EQ(imgInterfaceFromSession(0, &unknown), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(unknown, 0u);
}

TEST_F(InterfaceExports, ClosingASessionLeavesTheInterfaceClosingTheInterfaceEndsBoth)
{
    OpenSession();
    EXPECT_EQ(imgClose(sessionId, 0), 0);
    uint32_t state = 0;
    EXPECT_EQ(imgGetAttribute(interfaceId, kAttrRowPixels, &state), 0) << "the interface is still usable";
    uint32_t count = 0;
    EXPECT_EQ(qvvexauGetNumOpenedInterfaces(&count), 0);
    EXPECT_EQ(count, 1u);

    EXPECT_EQ(imgClose(interfaceId, 1), 0);
    EXPECT_EQ(imgClose(interfaceId, 1), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgGetAttribute(interfaceId, kAttrRowPixels, &state), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(qvvexauGetNumOpenedInterfaces(&count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(InterfaceExports, CloseAllClosesEveryBoard)
{
    OpenSession();
    EXPECT_EQ(qvvexauCloseAll(), 0);
    uint32_t value = 0;
    EXPECT_EQ(imgGetAttribute(interfaceId, kAttrRowPixels, &value), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(qvvexauCloseAll(), 0);
}

TEST_F(InterfaceExports, AHostInterfaceOpenedAgainUnderItsOldIdHasNoneOfTheOldList)
{
    // Ids of a new board repeat once its counter has wrapped; the watermark makes the reopened board take the
    // counter of the one just closed, so that the new interface has the closed one's id.
    for (const bool closeAll : {false, true}) {
        SCOPED_TRACE(closeAll ? "closed by qvvexauCloseAll" : "closed by imgClose");
        uint32_t closed = 0;
        ASSERT_EQ(imgInterfaceOpen_WB("boardIndex:0", &closed), 0);
        uint32_t oldList = 0;
        ASSERT_EQ(imgCreateBufList_WB(closed, 1, &oldList), 0);
        ASSERT_EQ(closeAll ? qvvexauCloseAll() : imgClose(closed, 1), 0);

        PublicId::SetWatermarkForTest(PublicId(closed).Counter() - 1);
        uint32_t again = 0;
        ASSERT_EQ(imgInterfaceOpen_WB("boardIndex:0", &again), 0);
        ASSERT_EQ(again, closed);
        uint32_t tracked = 0xDEAD;
        EXPECT_EQ(imgGetBufList_WB(again, &tracked), 0);
        EXPECT_EQ(tracked, 0u) << "the new interface has no list yet";
        uint32_t newList = 0;
        ASSERT_EQ(imgCreateBufList_WB(again, 1, &newList), 0);
        EXPECT_EQ(imgGetBufList_WB(again, &tracked), 0);
        EXPECT_EQ(tracked, newList);
        // The new list took no list's place: the old one is still the caller's to dispose of.
        EXPECT_EQ(imgDisposeBufList(oldList, 0), 0);
        EXPECT_EQ(imgClose_WB(again, 1), 0);
        EXPECT_EQ(imgDisposeBufList(newList, 0), kErrBufferListNotFound) << "the host's close disposed of its list";
    }
}

TEST_F(InterfaceExports, OnlyAPreinitializedUnitMayBeEdited)
{
    OpenSession();
    int runs = 0;
    auto edit = [&](vexa::ExportCall&, int32_t&) { ++runs; };
    EXPECT_EQ(vexa::WithEditableUnit(sessionId, edit), kErrCameraModelNotEditable) << "an open unit is initialized";
    EXPECT_EQ(vexa::WithEditableUnit(0, edit), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(runs, 0);
    {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId);
        ASSERT_TRUE(reference);
        int32_t status = 0;
        reference.GetAcqUnit()->ChangeExecutionState(ExecutionState::Preinitialized, status);
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(vexa::WithEditableUnit(sessionId, edit), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(InterfaceExports, AnUnknownIdRunsNothingAndSaysSo)
{
    uint32_t word = 0;
    uint8_t dest[16] = {};
    void* address = nullptr;
    EXPECT_EQ(imgSessionStopAcquisition(0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionAbort(0, &word), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionReleaseBuffer(0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionWaitBuffer(0, 0, 0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionCopyBuffer(0, 0, dest, 0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionGetLostFramesList(0, &word, 1), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(qvvexauValidate(0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionGetBufferSize(0, &word), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSetAttribute(0, kAttrRowPixels, 640), kErrInvalidInterfaceOrSession);
    // A null required pointer is refused before the id is looked at.
    EXPECT_EQ(imgSessionCopyArea(0, 0, 0, 0, 1, 1, nullptr, 1, 0), kErrInvalidArgument);
    EXPECT_EQ(imgSessionExamineBuffer(0, 0, nullptr, &address), kErrInvalidArgument);
    EXPECT_EQ(imgGetAttribute(0, kAttrRowPixels, nullptr), kErrInvalidArgument);
    // The older driver would name the signal by its old number; one it cannot name is refused as such.
    EXPECT_EQ(imgSessionWaitSignal2(0, kImgSignalQlnk, 2, kImgSignalHigh, 0), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionWaitSignal2(0, kImgSignalQlnk, 7, kImgSignalHigh, 0), kErrBadSignalType);
    // A copy of no buffer from an unknown session.
    EXPECT_EQ(imgSessionCopyBufferByNumber(0, 0xFFFFFFFF, dest, 0, nullptr, nullptr), kErrBufferOverwritten);
    EXPECT_EQ(imgSessionCopyBufferByNumber(0, 5, dest, 0, &word, nullptr), kErrInvalidInterfaceOrSession);
}

} // namespace
} // namespace apitest
