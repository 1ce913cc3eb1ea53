// Reading light files when memory runs out. The program replaces the allocation functions, so that a test can refuse
// the large allocations that growing the list of records asks for; it has no other tests.
#include "tests/support/Environment.h"
#include "vexa/shared/LightingFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

/// Allocations of this size or more fail while it is not 0.
thread_local size_t t_refuseFrom = 0;

} // namespace

void* operator new(std::size_t size)
{
    if (t_refuseFrom != 0 && size >= t_refuseFrom)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using namespace QVVEXAShared;

void ReadInto(std::vector<LightFileData>& records, const char* name, const std::string& text)
{
    test::WriteRootFile(std::string("disk/c/") + name, text);
    int32_t status = 0;
    IniFile file((std::string("/c/") + name).c_str(), status);
    ASSERT_EQ(status, 0);
    ReadLightHeadFile(file, records, nullptr);
}

TEST(LightFilesWithoutMemory, AFileThatRunsOutOfMemoryTakesBackOnlyWhatItAdded)
{
    std::vector<LightFileData> records;
    ReadInto(records, "first.vlf", "[A::B::C::D]\nAlgorithm = 0\nLightingCurvePoints = (1,10)\n");
    ASSERT_EQ(records.size(), 1u);
    // Room for the second file's first head; its second needs a larger list, which it does not get.
    records.reserve(2);
    t_refuseFrom = 3 * sizeof(LightFileData);
    ReadInto(records, "second.vlf",
             "[E::F::G::H]\nAlgorithm = 0\nLightingCurvePoints = (2,20)\n"
             "[I::J::K::L]\nAlgorithm = 0\nLightingCurvePoints = (3,30)\n");
    t_refuseFrom = 0;
    ASSERT_EQ(records.size(), 1u) << "the first file's head stays, the second file's are gone";
    EXPECT_STREQ(records[0].IdField1, "A");
    ASSERT_EQ(records[0].PointCount, 1u);
    EXPECT_EQ(double(records[0].LightingCurvePoints[0].current), 10.0);

    // With memory again the same file gives both its heads.
    ReadInto(records, "second.vlf",
             "[E::F::G::H]\nAlgorithm = 0\nLightingCurvePoints = (2,20)\n"
             "[I::J::K::L]\nAlgorithm = 0\nLightingCurvePoints = (3,30)\n");
    EXPECT_EQ(records.size(), 3u);
}

} // namespace
