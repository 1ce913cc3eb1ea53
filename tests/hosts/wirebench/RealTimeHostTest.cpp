// The engine's handles, occurrences, clean-up procedures and target class name, as drivers call them.
#include "hosts/wirebench/RealTimeHost.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(Handles, ResizingKeepsTheBytesAndUnknownHandlesAreRefused)
{
    UHandle handle = nullptr;
    ASSERT_EQ(NumericArrayResize(kWBTypeU8, 1, &handle, 3), kWBNoError);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(DSGetHandleSize(handle), 4u + 3u);
    // The length word is the processor's own.
    const int32_t length = 3;
    std::memcpy(*handle, &length, sizeof length);
    std::memcpy(static_cast<char*>(*handle) + sizeof length, "abc", 3);
    ASSERT_EQ(NumericArrayResize(kWBTypeU8, 1, &handle, 1000), kWBNoError);
    EXPECT_EQ(DSGetHandleSize(handle), 1004u);
    EXPECT_EQ(wirebench::HandleText(handle), "abc");
    EXPECT_EQ(static_cast<uint8_t*>(*handle)[1003], 0) << "grown bytes are zero";
    ASSERT_EQ(NumericArrayResize(kWBTypeDouble, 2, &handle, 3), kWBNoError);
    EXPECT_EQ(DSGetHandleSize(handle), 8u + 24u);

    EXPECT_EQ(NumericArrayResize(99, 1, &handle, 1), kWBBadArgument);
    EXPECT_EQ(NumericArrayResize(kWBTypeU8, 0, &handle, 1), kWBBadArgument);
    EXPECT_EQ(NumericArrayResize(kWBTypeU32, 1, &handle, SIZE_MAX / 2), kWBOutOfMemory);
    EXPECT_EQ(DSDisposeHandle(handle), kWBNoError);
    EXPECT_EQ(DSDisposeHandle(handle), kWBBadArgument) << "a freed handle is no handle";
    EXPECT_EQ(DSGetHandleSize(handle), 0u);
    void* notABlock = nullptr;
    UHandle notAHandle = &notABlock;
    EXPECT_EQ(DSDisposeHandle(notAHandle), kWBBadArgument);
    EXPECT_EQ(NumericArrayResize(kWBTypeU8, 1, &notAHandle, 1), kWBBadArgument);
}

TEST(Occurrences, AFiringWakesTheWaiterAndIsCounted)
{
    const uint32_t occurrence = wirebench::NewOccurrence();
    ASSERT_NE(occurrence, 0u);
    EXPECT_FALSE(wirebench::WaitOnOccurrence(occurrence, 0, 10));
    bool woke = false;
    std::thread waiter([&] { woke = wirebench::WaitOnOccurrence(occurrence, 0, 60000); });
    EXPECT_EQ(Occur(occurrence), kWBNoError);
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(Occur(occurrence), kWBNoError);
    EXPECT_EQ(wirebench::OccurrenceCount(occurrence), 2u);
    wirebench::DisposeOccurrence(occurrence);
    EXPECT_EQ(Occur(occurrence), kWBNotFound);
    EXPECT_FALSE(wirebench::WaitOnOccurrence(occurrence, 0, 10));
}

std::vector<uintptr_t> ran;
int32_t Record(uintptr_t data)
{
    ran.push_back(data);
    return 0;
}

TEST(Cleanup, AStoppingProgramRunsWhatItRegisteredNewestFirst)
{
    ran.clear();
    {
        wirebench::ClientScope program(3);
        EXPECT_EQ(RTSetCleanupProc(Record, 1, kWBCleanupOnStop), kWBNoError);
        EXPECT_EQ(RTSetCleanupProc(Record, 2, kWBCleanupOnStop), kWBNoError);
        EXPECT_EQ(RTSetCleanupProc(Record, 3, kWBCleanupOnStop), kWBNoError);
        EXPECT_EQ(RTSetCleanupProc(Record, 2, kWBCleanupRemove), kWBNoError);
        // One blocking call's registration, withdrawn on its way out.
        EXPECT_EQ(RTSetCleanupProc(Record, 9, kWBCleanupDuringCall), kWBNoError);
        EXPECT_EQ(RTSetCleanupProc(nullptr, 0, kWBCleanupDuringCall), kWBNoError);
        EXPECT_EQ(RTSetCleanupProc(Record, 10, kWBCleanupDuringCall), kWBNoError);
    }
    {
        wirebench::ClientScope other(4);
        EXPECT_EQ(RTSetCleanupProc(Record, 40, kWBCleanupOnStop), kWBNoError);
    }
    EXPECT_EQ(wirebench::CleanupCount(3), 3u);
    EXPECT_EQ(wirebench::StopClient(3), 3u);
    EXPECT_EQ(ran, (std::vector<uintptr_t>{10, 3, 1}));
    EXPECT_EQ(wirebench::StopClient(3), 0u) << "each runs once";
    EXPECT_EQ(wirebench::CleanupCount(4), 1u);
    EXPECT_EQ(RTSetCleanupProc(Record, 5, 77), kWBBadArgument);
}

TEST(Target, TheClassNameComesFromTheSettings)
{
    UHandle name = nullptr;
    ASSERT_EQ(TargetClassName(nullptr, &name), kWBNoError);
    EXPECT_EQ(wirebench::HandleText(name), wirebench::kDefaultTargetClass);
    DSDisposeHandle(name);
    test::WriteRootFile("platform.ini", "[wirebench]\ntarget_class = QV.RT.Sightbox\n");
    name = nullptr;
    ASSERT_EQ(TargetClassName(nullptr, &name), kWBNoError);
    EXPECT_EQ(wirebench::HandleText(name), "QV.RT.Sightbox");
    DSDisposeHandle(name);
    test::WriteRootFile("platform.ini", "[wirebench]\ntarget_class =\n");
    name = nullptr;
    ASSERT_EQ(TargetClassName(nullptr, &name), kWBNoError);
    EXPECT_EQ(wirebench::HandleText(name), wirebench::kDefaultTargetClass);
    DSDisposeHandle(name);
    EXPECT_NE(test::ReadRootFile("system.log")
                  .find("platform.ini:2: [wirebench] target_class = \"\" is empty: " +
                        std::string(wirebench::kDefaultTargetClass) + " is used instead\n"),
              std::string::npos);
    EXPECT_EQ(TargetClassName(nullptr, nullptr), kWBBadArgument);
}

} // namespace
