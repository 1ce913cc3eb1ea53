// The driver loaded on the board model, with the parts that other subsystems build replaced by small recording
// stand-ins: a buffer list over the test's own memory, an interrupt handler that records what the ladder tells it,
// and a unit attribute table with the values a 640 x 480 one-byte camera needs.
#pragma once

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace boardtest {

inline constexpr uint32_t kSerial = 0x01A2B3C4;
inline constexpr uint32_t kWidth = 640;
inline constexpr uint32_t kHeight = 480;
inline constexpr uint32_t kImage = kWidth * kHeight;

/// The pixel the model's sensor gives at column x, line y of image n.
inline uint8_t Pixel(uint32_t x, uint32_t y, uint32_t n)
{
    return static_cast<uint8_t>(x + 3 * y + 7 * n);
}

/// `rows` over `base`: each row of `rows` takes the place of the base's row of its id, and the other rows of the
/// base follow.
std::vector<DefaultAttributeEntry> Overlay(DefaultAttributeTable base, std::vector<DefaultAttributeEntry> rows);

/// Sets an attribute of the test table on one unit; fails the test when the unit refuses.
void Set(VEXAAcqUnit& unit, uint32_t id, uint32_t value);

/// A list of image buffers in the test's memory, every element receiving.
class TestBufferList final : public UnitBufferList
{
public:
    TestBufferList(uint32_t count, uint32_t size, bool loop);

    void AddRef() override { ++references; }
    void Release() override { --references; }
    void Dispose(ElementBuffers) override { ++disposals; }
    void AttachUnit(uint32_t id) override { owner = id; }
    void DetachUnit(uint32_t id) override
    {
        if (owner == id)
            owner = 0;
    }
    void Validate(AcqUnitServices&, int32_t& status) override;
    std::vector<BufferHold> FillKernelDescription(ImageSpec& spec, int32_t& status) override;
    ListSinceValidation BeginRun(uint32_t) override
    {
        ++runsBegun;
        running = true;
        return std::exchange(sinceValidation, ListSinceValidation::Unchanged);
    }
    void EndRun(uint32_t) override { running = false; }
    uint32_t GetBufferSize() const override { return bufferSize; }
    uint32_t CountBuffersToAcquire() const override;
    bool Loops() const override { return loop; }
    uint32_t BufferNumberToIndex(uint32_t position, int32_t& status) const override;
    uint32_t GetNumElements() const override { return static_cast<uint32_t>(memory.size()); }
    uint32_t GetPublicId() const override { return 0; }
    bool ContainsUnallocatedBuffer() const override { return false; }
    void* GetElementAddress(uint32_t index) const override;
    bool GetReceivingPosition(uint32_t index, uint32_t& position) const override;
    bool ReleasesBuffer(const void*) const override { return false; }
    void HandOverBuffer(const void*) override {}
    void KeepBuffersMadeFor(uint32_t) override {}

    std::vector<std::vector<uint8_t>> memory;
    std::vector<bool> receiving;
    uint32_t bufferSize;
    bool loop;
    int references = 0;
    int disposals = 0;
    uint32_t owner = 0;
    int32_t validateResult = 0;
    int validations = 0;
    /// What the next BeginRun answers.
    ListSinceValidation sinceValidation = ListSinceValidation::Unchanged;
    /// Between a BeginRun and its EndRun.
    bool running = false;
    int runsBegun = 0;
};

/// Records the ladder's news and answers buffer waits with their limit.
class TestInterruptHandler final : public BoardInterruptHandler
{
public:
    struct Watch
    {
        uint32_t unit, entry, next;
        friend bool operator==(const Watch&, const Watch&) = default;
    };

    ~TestInterruptHandler() override
    {
        if (onDestroy)
            onDestroy();
    }

    void SetUnitWatch(uint32_t unit, uint32_t entry, uint32_t next) override;
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    void WaitForAIC(uint32_t unit, BufferNumber target, uint32_t timeoutMs, int32_t& status) override;
    void WaitForTIC(uint32_t unit, BufferNumber target, uint32_t timeoutMs, int32_t& status) override;
    void WaitForExecutionState(uint32_t, uint32_t, uint32_t, uint32_t timeoutMs, int32_t& status) override
    {
        stateWaitLimits.push_back(timeoutMs);
        if (onStateWait)
            onStateWait();
        vexa::SetError(status, stateWaitResult);
    }
    void WaitForPrimaryEngineStopped(uint32_t, uint32_t, int32_t&) override {}
    void WaitForAcquisitionEngineStopped(uint32_t, uint32_t, int32_t&) override {}
    void RequestUnitCheck(uint32_t) override {}
    void WaitForFrameStart(uint32_t, uint32_t, uint32_t, int32_t&) override {}
    void WaitForTrigger(uint32_t, TriggerPinType::Enum, uint32_t, uint32_t, uint32_t, int32_t&) override {}
    bool PollInterruptInfo(uint32_t, int32_t&) override { return engineStopped; }

    std::vector<Watch> Watches();
    void ClearWatches();

    struct BufferWaitCall
    {
        bool acquired;
        BufferNumber target;
        uint32_t timeoutMs;
    };
    std::vector<BufferWaitCall> bufferWaits;
    /// What each buffer wait ends with; a time-out stands for a wait that no buffer ended.
    int32_t bufferWaitResult = 0;
    int suspends = 0;
    int resumes = 0;
    int32_t stateWaitResult = 0;
    std::vector<uint32_t> stateWaitLimits;
    bool engineStopped = false;
    /// Run on every buffer or execution-state wait, for a test that lets the board deliver meanwhile.
    std::function<void()> onBufferWait;
    std::function<void()> onStateWait;
    /// Run when the board deletes its handler.
    std::function<void()> onDestroy;

private:
    std::mutex m_lock;
    std::vector<Watch> m_watches;
};

/// The last handler made, for the board a test opened.
TestInterruptHandler* LastHandler();

/// The driver on one model board with the stand-ins installed.
class BoardTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// The images the board has transferred since this test began. The board is the process's: it was powered on
    /// before the first test, and earlier tests have counted on it.
    uint64_t TransfersDone() const;
    /// The model's clock, stepped until the board has transferred `count` images since this test began.
    bool RunUntilTransfers(uint64_t count, uint64_t maxTicks = 10'000'000);
    /// Runs `unit` over `list` until `frames` images have arrived and the kernel has counted them, then stops it.
    void Acquire(VEXAAcqUnit& unit, UnitBufferList& list, uint64_t frames);

    ScopedBoardReference OpenUnit0(int32_t& status);

private:
    uint64_t m_transfersBefore = 0;
};

} // namespace boardtest
