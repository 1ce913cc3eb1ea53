/*
 * Checks how SerialUnitBase hands out tokens, nests locks and cleans up, using a port that touches
 * no hardware and writes the name of each start, stop and signal hook into a string. The tests
 * compare that string as well as the counts, so a hook that runs twice, too early or not at all
 * shows up. One status variable is passed by reference through many calls and keeps an error once
 * set, which is why tests put it back to 0 after each expected refusal. Scoped helpers make calls
 * run as another process or make allocations fail, and both effects end with their block.
 */
#include "vexa/source/Kernel/Devices/SerialUnits.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace devicetest {
namespace {

// A default argument for a non-const reference needs an object that outlives the call. Ports built
// without a status of their own share this one.
int32_t portConstruction = 0;

/// A port that records its hardware steps.
class RecordingPort final : public SerialUnitBase
{
public:
    explicit RecordingPort(int32_t& status = portConstruction) : SerialUnitBase(0, status) {}

    uint32_t Read(char*, uint32_t, int32_t&) override { return 0; }
    uint32_t Write(const char*, uint32_t count, int32_t&) override { return count; }
    void FlushReadBuffer(int32_t&) override {}
    void FlushWriteBuffer(int32_t&) override {}
    uint32_t GetNumBytesReceived(int32_t&) override { return 0; }
    void PrimaryISR() override {}
    void SecondaryISR() override {}

