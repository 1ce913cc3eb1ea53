/*
 * Checks the mapping between signal types and pin types in both directions, how its errors are
 * reported, and the conversion of polarity numbers.
 */
#include "vexa/source/User/TriggerDrive/SignalTypes.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(SignalTypes, EachSignalTypeHasItsPinAndBack)
{
    struct Case
    {
        uint32_t signal;
        TriggerPinType::Enum pin;
        int32_t status;
    };
    const Case cases[] = {
        {SignalType::ExternalTrigger, TriggerPinType::ExternalTrigger, 0},
        {SignalType::Qlnk, TriggerPinType::Qlnk, 0},
        {SignalType::IsoInput, TriggerPinType::IsoInput, 0},
        {SignalType::IsoOutput, TriggerPinType::IsoOutput, 0},
        {SignalType::Software, TriggerPinType::Software, 0},
        {SignalType::Status, TriggerPinType::ExternalTrigger, kErrBadSignalType},
        {SignalType::Encoder, TriggerPinType::ExternalTrigger, kErrBadSignalType},
        {SignalType::None, TriggerPinType::ExternalTrigger, kErrBadSignalType},
    };
    for (const Case& c : cases) {
        int32_t status = 0;
        EXPECT_EQ(SignalTypeToPinType(c.signal, status), c.pin) << c.signal;
        EXPECT_EQ(status, c.status) << c.signal;
        // Types without a pin all yield ExternalTrigger together with the error, so that pin
        // cannot lead back to the signal. Only rows that succeed are converted in reverse.
        if (c.status != 0)
            continue;
        EXPECT_EQ(PinTypeToSignalType(c.pin, status), c.signal);
        EXPECT_EQ(status, 0);
    }
    int32_t status = kErrTimeout;
    SignalTypeToPinType(SignalType::Status, status);
    EXPECT_EQ(status, kErrTimeout) << "an error already held stays";
    status = 0;
    EXPECT_EQ(PinTypeToSignalType(TriggerPinType::SpecialOut, status), SignalType::None);
    EXPECT_EQ(status, kErrBadSignalType);
}

// Zero is the one special value. The check with 2 shows that a number outside the pair 0 and 1 is
// not refused but counts as active low.
TEST(SignalTypes, OnlyPolarityZeroIsActiveHigh)
{
    EXPECT_EQ(ApiToInternalPolarity(0), Polarity::ActiveHigh);
    EXPECT_EQ(ApiToInternalPolarity(1), Polarity::ActiveLow);
    EXPECT_EQ(ApiToInternalPolarity(2), Polarity::ActiveLow);
}

} // namespace
