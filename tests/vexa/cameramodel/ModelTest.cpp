// Numeric and list-valued camera attributes: display conversion, validation, printing and applying; and the
// attribute list's building on top of them.
#include "tests/vexa/cameramodel/ModelUnit.h"

#include "vexa/source/User/CameraAttributes/CameraActionClock.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace cammodel {
namespace {

// Each test gets a new unit and status. Attributes made in a test body go away before the unit
// they refer to.
class Numeric : public ::testing::Test
{
protected:
    // Sets the multiplier before the offset, which fixes the formula as raw * multiplier + offset.
    // Default and Current are left at 0 for the test to change.
    std::unique_ptr<CameraAttributeNumeric> Make(int32_t min, int32_t max, uint32_t increment, double multiplier,
                                                 double offset, uint32_t precision)
    {
        auto attribute = std::make_unique<CameraAttributeNumeric>(&unit, "Gain", status);
        attribute->SetMin(min);
        attribute->SetMax(max);
        attribute->SetIncrement(increment);
        attribute->SetMultiplier(multiplier);
        attribute->SetOffset(offset);
        attribute->SetPrecision(precision);
        return attribute;
    }

    ModelUnit unit;
    int32_t status = 0;
};

TEST_F(Numeric, ConvertsRoundsAndValidatesDisplayValues)
{
    CameraAttributeNumeric attribute(&unit, "Gain", status);
    attribute.SetMax(1000);
    attribute.SetIncrement(2);
    attribute.SetMultiplier(0.5);
    attribute.SetOffset(10);
    attribute.SetPrecision(1);
    // The multiplier was set first, so the value is 100 * 0.5 + 10 = 60.
    EXPECT_DOUBLE_EQ(attribute.ToFormattedValue(100), 60.0);
    // With a precision of 1, 60.04 is first rounded to 60.0, and (60 - 10) / 0.5 gives raw 100, a
    // multiple of the increment 2.
    EXPECT_TRUE(attribute.SetCurrentFromDisplay(status, 60.04));
    EXPECT_EQ(attribute.GetCurrent(), 100);
    // 60.5 leads to raw 101, which is within the range but not a multiple of 2. A refused value
    // leaves the current one as it was.
    EXPECT_FALSE(attribute.SetCurrentFromDisplay(status, 60.5));
    EXPECT_EQ(status, kErrCameraAttributeRange);
    EXPECT_EQ(attribute.GetCurrent(), 100);

    // Rounding to the precision happens on the display value, as a double holds it.
    const struct
    {
        // 12.3449 goes to 12.34 in one step; rounding first to 12.345 and then again would give
        // 12.35. The double nearest to 1.005 lies slightly below it, so it rounds to 1.00 and raw
        // 100, not 101.
        double display;
        int32_t raw;
    } rounding[] = {{12.344, 1234}, {12.3449, 1234}, {12.345, 1235}, {1.005, 100}};
    for (const auto& row : rounding) {
        // The increment stays 0, so no step check interferes and only the rounding decides the raw
        // value.
        CameraAttributeNumeric hundredths(&unit, "Step", status);
        hundredths.SetMax(100000);
        hundredths.SetMultiplier(0.01);
        hundredths.SetPrecision(2);
        // A status of its own, because the shared one still holds the range error from above.
        int32_t own = 0;
        EXPECT_TRUE(hundredths.SetCurrentFromDisplay(own, row.display)) << row.display;
        EXPECT_EQ(hundredths.GetCurrent(), row.raw) << row.display;
    }
}

TEST_F(Numeric, RefusesDisplayValuesWithoutAnExactRawValue)
{
    // No multiplier is set, so it is 0 and the display formula cannot be inverted. The full int32
    // range shows that the refusal does not come from the limits, and even 0.0 is refused.
    CameraAttributeNumeric noDisplay(&unit, "Plain", status);
    noDisplay.SetMin(std::numeric_limits<int32_t>::min());
    noDisplay.SetMax(std::numeric_limits<int32_t>::max());
    for (double display : {5.0, 0.0}) {
        int32_t own = 0;
        EXPECT_FALSE(noDisplay.SetCurrentFromDisplay(own, display));
        EXPECT_EQ(own, kErrCameraAttributeRange);
    }
    // Full range, no step and a multiplier of 1: what is refused below is refused because it has
    // no int32 value.
    const auto wide = Make(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 1.0, 0.0, 0);
    // A value other than 0, so that a refused call which still wrote its result would be noticed.
    wide->SetCurrent(7);
    // 2147483648.0 is one more than the largest int32 and the tightest of the cases; NaN fails
    // every ordinary comparison.
    for (double display : {std::nan(""), 1e300, -1e300, 2147483648.0}) {
        int32_t own = 0;
        EXPECT_FALSE(wide->SetCurrentFromDisplay(own, display)) << display;
        EXPECT_EQ(own, kErrCameraAttributeRange);
        EXPECT_EQ(wide->GetCurrent(), 7);
    }
    // The bare conversion clamps to the int32 limits and turns NaN into 0. All three results lie
    // within the attribute's range, so the setter cannot detect bad input by validating the
    // converted value alone.
    EXPECT_EQ(wide->FromFormattedValue(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(wide->FromFormattedValue(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(wide->FromFormattedValue(std::nan("")), 0);
}

TEST_F(Numeric, StepsCountFromZeroForNegativeValuesToo)
{
    // The increment is unsigned, so the sign needs care: -6 taken as a uint32 is 4294967290, a
    // multiple of 10, and would pass, while -10 would become 4294967286 and fail.
    const auto tens = Make(-100, 100, 10, 1.0, 0.0, 0);
    EXPECT_TRUE(tens->IsValidValue(-10));
    EXPECT_FALSE(tens->IsValidValue(-6));
    // Counted from zero the valid values are -8, -4, 0, 4 and 8. Counted from the minimum they
    // would be -10, -6, -2, 2, 6 and 10, so 6 and -2 tell the two rules apart.
    const auto fours = Make(-10, 10, 4, 1.0, 0.0, 0);
    for (int32_t raw : {0, 4, 8, -4, -8})
        EXPECT_TRUE(fours->IsValidValue(raw)) << raw;
    // 11 is out of range, and -12 is a multiple of 4 but lies below the minimum.
    for (int32_t raw : {6, -2, 11, -12})
        EXPECT_FALSE(fours->IsValidValue(raw)) << raw;
    // An increment of 0 switches the step check off; the range still applies.
    const auto any = Make(-10, 10, 0, 1.0, 0.0, 0);
    EXPECT_TRUE(any->IsValidValue(-10));
    EXPECT_TRUE(any->IsValidValue(10));
    EXPECT_FALSE(any->IsValidValue(11));
}

TEST_F(Numeric, TheFirstOfOffsetAndMultiplierFixesTheOrder)
{
    CameraAttributeNumeric offsetFirst(&unit, "A", status);
    offsetFirst.SetOffset(2);
    offsetFirst.SetMultiplier(3);
    // Setting the offset again changes its value only. The order was fixed by the first call, so
    // the result is (4 + 1) * 3 = 15.
    offsetFirst.SetOffset(1);
    EXPECT_TRUE(offsetFirst.GetOffsetFirst());
    EXPECT_DOUBLE_EQ(offsetFirst.ToFormattedValue(4), (4 + 1) * 3.0);

    CameraAttributeNumeric multiplierFirst(&unit, "B", status);
    multiplierFirst.SetMultiplier(3);
    multiplierFirst.SetOffset(1);
    EXPECT_FALSE(multiplierFirst.GetOffsetFirst());
    // The same numbers in the other order give 4 * 3 + 1 = 13.
    EXPECT_DOUBLE_EQ(multiplierFirst.ToFormattedValue(4), 4 * 3.0 + 1);
    // The explicit setter overrides the order that the first call fixed.
    multiplierFirst.SetOffsetFirst(1);
    EXPECT_TRUE(multiplierFirst.GetOffsetFirst());
    // Printing follows the order too. It has to, since a reader of the text takes the formula from
    // whichever of the two comes first.
    EXPECT_TRUE(Printed([&](FILE* f) {
                    uint32_t level = 0;
                    multiplierFirst.PrintHeader(f, level);
                }).find("Offset (1.000000)\n         Multiplier (3.000000)") != std::string::npos);
}

TEST_F(Numeric, PrintsItsWholeBlock)
{
    // An untouched attribute has zeros throughout and prints Multiplier before Offset, so offset
    // first is not the initial state.
    CameraAttributeNumeric fresh(&unit, "New", status);
    EXPECT_EQ(Printed([&](FILE* f) {
                  uint32_t level = 0;
                  fresh.PrintHeader(f, level);
              }),
              "Attribute (New) {\n"
              "   Value (Integer) {\n"
              "      Min (0)\n      Max (0)\n      Increment (0)\n"
              "      Display {\n"
              "         Multiplier (0.000000)\n         Offset (0.000000)\n         Precision (0)\n"
              "         Units ()\n"
              "      }\n"
              "      Default (0)\n      Current (0)\n"
              "   }\n"
              "}\n");

    const auto gain = Make(0, 255, 1, 1.0, 0.0, 0);
    gain->SetUnits("dB", status);
    gain->SetCurrent(12);
    // Starting at level 1 shifts each line by three spaces. The level is passed by reference, and
    // the check after the print makes sure that it comes back unchanged, so that the caller's next
    // lines keep their indent.
    uint32_t level = 1;
    EXPECT_EQ(Printed([&](FILE* f) { gain->PrintHeader(f, level); }), "   Attribute (Gain) {\n"
                                                                      "      Value (Integer) {\n"
                                                                      "         Min (0)\n"
                                                                      "         Max (255)\n"
                                                                      "         Increment (1)\n"
                                                                      "         Display {\n"
                                                                      "            Multiplier (1.000000)\n"
                                                                      "            Offset (0.000000)\n"
                                                                      "            Precision (0)\n"
                                                                      "            Units (dB)\n"
                                                                      "         }\n"
                                                                      "         Default (0)\n"
                                                                      "         Current (12)\n"
                                                                      "      }\n"
                                                                      "   }\n");
    EXPECT_EQ(level, 1u);
}

TEST_F(Numeric, KeepsTinyMultipliersAndOddTextsReadable)
{
    const auto tiny = Make(0, 10, 0, 1e-7, -2e-9, 0);
    // The units hold the two awkward characters: a closing parenthesis inside the text and a
    // backslash at its end.
    tiny->SetUnits("m)s\\", status);
    const std::string text = Printed([&](FILE* f) {
        uint32_t level = 0;
        tiny->PrintHeader(f, level);
    });
    // Six decimals would write both as zero: they keep their digits instead.
    EXPECT_NE(text.find("Multiplier (1e-07)"), std::string::npos) << text;
    EXPECT_NE(text.find("Offset (-2e-09)"), std::string::npos) << text;
    // The parenthesis is written as `\)`. A space follows the last backslash, since `\)` there
    // would read as an escaped parenthesis and leave the entry open.
    EXPECT_NE(text.find("Units (m\\)s\\ )"), std::string::npos) << text;
}

TEST(NumericCopy, ACopyKeepsEveryFieldUnderNewIds)
{
    ModelUnit unit;
    // A second unit, so that the copy's unit can be told from the source's.
    ModelUnit other;
    int32_t status = 0;
    CameraAttributeNumeric source(&unit, "Exposure", status);
    // Offset before multiplier, which is not the initial order, so a copy that lost the order
    // would print differently.
    source.SetOffset(1.5);
    source.SetMultiplier(2);
    source.SetMin(-4);
    source.SetMax(40);
    source.SetCurrent(8);
    source.SetUnits("ms", status);
    source.AppendAction(new CameraActionClock(&unit), status);
    // The caller owns the copy. It is declared after `other` and therefore destroyed before it.
    std::unique_ptr<CameraAttributeNumeric> copy(source.Clone(&other, status));
    ASSERT_EQ(status, 0);
    EXPECT_NE(copy->GetId(), source.GetId());
    EXPECT_EQ(copy->GetUnit(), &other);
    // The copy's action is a new object with an id of its own, not a shared one.
    EXPECT_NE(copy->GetAction(0)->GetId(), source.GetAction(0)->GetId());
    const auto print = [](const CameraAttributeNumeric& attribute) {
        return Printed([&](FILE* f) {
            uint32_t level = 0;
            attribute.PrintHeader(f, level);
        });
    };
    // Comparing the printed blocks checks limits, units, current value and formula order in one
    // go; a difference shows up as text.
    EXPECT_EQ(print(*copy), print(source));
}

// Unit and status are new for each test, as in the numeric tests.
class ListValued : public ::testing::Test
{
protected:
    ModelUnit unit;
    int32_t status = 0;
};

TEST_F(ListValued, PrintsValuesThenOwnActionsThenDefaultAndCurrent)
{
    CameraAttributeList list(&unit, status);
    const uint32_t mode = list.CreateStringAttribute("Mode", status);
    // The list hands out ids. The cast turns the found object back into the list-valued type, and
    // would give null for a numeric attribute.
    auto* attribute = dynamic_cast<CameraAttributeString*>(list.FindActionListFromId(mode));
    ASSERT_NE(attribute, nullptr);
    const uint32_t high = attribute->CreateValue("High", status);
    attribute->CreateValue("Low", status);
    // The action is added after the values but is printed between them and Default, at the
    // attribute's own level, not inside a Name block.
    attribute->AppendAction(new CameraActionClock(&unit), status);
    attribute->SetDefault("Low", status);
    attribute->SetCurrent("High", status);
    const uint32_t gain = list.CreateNumericAttribute("Gain", status);
    // Puts Gain under the value High of Mode. In the expected text it appears only there and no
    // longer as a root of its own.
    list.ConnectAttributes(mode, gain, high, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Printed([&](FILE* f) { list.Print(f, 0); }), "Attribute (Mode) {\n"
                                                           "   Value (List) {\n"
                                                           "      Name (High) {\n"
                                                           "         Attribute (Gain) {\n"
                                                           "            Value (Integer) {\n"
                                                           "               Min (0)\n"
                                                           "               Max (0)\n"
                                                           "               Increment (0)\n"
                                                           "               Display {\n"
                                                           "                  Multiplier (0.000000)\n"
                                                           "                  Offset (0.000000)\n"
                                                           "                  Precision (0)\n"
                                                           "                  Units ()\n"
                                                           "               }\n"
                                                           "               Default (0)\n"
                                                           "               Current (0)\n"
                                                           "            }\n"
                                                           "         }\n"
                                                           "      }\n"
                                                           "      Name (Low) {\n"
                                                           "      }\n"
                                                           "      Action (Clock) {\n"
                                                           "         Frequency (0.000000)\n"
                                                           "      }\n"
                                                           "      Default (Low)\n"
                                                           "      Current (High)\n"
                                                           "   }\n"
                                                           "}\n");
}

TEST_F(ListValued, RunsTheCurrentValueWhateverItsCase)
{
    CameraAttributeString attribute(&unit, "Rate", status);
    // Without values there is nothing at index 0, and the call returns null.
    CameraActionList* fast = attribute.GetValue(0);
    EXPECT_EQ(fast, nullptr);
    attribute.CreateValue("HIGH", status);
    attribute.CreateValue("Low", status);
    auto* clock = new CameraActionClock(&unit);
    clock->SetFreq(40e6);
    // The action belongs to the value and the next one to the attribute itself. They set different
    // frequencies, so the unit shows which had the last word.
    attribute.GetValue(0)->AppendAction(clock, status);
    auto* own = new CameraActionClock(&unit);
    own->SetFreq(10e6);
    attribute.AppendAction(own, status);

    // The value was created as "HIGH"; the lookup ignores case. Its 40e6 prevails over the
    // attribute's own 10e6.
    attribute.SetCurrent("high", status);
    attribute.Initialize(status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(unit.Number(kAttrInternalClockFrequency), 40e6);

    // No value has this name, so only the attribute's own action is left to run, and it replaces
    // the 40e6 from before with 10e6.
    attribute.SetCurrent("Medium", status);
    attribute.Initialize(status);
    EXPECT_DOUBLE_EQ(unit.Number(kAttrInternalClockFrequency), 10e6);
}

TEST_F(ListValued, ACopyHasNewIdsForItselfItsValuesAndTheirActions)
{
    CameraAttributeString attribute(&unit, "Rate", status);
    const uint32_t value = attribute.CreateValue("Fast", status);
    attribute.GetValue(0)->AppendAction(new CameraActionClock(&unit), status);
    attribute.SetCurrent("Fast", status);
    // Cloned onto the same unit, so the new ids cannot be explained by a change of unit.
    std::unique_ptr<CameraAttributeString> copy(attribute.Clone(&unit, status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(copy->GetNumValues(), 1u);
    EXPECT_NE(copy->GetValue(0)->GetId(), value);
    // The source's value id must not lead anywhere in the copy, or an edit meant for one could
    // reach the other.
    EXPECT_EQ(copy->FindActionListFromId(value), nullptr);
    EXPECT_NE(copy->GetValue(0)->GetAction(0)->GetId(), attribute.GetValue(0)->GetAction(0)->GetId());
    EXPECT_STREQ(copy->GetCurrentValueName(), "Fast");
    // Deleting by the source's id finds nothing in the copy and leaves its value in place.
    copy->DeleteValue(value);
    EXPECT_EQ(copy->GetNumValues(), 1u);
}

TEST_F(ListValued, SettingByNameReinitializesTheUnitAndIsRefusedWhileRunning)
{
    CameraAttributeList list(&unit, status);
    const uint32_t gain = list.CreateNumericAttribute("gain", status);
    auto* numeric = dynamic_cast<CameraAttributeNumeric*>(list.FindActionListFromId(gain));
    numeric->SetMax(100);
    // With the initial multiplier of 0 every display value would be refused. With 1 and no offset,
    // the display value and the raw value are both 42.
    numeric->SetMultiplier(1);
    list.SetAttributeNumeric("GAIN", status, 42);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.GetAttributeNumericRaw("Gain", status), 42u);
    // A successful set takes the unit back to Preinitialized and then up to Initialized, so that
    // the new value is applied.
    EXPECT_EQ(unit.steps, (std::vector<uint32_t>{ExecutionState::Preinitialized, ExecutionState::Initialized}));
    list.SetAttributeNumeric("gain", status, 420);
    EXPECT_EQ(status, kErrCameraAttributeRange);

    unit.state = ExecutionState::Running;
    // The shared status still holds the range error from the set to 420, so the refusal while
    // running gets its own.
    int32_t running = 0;
    list.SetAttributeNumeric("gain", running, 50);
    EXPECT_EQ(running, kErrAcquisitionInProgress);
    // 50 is within the range, so the running state alone refuses it. The value is still 42 after
    // both failed calls.
    EXPECT_EQ(numeric->GetCurrent(), 42);
}

TEST_F(ListValued, CopyingAListOntoItselfKeepsIt)
{
    CameraAttributeList list(&unit, status);
    list.CreateStringAttribute("Mode", status);
    // Source and target are the same object. A copy that emptied its target before reading the
    // source would lose Mode here.
    list.CopyFrom(list, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.GetNumRoots(), 1u);
}

} // namespace
} // namespace cammodel