    // Grows in call order, each step ended by a semicolon. A test clears it to look only at what
    // follows.
    std::string steps;
    // Any value but 0 becomes the error that Initialize reports.
    int32_t failInitialize = 0;

protected:
    void Initialize(const SerialConfigStruct&, int32_t& status) override
    {
        steps += "init;";
        // The step is recorded even when the start fails, and an error already in status is not
        // replaced.
        if (failInitialize != 0 && status >= 0)
            status = failInitialize;
    }
    void Uninitialize(int32_t&) override { steps += "uninit;"; }
    void InstallStatusSignals(iSync::tKernelToken, iSync::tKernelToken, iSync::tKernelToken, int32_t&) override
    {
        steps += "install;";
    }
    void UninstallStatusSignals(int32_t&) override { steps += "uninstall;"; }
    void EnableInterrupts(int32_t&) override { steps += "enable;"; }
    void ReleaseInterrupts(int32_t&) override { steps += "release;"; }
};

constexpr uint32_t kOtherProcess = 4242;

TEST(SerialUnit, TokensShareThePortWhichTheFirstStartsAndTheLastStops)
{
    RecordingPort port;
    SerialConfigStruct configuration;
    int32_t status = 0;
    EXPECT_EQ(port.GetToken(configuration, status), 0u);
    EXPECT_EQ(port.GetToken(configuration, status), 1u);
    EXPECT_EQ(port.steps, "init;enable;");
    // Token 1 is still out, so the port must keep running and no step is added.
    port.RelinquishToken(0, status);
    EXPECT_EQ(port.steps, "init;enable;");
    {
        // Another process's relinquish of a token it does not hold does nothing.
        ksl::ActAsProcess other(kOtherProcess);
        port.RelinquishToken(1, status);
        EXPECT_EQ(port.GetTokenCount(), 1u);
    }
    port.RelinquishToken(1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(port.steps, "init;enable;release;uninit;");

    // A first token whose start fails is taken back; its number is not given again.
    port.failInitialize = kErrSerialReadFailed;
    // 0 is also the number of the first valid token, so only the status tells a refusal from a
    // success.
    EXPECT_EQ(port.GetToken(configuration, status), 0u);
    EXPECT_EQ(status, kErrSerialReadFailed);
    EXPECT_EQ(port.GetTokenCount(), 0u);
    status = 0;
    port.failInitialize = 0;
    // Numbers 0 and 1 went to the first two tokens and 2 was used up by the failed start, so the
    // next is 3.
    EXPECT_EQ(port.GetToken(configuration, status), 3u);
}

TEST(SerialUnit, OneHolderLocksThePortRecursivelyAndRelinquishingItsTokenFreesIt)
{
    RecordingPort port;
    SerialConfigStruct configuration;
    int32_t status = 0;
    const uint32_t token = port.GetToken(configuration, status);
    // Drops the "init;enable;" left by the first token, so that only the steps of locking remain.
    port.steps.clear();
    for (int i = 0; i < 3; ++i)
        port.LockPort(token, configuration, {}, {}, {}, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(port.GetLockCount(), 3u);
    // Three locks give one init and one install: nested locks only raise the count.
    EXPECT_EQ(port.steps, "init;install;");

    // A lock is held by a token and a process together. Here the process is right and the token is
    // not; below it is the other way round.
    port.LockPort(token + 1, configuration, {}, {}, {}, status);
    EXPECT_EQ(status, kErrSerialPortLocked);
    status = 0;
    {
        ksl::ActAsProcess other(kOtherProcess);
        port.LockPort(token, configuration, {}, {}, {}, status);
        EXPECT_EQ(status, kErrSerialPortLocked);
        status = 0;
        port.UnlockPort(token, status);
        // An unlock by a process that does not hold the lock is ignored without an error, and the
        // count stays at 3.
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(port.GetLockCount(), 3u);

    port.UnlockPort(token, status);
    EXPECT_EQ(port.GetLockCount(), 2u);
    // Two locks are still held here. Giving up the token drops both at once, and the signals are
    // uninstalled before the port is stopped.
    port.RelinquishToken(token, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(port.GetLockCount(), 0u);
    EXPECT_EQ(port.steps, "init;install;uninstall;release;uninit;");
}

TEST(SerialUnit, ADyingProcessGivesBackEveryTokenItHolds)
{
    RecordingPort port;
    SerialConfigStruct configuration;
    int32_t status = 0;
    {
        ksl::ActAsProcess other(kOtherProcess);
        // Taken first, so the other process's token is the oldest of the four when the cleanup has
        // to pass over it.
        port.GetToken(configuration, status);
    }
    for (int i = 0; i < 3; ++i)
        port.GetToken(configuration, status);
    ASSERT_EQ(port.GetTokenCount(), 4u);
    // Acts for the calling process, so its three tokens go and 4 - 3 = 1 remains.
    port.NotifyOfDyingProcess(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(port.GetTokenCount(), 1u) << "the other process keeps its token";
}

TEST(SerialUnit, ATokenListThatCannotGrowRefusesEveryLaterToken)
{
    SerialConfigStruct configuration;
    {
        // No storage at construction: the unit says so, and no token is ever handed out.
        int32_t constructed = 0;
        // Declared outside the inner block so that the port outlives the shortage: the refusal
        // below comes from the failed construction, not from memory being short at that moment.
        std::unique_ptr<RecordingPort> port;
        {
            const ksl::AllocationFailure noMemory;
            port = std::make_unique<RecordingPort>(constructed);
        }
        EXPECT_EQ(constructed, kErrOutOfMemory);
        int32_t status = 0;
        EXPECT_EQ(port->GetToken(configuration, status), 0u);
        EXPECT_EQ(status, kErrOutOfMemory);
        EXPECT_EQ(port->GetTokenCount(), 0u);
        EXPECT_EQ(port->steps, "") << "a port without a token is not started";
    }

    // The first token fits the room made at construction; the second needs more, which is not there. The loss
    // stays: with memory back, the list still refuses.
    RecordingPort port;
    int32_t status = 0;
    EXPECT_EQ(port.GetToken(configuration, status), 0u);
    {
        const ksl::AllocationFailure noMemory;
        EXPECT_EQ(port.GetToken(configuration, status), 0u);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    status = 0;
    EXPECT_EQ(port.GetToken(configuration, status), 0u);
    EXPECT_EQ(status, kErrOutOfMemory);
    // The refusals cost the first holder nothing: its token still counts and the port was not
    // stopped.
    EXPECT_EQ(port.GetTokenCount(), 1u);
    EXPECT_EQ(port.steps, "init;enable;");
}

TEST(SerialUnit, APortlessUnitRefusesEveryPortOperation)
{
    int32_t constructed = 0;
    NoSerialUnit unit(0, constructed);
    SerialConfigStruct configuration;
    for (uint32_t attempt = 0; attempt < 2; ++attempt) {
        int32_t status = 0;
        EXPECT_EQ(unit.GetToken(configuration, status), 0u);
        EXPECT_EQ(status, kErrNoSerialPort);
        EXPECT_EQ(unit.GetTokenCount(), 0u);
    }
    // Starts from an error other than kErrNoSerialPort, so that an overwrite would be noticed.
    int32_t status = kErrTimeout;
    unit.LockPort(0, configuration, {}, {}, {}, status);
    EXPECT_EQ(status, kErrTimeout) << "an error held stays";
    status = 0;
    char byte = 0;
    EXPECT_EQ(unit.Read(&byte, 1, status), 0u);
    EXPECT_EQ(status, kErrNoSerialPort);
}

} // namespace
} // namespace devicetest
