#include "FakeUnit.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ExecutionState;

TEST(BufferStatus, FrameCountFollowsTheLastAcquiredBufferAndItsRefusals)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    unit.state = Running;
    unit.lastAcquiredNum = 41;
    int32_t status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrFrameCount, status), 42u);
    EXPECT_EQ(status, 0);

    unit.progressError = kErrNoBuffersLocked;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrFrameCount, status), 1u);
    EXPECT_EQ(status, kErrNoBuffersLocked) << "the last acquired number's error";
}

TEST(BufferStatus, AcquisitionAndMemoryStateFollowTheUnitsState)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    struct Row
    {
        uint32_t state;
        uint32_t inProgress;
        uint32_t memLocked;
    };
    for (const Row& row : {Row{Validated, 0, 0}, Row{BoardConfigured, 0, 1}, Row{Running, 1, 1}, Row{Paused, 0, 1},
                           Row{Stopped, 0, 1}}) {
        unit.state = row.state;
        int32_t status = 0;
        EXPECT_EQ(unit.Get<uint32_t>(kAttrAcqInProgress, status), row.inProgress) << std::hex << row.state;
        EXPECT_EQ(unit.Get<uint32_t>(kAttrMemLocked, status), row.memLocked) << std::hex << row.state;
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(unit.steps, std::vector<uint32_t>{}) << "answered without leaving the stopped state";
}

TEST(BufferStatus, TheCurrentBufferListAndItsSize)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    unit.Get<uint32_t>(kAttrCurrentBufList, status);
    EXPECT_EQ(status, kErrNoBufferList);
    status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrNumBuffersInCurrentBufList, status), 0u);
    EXPECT_EQ(status, kErrNoBufferList);

    status = 0;
    unit.bufferList = {true, 0x7001, false};
    unit.bufferListSizes[0x7001] = 5;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrCurrentBufList, status), 0x7001u);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrNumBuffersInCurrentBufList, status), 5u);
    EXPECT_EQ(status, 0);

    unit.bufferListSizes.clear(); // disposed meanwhile
    EXPECT_EQ(unit.Get<uint32_t>(kAttrNumBuffersInCurrentBufList, status), 0u);
    EXPECT_EQ(status, kErrNoBufferList);
}

TEST(BufferStatus, OnboardAcquisitionNeedsOnboardMemory)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrAcquireToSystemMemory, status), 1u);
    unit.Set<uint32_t>(kAttrAcquireToSystemMemory, 0, status);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrAcquireToSystemMemory, status), 0u);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrNoOnboardMemory);
    status = 0;
    unit.onboardBytes = 0x400000;
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);

    // A configured unit keeps where its buffers were locked for.
    unit.Set<uint32_t>(kAttrAcquireToSystemMemory, 1, status);
    unit.state = BoardConfigured;
    unit.Set<uint32_t>(kAttrAcquireToSystemMemory, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrAcquireToSystemMemory, status), 1u);

    // A list with a buffer in on-board memory acquires there.
    unit.bufferList = {true, 0x7001, true};
    EXPECT_EQ(unit.Get<uint32_t>(kAttrAcquireToSystemMemory, status), 0u);
    unit.onboardBytes = 0;
    unit.map.LookupTyped<uint32_t>(kAttrAcquireToSystemMemory)->Validate(status);
    EXPECT_EQ(status, kErrNoOnboardMemory);
}

TEST(BufferStatus, TheHoldingBufferIsANumberForFilesOnly)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrOnboardHoldingBuffer, 0xFEE0A301, status);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrOnboardHoldingBuffer, status), 0xFEE0A301u);
    EXPECT_EQ(status, 0);
}

/// The board's encoder arbiter as the attributes call it.
class FakeEncoders final : public EncoderManagerInterface
{
public:
    void Reserve(uint32_t unit, int32_t&) override
    {
        calls.push_back("reserve " + std::to_string(unit));
        enabled[unit] = true;
    }
    void Unreserve(uint32_t unit, int32_t&) override
    {
        calls.push_back("unreserve " + std::to_string(unit));
        enabled[unit] = false;
    }
    bool GetEnable(uint32_t unit, int32_t&) override { return enabled[unit]; }
    void SetPhaseAPolarity(uint32_t, Polarity::Enum polarity, int32_t&) override { phaseA = polarity; }
    void SetPhaseBPolarity(uint32_t, Polarity::Enum polarity, int32_t&) override { phaseB = polarity; }
    Polarity::Enum GetPhaseAPolarity(uint32_t, int32_t&) override { return phaseA; }
    Polarity::Enum GetPhaseBPolarity(uint32_t, int32_t&) override { return phaseB; }
    void SetFilter(uint32_t, bool value, int32_t&) override { filter = value; }
    bool GetFilter(uint32_t, int32_t&) override { return filter; }
    void SetDivideFactor(uint32_t unit, uint32_t factor, int32_t& status) override
    {
        if (factor == 0)
            return vexa::SetError(status, kErrBadEncoderDivideFactor);
        divideFactor[unit] = factor;
    }
    uint32_t GetDivideFactor(uint32_t unit, int32_t&) override { return divideFactor[unit]; }
    void SetCountingMode(uint32_t, uint32_t mode, int32_t&) override { countingMode = mode; }
    uint32_t GetCountingMode(uint32_t, int32_t&) override { return countingMode; }
    u64 GetPosition(uint32_t, int32_t&) override { return position; }

