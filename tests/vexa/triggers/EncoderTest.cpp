/*
 * Checks how EncoderManager shares one position counter among units that each have their own
 * scaler, and how it caches settings for hardware that is not in use. Most tests replace the
 * board's counter and scalers with doubles that count calls into a shared Calls record and can be
 * told to fail. Reserve configures what a unit needs, Unreserve releases it, and setters reach the
 * hardware only while it is used. Two tests use the board's own manager instead, one without an
 * encoder and one with the model's encoder moving.
 */
#include "TriggerFixture.h"

namespace trigtest {
namespace {

/// Counts what the manager asks of the hardware.
struct Calls
{
    int counterConfigures = 0;
    int counterUnconfigures = 0;
    int scalerConfigures = 0;
    int scalerUnconfigures = 0;
    int updates = 0;
    // How many of the coming counter Configure calls fail; each failure takes one off, so 1 fails
    // the next call and lets the one after it succeed.
    int failConfigures = 0;
    int failScalerConfigures = 0;
    // The phase A polarity seen at each counter Configure, failed attempts included, in call
    // order.
    std::vector<Polarity::Enum> configuredPhaseA;
};

// Inherits the cached settings, such as m_phaseAPolarity, from the real counter class and replaces
// only the hardware access.
class CountingCounter final : public EncoderCounter
{
public:
    CountingCounter(EncoderManager* manager, Calls& calls) : EncoderCounter(manager), m_calls(calls) {}
    // A fixed value that is neither 0 nor a default, so reading it shows that the manager really
    // asked the counter.
    u64 GetPosition(int32_t&) override { return 42; }
    void Configure(int32_t& status) override
    {
        ++m_calls.counterConfigures;
        m_calls.configuredPhaseA.push_back(m_phaseAPolarity);
        // The call is recorded before it fails, so the counts below include failed attempts.
        if (m_calls.failConfigures > 0) {
            --m_calls.failConfigures;
            vexa::SetError(status, kErrHardwareNotResponding);
        }
    }
    void Unconfigure(int32_t&) override { ++m_calls.counterUnconfigures; }
    void ResetPosition(int32_t&) override {}

private:
    Calls& m_calls;
};

class CountingScaler final : public EncoderScaler
{
public:
    CountingScaler(EncoderManager* manager, uint32_t unit, Calls& calls) : EncoderScaler(manager, unit), m_calls(calls)
    {}
    void Configure(int32_t& status) override
    {
        ++m_calls.scalerConfigures;
        if (m_calls.failScalerConfigures > 0) {
            --m_calls.failScalerConfigures;
            vexa::SetError(status, kErrHardwareNotResponding);
        }
    }
    void Unconfigure(int32_t&) override { ++m_calls.scalerUnconfigures; }
    void ResetScaleCycle(int32_t&) override {}
    // A new divide factor for a scaler in use arrives here, so it can be counted apart from a full
    // Configure.
    void UpdateDivideFactor(uint32_t, int32_t&) override { ++m_calls.updates; }

private:
    Calls& m_calls;
};

class EncoderManagers : public OnTheBoard
{
protected:
    /// A manager on the test board with counting hardware for units 0 and 1.
    std::unique_ptr<EncoderManager> Counting()
    {
        int32_t status = 0;
        auto manager = std::make_unique<EncoderManager>(board.get(), handle, status);
        manager->SetCounter(new CountingCounter(manager.get(), calls), status);
        manager->SetScaler(new CountingScaler(manager.get(), 0, calls), status);
        manager->SetScaler(new CountingScaler(manager.get(), 1, calls), status);
        EXPECT_EQ(status, 0);
        return manager;
    }
    // The doubles hold references to this record, so it must outlive the manager; a test's local
    // manager is destroyed before the fixture's members.
    Calls calls;
};

// The counter is configured for the first unit and released after the last, while a scaler is
// configured once for its own unit.
TEST_F(EncoderManagers, TheCounterIsConfiguredExactlyWhileAUnitUsesIt)
{
    auto manager = Counting();
    int32_t status = 0;
    manager->Reserve(0, status);
    manager->Reserve(1, status);
    // Reserving a unit again changes nothing and is not counted: a single Unreserve(1) below is
    // enough to release it.
    manager->Reserve(1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(calls.counterConfigures, 1);
    EXPECT_EQ(calls.scalerConfigures, 2);
    EXPECT_TRUE(manager->GetEnable(1, status));

    manager->Unreserve(0, status);
    // Unit 1 still needs the counter, so releasing unit 0 may take away only its scaler.
    EXPECT_EQ(calls.counterUnconfigures, 0);
    manager->Unreserve(1, status);
    EXPECT_EQ(calls.counterUnconfigures, 1);
    EXPECT_EQ(calls.scalerUnconfigures, 2);
    EXPECT_FALSE(manager->GetEnable(1, status));
    EXPECT_EQ(status, 0);
}

// Reserve has two steps, counter then scaler. When the second fails, the first is undone only if
// no other unit depends on the counter.
TEST_F(EncoderManagers, AScalerThatCannotBeConfiguredLeavesTheCounterToTheUnitsUsingIt)
{
    auto manager = Counting();
    int32_t status = 0;
    // The first user: the counter it configured goes again with its scaler's failure.
    calls.failScalerConfigures = 1;
    manager->Reserve(0, status);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    EXPECT_EQ(calls.counterUnconfigures, 1);
    // The error would stay in the status and hide the result of the next calls, so it is cleared
    // first.
    status = 0;
    EXPECT_FALSE(manager->GetEnable(0, status));

    // With unit 0 using the counter, unit 1's failure leaves it configured.
    manager->Reserve(0, status);
    ASSERT_EQ(status, 0);
    calls.failScalerConfigures = 1;
    manager->Reserve(1, status);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    // Still the one release from the first part: this failure added none.
    EXPECT_EQ(calls.counterUnconfigures, 1);
    status = 0;
    EXPECT_FALSE(manager->GetEnable(1, status));
    EXPECT_TRUE(manager->GetEnable(0, status));
    EXPECT_EQ(manager->GetPosition(0, status), 42u);
    EXPECT_EQ(status, 0);
}

TEST_F(EncoderManagers, ASettingMadeWhileUnusedReachesTheHardwareWithTheNextConfiguration)
{
    auto manager = Counting();
    int32_t status = 0;
    manager->SetPhaseAPolarity(0, Polarity::ActiveLow, status);
    EXPECT_EQ(calls.counterConfigures, 0);
    // Set through unit 0 and read through unit 1: the polarity belongs to the shared counter, not
    // to a unit.
    EXPECT_EQ(manager->GetPhaseAPolarity(1, status), Polarity::ActiveLow);
    manager->Reserve(0, status);
    ASSERT_EQ(calls.configuredPhaseA, (std::vector<Polarity::Enum>{Polarity::ActiveLow}));

    // The same divide factor again sends nothing; another is sent; 0 is refused and the old one kept.
    manager->SetDivideFactor(0, 1, status);
    // The factor starts at 1, so setting 1 is no change.
    EXPECT_EQ(calls.updates, 0);
    manager->SetDivideFactor(0, 4, status);
    EXPECT_EQ(calls.updates, 1);
    manager->SetDivideFactor(0, 0, status);
    EXPECT_EQ(status, kErrBadEncoderDivideFactor);
    status = 0;
    EXPECT_EQ(manager->GetDivideFactor(0, status), 4u);
    EXPECT_EQ(manager->GetPosition(0, status), 42u);
}

TEST_F(EncoderManagers, AFailedReconfigurationRestoresTheOldSetting)
{
    auto manager = Counting();
    int32_t status = 0;
    manager->Reserve(0, status);
    ASSERT_EQ(status, 0);
    // Only one failure is planned, so that the attempt to restore the old setting can succeed.
    calls.failConfigures = 1;
    manager->SetFilter(0, false, status);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    status = 0;
    EXPECT_TRUE(manager->GetFilter(0, status)) << "the cache keeps the old value";
    // Unconfigure, the failed configure with the new value, then the old value again.
    EXPECT_EQ(calls.counterConfigures, 3);
}

TEST_F(EncoderManagers, WithoutAnEncoderEveryOperationSaysSo)
{
    Make({}, 4, BoardCapability::kTriggerDelay);
    // The board's own manager, built for a board without the encoder capability.
    EncoderManager& manager = *board->encoder;
    EXPECT_FALSE(manager.IsEncoderAvailable(0));
    int32_t status = 0;
    manager.Reserve(0, status);
    EXPECT_EQ(status, kErrEncoderUnavailable);
    struct Getter
    {
        const char* what;
        uint32_t (*get)(EncoderManager&, int32_t&);
        // What the getter returns along with the error: 1 for the polarities and the divide
        // factor, 0 for the rest. A caller that ignores the status thus never gets a divide factor
        // of 0.
        uint32_t unavailable;
    };
    const Getter getters[] = {
        {"phase A", [](EncoderManager& m, int32_t& s) -> uint32_t { return m.GetPhaseAPolarity(0, s); }, 1},
        {"phase B", [](EncoderManager& m, int32_t& s) -> uint32_t { return m.GetPhaseBPolarity(0, s); }, 1},
        {"divide factor", [](EncoderManager& m, int32_t& s) { return m.GetDivideFactor(0, s); }, 1},
        {"filter", [](EncoderManager& m, int32_t& s) -> uint32_t { return m.GetFilter(0, s); }, 0},
        {"counting mode", [](EncoderManager& m, int32_t& s) { return m.GetCountingMode(0, s); }, 0},
        {"enabled", [](EncoderManager& m, int32_t& s) -> uint32_t { return m.GetEnable(0, s); }, 0},
        {"position", [](EncoderManager& m, int32_t& s) -> uint32_t { return uint32_t(m.GetPosition(0, s)); }, 0},
    };
    for (const Getter& getter : getters) {
        // Cleared for each getter, or the error left by the previous one would satisfy the check.
        status = 0;
        EXPECT_EQ(getter.get(manager, status), getter.unavailable) << getter.what;
        EXPECT_EQ(status, kErrEncoderUnavailable) << getter.what;
    }
    status = 0;
    manager.ResetPosition(0, status);
    EXPECT_EQ(status, kErrEncoderUnavailable);
}

TEST_F(EncoderManagers, ThePositionFollowsTheEncoder)
{
    EncoderManager& manager = *board->encoder;
    int32_t status = 0;
    // Reading an unused encoder gives 0 without an error, as the status check after Reserve
    // confirms.
    EXPECT_EQ(manager.GetPosition(0, status), 0u) << "no unit uses the encoder yet";
    manager.Reserve(0, status);
    ASSERT_EQ(status, 0);
    Model().MoveEncoder(120);
    EXPECT_EQ(manager.GetPosition(0, status), 120u);
    Model().MoveEncoder(-20);
    EXPECT_EQ(manager.GetPosition(0, status), 100u);
    // Reset sets the position back to 0 while the unit keeps its reservation.
    manager.ResetPosition(0, status);
    EXPECT_EQ(manager.GetPosition(0, status), 0u);
    EXPECT_EQ(status, 0);

    manager.SetDivideFactor(0, 0, status);
    EXPECT_EQ(status, kErrBadEncoderDivideFactor);
}

} // namespace
} // namespace trigtest
