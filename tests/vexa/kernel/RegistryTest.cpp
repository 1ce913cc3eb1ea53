/*
 * Loads the kernel module, then reads, writes and deletes driver registry values through the
 * Kernel calls, checking the status and text they leave. The fixture brackets each test with a
 * kpMain load and unload, and the tests share its 256-character buffer for what is read. Failures
 * are provoked by a scoped allocation failure or by a registry writer that refuses.
 */
#include "FakeDevices.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/vexa.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace {

std::u16string Text(const char16_t* text)
{
    return std::u16string(text);
}

class DriverRegistry : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(kpMain(kModuleEventLoad), 0); }
    void TearDown() override { kpMain(kModuleEventUnload); }

    char16_t buffer[256] = {};
};

TEST_F(DriverRegistry, TheFixedTableAnswersWideText)
{
    int32_t status = 0;
    Kernel::ReadRegistryStringW(RegParam::InterfaceFileDirectory, buffer, 256, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Text(buffer), u"/c/qv-vexa/data");
    Kernel::ReadRegistryStringW(RegParam::DefaultRoiCompatibilityMode, buffer, 256, status);
    EXPECT_EQ(Text(buffer), u"0");

    // The marker is neither a digit nor a terminator, so an untouched buffer can be told from one
    // that was filled or emptied.
    buffer[0] = u'x';
    Kernel::ReadRegistryStringW(RegParam::DiagnosticsDirectory, buffer, 0, status);
    EXPECT_EQ(buffer[0], u'x') << "n = 0 does nothing";
    // Unlike a zero length, a refused parameter still empties the buffer.
    Kernel::ReadRegistryStringW(static_cast<RegParam::Enum>(15), buffer, 256, status);
    EXPECT_EQ(status, kErrInvalidArgument);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(DriverRegistry, ValuesAreWrittenReadBackAndDeletedWithTheirKey)
{
    int32_t status = 0;
    Kernel::ReadRegistryStringExW(u"Interfaces", u"01A2B3C4", buffer, 256, status);
    EXPECT_EQ(status, kErrRegistry) << "never written";
    EXPECT_EQ(buffer[0], 0);

    // The failed read left kErrRegistry in status, so it is cleared before the write reports into
    // it.
    status = 0;
    // U+0141 cut to its low byte is 0x41, so the last character is read back as 'A'.
    Kernel::WriteRegistryStringExW(u"Interfaces", u"01A2B3C4", u"img0.vif\u0141", status);
    ASSERT_EQ(status, 0);
    Kernel::ReadRegistryStringExW(u"Interfaces", u"01A2B3C4", buffer, 256, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Text(buffer), u"img0.vif\u0041") << "wide characters keep their low byte";

    // The stored text has 9 characters and needs 10 with its terminator, so a buffer of 4 is
    // refused.
    Kernel::ReadRegistryStringExW(u"Interfaces", u"01A2B3C4", buffer, 4, status);
    EXPECT_EQ(status, kErrRegistry) << "a value that does not fit with its terminator";

    status = 0;
    Kernel::DeleteRegistryKey(u"Interfaces", status);
    EXPECT_EQ(status, 0);
    Kernel::ReadRegistryStringExW(u"Interfaces", u"01A2B3C4", buffer, 256, status);
    EXPECT_EQ(status, kErrRegistry);
}

TEST_F(DriverRegistry, NoMemoryForACopyIsReported)
{
    int32_t status = 0;
    {
        // The inner block ends this object before the expectation runs.
        ksl::AllocationFailure noMemory;
        Kernel::WriteRegistryStringExW(u"Interfaces", u"01A2B3C4", u"img0.vif", status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    status = 0;
    {
        ksl::AllocationFailure noMemory;
        Kernel::ReadRegistryStringExW(u"Interfaces", u"01A2B3C4", buffer, 256, status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    status = 0;
    {
        ksl::AllocationFailure noMemory;
        Kernel::DeleteRegistryKey(u"Interfaces", status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
}

TEST_F(DriverRegistry, AKeyPathThatCannotBeMadeLeavesNothingOpen)
{
    // The store refuses every write, so the driver's key cannot be created on the way to the value.
    ksl::SetRegistryWriter(
        [](const std::filesystem::path&, std::string_view) { return std::make_error_code(std::errc::io_error); });
    int32_t status = 0;
    buffer[0] = u'x';
    Kernel::ReadRegistryStringExW(u"Interfaces", u"01A2B3C4", buffer, 256, status);
    EXPECT_EQ(status, kErrRegistry);
    EXPECT_EQ(buffer[0], 0);
    status = 0;
    Kernel::WriteRegistryStringExW(u"Interfaces", u"01A2B3C4", u"img0.vif", status);
    EXPECT_EQ(status, kErrRegistry);
    // The checks above do not end the test on failure, so this line is still reached and later
    // tests do not inherit the refusing writer.
    ksl::SetRegistryWriter(nullptr);
}

} // namespace
