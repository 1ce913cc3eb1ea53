#include "vexa/source/User/Interface/ExportFrame.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

using namespace vexa;

namespace {

TEST(ExportFrame, AnExceptionLeavesTheExportAsAStatus)
{
    EXPECT_EQ(RunGuarded([]() -> int32_t { throw std::bad_alloc(); }), kErrOutOfMemory);
    EXPECT_EQ(RunGuarded([]() -> int32_t { throw 0; }), kErrOutOfMemory) << "a failed clone throws 0";
    EXPECT_EQ(RunGuarded([]() -> int32_t { throw 5; }), kErrUnknown);
    EXPECT_EQ(RunGuarded([]() -> int32_t { throw std::runtime_error("x"); }), kErrUnknown);
    EXPECT_EQ(RunGuarded([] { return int32_t{0x3FF60010}; }), 0x3FF60010);
}

TEST(ExportFrame, ThePlatformsCodesLeaveAsDriverCodes)
{
    struct Case
    {
        int32_t working;
        int32_t returned;
    };
    const Case cases[] = {
        {0, 0},
        {0x3FF60010, 0x3FF60010},
        {-50352, kErrOutOfMemory},
        {-50550, kErrTimeout},
        {-12345, kErrUnknown},
        {static_cast<int32_t>(0xBFF60168u), kErrUnknown},
        {static_cast<int32_t>(0xBFF60400u), static_cast<int32_t>(0xBFF60400u)},
        {kErrDmaBusy, kErrDmaBusy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutId([&](int32_t& status) { status = c.working; }), c.returned) << c.working;
        EXPECT_EQ(WithoutId([&](int32_t& status) { status = c.working; }, Normalization::AsIs), c.working);
    }
}

struct Seen
{
    uint32_t id = 0;
    int32_t status = 0;
    uint32_t signal = 0;
    void* userData = reinterpret_cast<void*>(1);
    int calls = 0;
};
Seen seen;

uint32_t KeepMeArmed(uint32_t id, int32_t status, uint32_t signal, void* userData)
{
    seen = {id, status, signal, userData, seen.calls + 1};
    return 1;
}

TEST(ExportFrame, TheOneShotAdapterDisarmsWhateverTheCallbackAnswers)
{
    EXPECT_EQ(ForceRemoveCallback(0x80000105, kErrTimeout, 8, reinterpret_cast<void*>(&KeepMeArmed)), 0u);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.id, 0x80000105u);
    EXPECT_EQ(seen.status, kErrTimeout);
    EXPECT_EQ(seen.signal, 8u);
    EXPECT_EQ(seen.userData, nullptr);
}

TEST(ExportFrame, SerialNumbersAreNamedByEightHexadecimalDigits)
{
    char16_t wide[12];
    std::fill(std::begin(wide), std::end(wide), u'#');
    StringizeSerialNum(0x1A2B, wide, 12);
    EXPECT_EQ(std::u16string(wide), u"00001A2B");
    StringizeSerialNum(0x01A2B3C4, wide, 5);
    EXPECT_EQ(std::u16string(wide), u"01A2") << "cut to the room and terminated";
    StringizeSerialNum(0x1A2B, nullptr, 12);
}

TEST(ExportFrame, NoOlderDriverAnswers)
{
    EXPECT_EQ(GetOldDriverFunction("imgGetAttribute"), nullptr);
    EXPECT_EQ(GetOldDriverFunction("imgSessionWaitSignal"), nullptr);
}

} // namespace
