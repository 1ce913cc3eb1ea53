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
        if (c.status != 0)
            continue;
        EXPECT_EQ(PinTypeToSignalType(c.pin, status), c.signal);
        EXPECT_EQ(status, 0);
    }
    int32_t status = kErrTimeout;
    SignalTypeToPinType(SignalType::Status, status);
    EXPECT_EQ(status, kErrTimeout) << "an error already held stays";
    status = 0;
    EXPECT_EQ(PinTypeToSignalType(TriggerPinType::SpecialOutput, status), SignalType::None);
    EXPECT_EQ(status, kErrBadSignalType);
}

TEST(SignalTypes, OnlyPolarityZeroIsActiveHigh)
{
    EXPECT_EQ(ApiToInternalPolarity(0), Polarity::ActiveHigh);
    EXPECT_EQ(ApiToInternalPolarity(1), Polarity::ActiveLow);
    EXPECT_EQ(ApiToInternalPolarity(2), Polarity::ActiveLow);
}

TEST(SignalTypes, OldLineNumbers)
{
    struct Case
    {
        uint32_t old;
        bool known;
        SignalLine line;
    };
    const Case cases[] = {
        {0, true, {SignalType::ExternalTrigger, 0}},
        {3, true, {SignalType::ExternalTrigger, 3}},
        {4, true, {SignalType::Qlnk, 0}},
        {7, true, {SignalType::Qlnk, 3}},
        {8, false, {}},
        {11, false, {}},
        {12, true, {SignalType::Qlnk, 4}},
        {14, true, {SignalType::Qlnk, 6}},
        {15, false, {}},
        {0xFFFFFFFF, true, {SignalType::None, 0}},
    };
    for (const Case& c : cases) {
        SignalLine line{99, 99};
        ASSERT_EQ(OldLineToSignalLine(c.old, line), c.known) << c.old;
        if (!c.known)
            continue;
        EXPECT_EQ(line.type, c.line.type) << c.old;
        EXPECT_EQ(line.number, c.line.number) << c.old;
        if (line.type == SignalType::None)
            continue;
        uint32_t back = 0;
        ASSERT_TRUE(SignalLineToOldLine(line, back));
        EXPECT_EQ(back, c.old);
    }
    uint32_t old = 0;
    EXPECT_TRUE(SignalLineToOldLine({SignalType::Status, 9}, old));
    EXPECT_EQ(old, 9u);
    EXPECT_FALSE(SignalLineToOldLine({SignalType::Qlnk, 7}, old));
    EXPECT_FALSE(SignalLineToOldLine({SignalType::IsoInput, 0}, old));
}

} // namespace