    std::vector<std::string> calls;
    std::map<uint32_t, bool> enabled;
    std::map<uint32_t, uint32_t> divideFactor;
    Polarity::Enum phaseA = Polarity::ActiveHigh;
    Polarity::Enum phaseB = Polarity::ActiveHigh;
    bool filter = true;
    uint32_t countingMode = 0;
    u64 position = 0;
};

TEST(EncoderCopies, TakeTheBoardsArbiterWhenTheUnitBuildsItsMap)
{
    FakeEncoders encoders;
    test::FakeUnit first(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    first.Set<uint32_t>(kAttrEncoderEnable, 1, status);
    EXPECT_EQ(status, kErrEncoderUnavailable) << "a board without an arbiter";
    status = 0;
    EXPECT_EQ(first.Get<uint32_t>(kAttrEncoderDivideFactor, status), 1u) << "the fallback";
    EXPECT_EQ(status, kErrEncoderUnavailable);

    struct UnitOfTheBoard : test::BasicFakeUnit
    {
        explicit UnitOfTheBoard(EncoderManagerInterface* arbiter)
        {
            encoders = arbiter;
            BuildMap(DefaultAcqUnitAttributeTable());
        }
    };
    UnitOfTheBoard a(&encoders), b(&encoders);
    a.unitNumber = 0;
    b.unitNumber = 1;
    status = 0;
    a.Set<uint32_t>(kAttrEncoderEnable, 1, status);
    b.Set<uint32_t>(kAttrEncoderEnable, 1, status);
    a.Set<uint32_t>(kAttrEncoderEnable, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(encoders.calls, (std::vector<std::string>{"reserve 0", "reserve 1", "unreserve 0"}));
    EXPECT_EQ(a.Get<uint32_t>(kAttrEncoderEnable, status), 0u);
    EXPECT_EQ(b.Get<uint32_t>(kAttrEncoderEnable, status), 1u);

    // Polarity is the inverse of the counter's setting; a non-zero value reads back as 1.
    b.Set<uint32_t>(kAttrEncoderPhaseBPolarity, 5, status);
    EXPECT_EQ(encoders.phaseB, Polarity::ActiveLow);
    EXPECT_EQ(encoders.phaseA, Polarity::ActiveHigh);
    EXPECT_EQ(b.Get<uint32_t>(kAttrEncoderPhaseBPolarity, status), 1u);
    EXPECT_EQ(b.Get<uint32_t>(kAttrEncoderPhaseAPolarity, status), 0u);

    b.Set<uint32_t>(kAttrEncoderFilter, 7, status);
    EXPECT_EQ(b.Get<uint32_t>(kAttrEncoderFilter, status), 1u);
    b.Set<uint32_t>(kAttrEncoderCountingMode, 2, status);
    EXPECT_EQ(a.Get<uint32_t>(kAttrEncoderCountingMode, status), 2u) << "shared by the board's units";
    b.Set<uint32_t>(kAttrEncoderDivideFactor, 4, status);
    EXPECT_EQ(b.Get<uint32_t>(kAttrEncoderDivideFactor, status), 4u);
    EXPECT_EQ(status, 0);
    b.Set<uint32_t>(kAttrEncoderDivideFactor, 0, status);
    EXPECT_EQ(status, kErrBadEncoderDivideFactor);

    // Reading the position enables the encoder for the reader first.
    status = 0;
    encoders.position = 0x100000002;
    EXPECT_EQ(a.Get<u64>(kAttrEncoderPosition, status), 0x100000002u);
    EXPECT_EQ(encoders.calls.back(), "reserve 0");
    EXPECT_EQ(a.Get<uint32_t>(kAttrEncoderPositionLow, status), 2u);
    a.Set<u64>(kAttrEncoderPosition, 5, status);
    EXPECT_EQ(status, kErrAttributeNotWritable);
}

} // namespace
