#include "FakeUnit.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace AttributeManagers;
using namespace ExecutionState;
using AttributeAccess::kAlways;
using AttributeAccess::kBeforeInitialization;
using AttributeAccess::kBelowRunning;

constexpr uint32_t kAlwaysWord = 0x3FF60004;  // gettable and settable always
constexpr uint32_t kEarlyWord = 0x3FF60005;   // settable only before initialization
constexpr uint32_t kRanged = 0x3FF604EF;      // 1 to 10, settable below running
constexpr uint32_t kRunningOnly = 0x3FF60071; // gettable only while running, settable stopped
constexpr uint32_t kInverted = 0x3FF60550;    // the inverse of kAlwaysWord
constexpr uint32_t kLowWord = 0x3FF60556;     // the low word of kPosition
constexpr uint32_t kPosition = 0x3FF601B3;
constexpr uint32_t kUnitNumber = 0x3FF601AE;
constexpr uint32_t kInterface = 0x3FF603EC;
constexpr uint32_t kListed = 0x3FF6000B;
constexpr uint32_t kBounded = 0x3FF600C5; // at most kAlwaysWord
constexpr int32_t kRangeError = static_cast<int32_t>(0xBFF6014Bu);
constexpr int32_t kListError = static_cast<int32_t>(0xBFF60080u);

using test::Make;

std::vector<DefaultAttributeEntry> Table()
{
    using Word = Simple<uint32_t, AttributeValidators::True<uint32_t>>;
    return {
        {kAlwaysWord, Make<uint32_t>(Word{0, {}}, kAlways, kAlways)},
        {kEarlyWord, Make<uint32_t>(Word{4, {}}, kAlways, kBeforeInitialization)},
        {kRanged, Make<uint32_t>(Simple<uint32_t, AttributeValidators::InRange<uint32_t>>{5, {1, 10, kRangeError}},
                                 kAlways, kBelowRunning)},
        {kRunningOnly, Make<uint32_t>(Word{8, {}}, Running | Initialized, Running | Initialized)},
        {kInverted, Make<uint32_t>(Redirect<uint32_t>{kAlwaysWord, true}, kAlways, kBelowRunning)},
        {kLowWord, Make<uint32_t>(RedirectU32ToU64{kPosition}, kAlways, kAlways)},
        {kPosition, Make<u64>(Simple<u64, AttributeValidators::True<u64>>{0x100000002ull, {}}, kAlways, kAlways)},
        {kUnitNumber, Make<uint32_t>(CurrentAcqUnitNum{}, kAlways, 0)},
        {kInterface, Make<uint32_t>(InterfaceID{}, kAlways, 0)},
        {kListed, Make<uint32_t>(
                      Simple<uint32_t, AttributeValidators::EqualToListElement<uint32_t>>{
                          8, AttributeValidators::EqualToListElement<uint32_t>::Of({8, 10, 12}, kListError)},
                      kAlways, kAlways)},
        {kBounded,
         Make<uint32_t>(
             Simple<uint32_t, AttributeValidators::InRangeConstAttr<uint32_t>>{0, {0, kAlwaysWord, kRangeError}},
             kAlways, kAlways)},
        {kAttrInvalidU32, Make<uint32_t>(InvalidAttribute<uint32_t>{}, kAlways, kAlways)},
    };
}

struct GateCase
{
    uint32_t state;
    uint32_t id;
    uint32_t value;
    int32_t status;
    uint32_t readBack;
    std::vector<uint32_t> steps;
};

TEST(AttributeGate, SetFollowsTheStateAndTheAccessWord)
{
    const GateCase cases[] = {
        // Always settable: written in every state, and a stopped unit stays stopped.
        {Initialized, kAlwaysWord, 9, 0, 9, {}},
        {Running, kAlwaysWord, 9, 0, 9, {}},
        {Stopped, kAlwaysWord, 9, 0, 9, {}},
        // Only before initialization: 0xBFF60044 later, also while running, since bit 0x100 is clear.
        {Preinitialized, kEarlyWord, 9, 0, 9, {}},
        {Initialized, kEarlyWord, 9, kErrAttributeNotWritable, 4, {}},
        {Running, kEarlyWord, 9, kErrAttributeNotWritable, 4, {}},
        // Below running: refused with 0xBFF60021 while running; on a validated unit stored, and the unit steps down.
        {Running, kRanged, 7, kErrAcquisitionInProgress, 5, {}},
        {Paused, kRanged, 7, kErrAcquisitionInProgress, 5, {}},
        {Validated, kRanged, 7, 0, 7, {Initialized}},
        {Initialized, kRanged, 7, 0, 7, {}},
        // Configured: checked at once, so 11 is refused and not stored; uninitialized it is stored for validation.
        {BoardConfigured, kRanged, 11, kRangeError, 5, {}},
        {AcquisitionConfigured, kRanged, 7, 0, 7, {}},
        {Initialized, kRanged, 11, 0, 11, {}},
        // Stopped without bit 0x100000: the unit steps to initialized and the value is stored there.
        {Stopped, kRanged, 7, 0, 7, {Initialized}},
        // Stopped with bit 0x100000: a value refused at once still steps the unit down, and is stored.
        {Stopped, kListed, 9, 0, 9, {Initialized}},
        {Stopped, kListed, 10, 0, 10, {}},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "state 0x" << c.state << " id 0x" << c.id);
        const auto table = Table();
        test::FakeUnit unit(table);
        unit.state = c.state;
        int32_t status = 0;
        unit.Set<uint32_t>(c.id, c.value, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(unit.steps, c.steps);
        int32_t own = 0;
        unit.state = Initialized;
        EXPECT_EQ(unit.Get<uint32_t>(c.id, own), c.readBack);
    }
}

