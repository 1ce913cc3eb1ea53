/*
 * Calls the library's exported C functions against one simulated board and checks both the return
 * code and what each output holds afterwards. Outputs are often given a marker value first, so
 * that a written result can be told from an untouched one. The cases cover queries by serial
 * number, calls that concern the whole driver, and paths together with the interface file name
 * kept in the registry for each serial number.
 */
#include "tests/vexa/board/BoardFixture.h"
#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using boardtest::kSerial;

class BoardQueries : public boardtest::BoardTest
{};

constexpr uint32_t kUnknownSerial = 0x0BADF00D;

TEST_F(BoardQueries, BoardsBySerialNumber)
{
    uint32_t value = 7;
    EXPECT_EQ(imgGetNumBoards(&value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(imgGetSerialNumber(0, &value), 0);
    EXPECT_EQ(value, kSerial);
    // Indexes start at 0, so with one board index 1 is already past the end.
    EXPECT_EQ(imgGetSerialNumber(1, &value), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgGetBoardPCIID(kSerial, &value), 0);
    EXPECT_EQ(value, 0x71EC5156u);
    value = 7;
    EXPECT_EQ(imgGetBoardPCIID(kUnknownSerial, &value), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(qvvexauGetNumAcqUnits(kSerial, &value), 0);
    EXPECT_EQ(value, 1u);
    // The code for an unknown serial number depends on the call: the PCI ID query above reports an
    // invalid interface, this one a missing device, and the board name below an unavailable
    // resource.
    EXPECT_EQ(qvvexauGetNumAcqUnits(kUnknownSerial, &value), kErrDeviceGone);
    EXPECT_EQ(value, 1u);
    char name[52] = {};
    EXPECT_EQ(qvvexauGetBoardName(kSerial, name), 0);
    EXPECT_NE(std::string(name), "");
    EXPECT_EQ(qvvexauGetBoardName(kUnknownSerial, name), kErrResourceUnavailable);
    // Unsupported calls answer so before looking at their arguments: neither the null pointer here
    // nor the unknown serial number in the next call changes the code.
    EXPECT_EQ(imgGetBoardData(kSerial, nullptr), kErrNotSupported);
    EXPECT_EQ(qvvexauGetBoardSpecificInfo(kUnknownSerial, &value), kErrNotSupported);
    uint8_t interrupts = 9;
    EXPECT_EQ(qvvexauGetCachedMasterInterrupts(kSerial, &interrupts), 0);
    EXPECT_EQ(interrupts, 0);
    EXPECT_EQ(qvvexauSetKorrinMemorySize(kUnknownSerial, 1, &value), kErrDeviceGone);
    EXPECT_EQ(qvvexauDo8316SerializerMicroDiagnostics(kSerial), 0);
    EXPECT_EQ(imgGetNumBoards(nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgGetBoardRevision(kSerial, nullptr), kErrInvalidArgument);
}

TEST_F(BoardQueries, DriverWide)
{
    uint32_t value = 0;
    EXPECT_EQ(qvvexauGetDriverVersion(&value), 0);
    EXPECT_EQ(value, 0x0400C003u);
    uint32_t serials[1] = {};
    uint32_t words[1] = {};
    value = 5;
    EXPECT_EQ(qvvexauGetFailedDeviceInfo(&value, nullptr, words), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(qvvexauGetFailedDeviceInfo(&value, serials, words), 0);
    EXPECT_EQ(qvvexauDumpQTM(0x1234), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(qvvexauProgramThirdGenFPGA(), 0);
    EXPECT_EQ(qvvexauIsFPGAClassNumberSupported(0x1234, 0, &value), kErrNotSupported);
    value = 9;
    // An id that names no interface is not an error here; the call succeeds and answers 0.
    EXPECT_EQ(imgIsNewStyleInterface(0x1234, &value), 0);
    EXPECT_EQ(value, 0u);
    uint32_t id = 0;
    ASSERT_EQ(imgInterfaceOpen("boardIndex:0", &id), 0);
    EXPECT_EQ(imgIsNewStyleInterface(id, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(qvvexauDisable32bitPhysMemLimitEnforcement(id), 0);
    EXPECT_EQ(imgSessionPGStop(id, 0), kErrNotSupported);
    EXPECT_EQ(imgClose(id, 1), 0);
}

TEST_F(BoardQueries, PathsAndActiveFiles)
{
    char path[256] = "x";
    EXPECT_EQ(qvvexauGetInterfaceFilePathA(path), 0);
    EXPECT_STREQ(path, "/c/qv-vexa/data");
    EXPECT_EQ(qvvexauGetDiagnosticsPathA(path), 0);
    EXPECT_STREQ(path, "/c/qv-vexa/bin");
    char16_t wide[256] = {};
    EXPECT_EQ(qvvexauGetDiagnosticsPathW(wide), 0);
    EXPECT_EQ(std::u16string(wide), u"/c/qv-vexa/bin");

    EXPECT_EQ(qvvexauSetActiveInterfaceFile(0x12AB, "cam.vif"), 0);
    int32_t status = 0;
    // The value is named after the serial number as eight upper-case hex digits, so 0x12AB becomes
    // 000012AB.
    Kernel::ReadRegistryStringExW(u"Interfaces", u"000012AB", wide, 256, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::u16string(wide), u"cam.vif");

    // A remote caller's name that would not end inside the registry text is refused, never cut.
    EXPECT_EQ(qvvexauSetActiveInterfaceFile(0x12AB, std::string(256, 'n').c_str()), kErrInvalidArgument);
    EXPECT_EQ(qvvexauSetActiveInterfaceFile(0x12AB, nullptr), kErrInvalidArgument);
    // The longest name accepted: 255 characters and the terminator fill 256 exactly, while 256
    // characters leave no room for it.
    EXPECT_EQ(qvvexauSetActiveInterfaceFile(0x12AB, std::string(255, 'n').c_str()), 0);
    char name[256] = {};
    // No length is passed, so the caller's buffer must have room for the longest name, 256 bytes
    // with its terminator.
    EXPECT_EQ(qvvexauGetActiveInterfaceFile(0x12AB, name), 0);
    EXPECT_EQ(std::string(name), std::string(255, 'n'));
    // No file was set for this serial number, so the lookup fails with the registry's error.
    EXPECT_EQ(qvvexauGetActiveInterfaceFile(0x55, name), kErrRegistry);
}

} // namespace