TEST(AttributeGate, GetFollowsTheStateAndTheAccessWord)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;

    for (uint32_t state : {Unpreinitialized, Initialized, BoardConfigured, Running, Paused, Stopped}) {
        unit.state = state;
        EXPECT_EQ(unit.Get<uint32_t>(kEarlyWord, status), 4u);
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(unit.steps.empty()) << "an always readable attribute never moves the unit";

    unit.state = Running;
    EXPECT_EQ(unit.Get<uint32_t>(kRunningOnly, status), 8u);
    unit.state = Paused;
    EXPECT_EQ(unit.Get<uint32_t>(kRunningOnly, status), 0u);
    EXPECT_EQ(status, kErrAcquisitionInProgress);

    status = 0;
    unit.state = Validated;
    EXPECT_EQ(unit.Get<uint32_t>(kRunningOnly, status), 0u);
    EXPECT_EQ(status, kErrAttributeNotReadable);

    // A configured unit answers where bit 0x100 is set.
    status = 0;
    unit.state = AcquisitionConfigured;
    EXPECT_EQ(unit.Get<uint32_t>(kRunningOnly, status), 8u);
    EXPECT_EQ(status, 0);

    // Readable while running, so a stopped unit answers and stays stopped.
    unit.state = Stopped;
    EXPECT_EQ(unit.Get<uint32_t>(kRunningOnly, status), 8u);
    EXPECT_TRUE(unit.steps.empty());
}

TEST(AttributeGate, AStoppedUnitStepsDownToAnswer)
{
    std::vector<DefaultAttributeEntry> table = Table();
    table.push_back({0x3FF60083, Make<uint32_t>(Simple<uint32_t, AttributeValidators::True<uint32_t>>{6, {}},
                                                Initialized, kAlways)});
    test::FakeUnit unit(table);
    unit.state = Stopped;
    int32_t status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(0x3FF60083, status), 6u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.steps, std::vector<uint32_t>{Initialized});
}

TEST(AttributeGate, RedirectsAndUnitWords)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;

    EXPECT_EQ(unit.Get<uint32_t>(kInverted, status), 1u) << "the target holds 0";
    unit.Set<uint32_t>(kInverted, 5, status);
    EXPECT_EQ(unit.Get<uint32_t>(kAlwaysWord, status), 0u);
    unit.Set<uint32_t>(kInverted, 0, status);
    EXPECT_EQ(unit.Get<uint32_t>(kAlwaysWord, status), 1u);

    EXPECT_EQ(unit.Get<uint32_t>(kLowWord, status), 2u);
    unit.Set<uint32_t>(kLowWord, 0xFFFFFFFF, status);
    EXPECT_EQ(unit.Get<u64>(kPosition, status), 0xFFFFFFFFull);

    EXPECT_EQ(unit.Get<uint32_t>(kUnitNumber, status), 3u);
    EXPECT_EQ(unit.Get<uint32_t>(kInterface, status), 0x2Au);
    EXPECT_EQ(status, 0);

    unit.Set<uint32_t>(kUnitNumber, 9, status);
    EXPECT_EQ(status, kErrAttributeNotWritable);
}

TEST(AttributeGate, AnIdWithoutAttributeIsTheCatchAll)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(0x3FF60075, status), 0u);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    status = 0;
    unit.Set<uint32_t>(0x3FF60075, 1, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
}

TEST(AttributeGate, ValidationReportsDeferredValues)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);

    unit.Set<uint32_t>(kRanged, 11, status);
    EXPECT_EQ(status, 0) << "a deferred write stores an out-of-range value";
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kRangeError);

    // The bound of kBounded is read each time from kAlwaysWord.
    status = 0;
    unit.Set<uint32_t>(kRanged, 3, status);
    unit.Set<uint32_t>(kBounded, 4, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kRangeError);
    status = 0;
    unit.Set<uint32_t>(kAlwaysWord, 4, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);
}

TEST(AttributeGate, AListCheckOverwritesAnEarlierError)
{
    AttributeValidators::EqualToListElement<uint32_t> list =
        AttributeValidators::EqualToListElement<uint32_t>::Of({8, 10}, kListError);
    int32_t status = kRangeError;
    list.Check(9, nullptr, status);
    EXPECT_EQ(status, kListError);
    status = 0;
    list.count = 0;
    list.Check(8, nullptr, status);
    EXPECT_EQ(status, kListError) << "an empty list accepts nothing";
}

} // namespace
