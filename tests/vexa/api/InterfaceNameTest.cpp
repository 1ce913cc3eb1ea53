/*
 * Checks the text handling behind interface names with tables of inputs and expected results. The
 * cases cover sorting a name by its prefix, cutting off a unit number, parsing hexadecimal text
 * and turning a name into a file name. Results come back through return values and reference
 * parameters, so the tests share no state.
 */
#include "vexa/source/User/Interface/InterfaceName.h"

#include <gtest/gtest.h>

using namespace InterfaceName;

namespace {

TEST(InterfaceName, PrefixesAreMatchedWithoutRegardToCase)
{
    struct Case
    {
        const char* name;
        Form form;
        const char* rest;
    };
    // The colon is part of a prefix: "serial1A2B" lacks it and counts as a file, for which the
    // rest is empty. Classify leaves a unit number such as "::0" in the rest.
    const Case cases[] = {
        {"SERIAL:1A2B3C4D", Form::SerialNumber, "1A2B3C4D"},
        {"serial:1a2b3c4d", Form::SerialNumber, "1a2b3c4d"},
        {"Serial:1A2B3C4D::0", Form::SerialNumber, "1A2B3C4D::0"},
        {"boardindex:10", Form::BoardIndex, "10"},
        {"interfaceType:9560", Form::InterfaceType, "9560"},
        {"img0", Form::InterfaceFile, ""},
        {"serial1A2B", Form::InterfaceFile, ""},
    };
    for (const Case& c : cases) {
        std::string rest;
        EXPECT_EQ(Classify(c.name, rest), c.form) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(InterfaceName, TheUnitNumberFollowsTheFirstDoubleColon)
{
    struct Case
    {
        const char* name;
        uint32_t unit;
        const char* left;
    };
    // Digits are read up to the first other character, so "2rest" gives 2, and a suffix without
    // digits gives 0. The name is cut at the first "::" either way.
    const Case cases[] = {
        {"img0", 0, "img0"},   {"img0::1", 1, "img0"}, {"1A2B3C4D::0", 0, "1A2B3C4D"},
        {"img0::", 0, "img0"}, {"img0::x", 0, "img0"}, {"img1.vif::2rest", 2, "img1.vif"},
        {"a::3::4", 3, "a"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(StripUnitNumber(name), c.unit) << c.name;
        EXPECT_EQ(name, c.left) << c.name;
    }
}

TEST(InterfaceName, OnlyAWholeHexadecimalNumberIsANumber)
{
    EXPECT_EQ(ParseHex("1A2B3C4D"), 0x1A2B3C4Du);
    EXPECT_EQ(ParseHex("01a2b3c4"), 0x01A2B3C4u);
    EXPECT_EQ(ParseHex("10"), 0x10u) << "board index 10 is the seventeenth board";
    EXPECT_EQ(ParseHex("0x9560"), 0x9560u);
    EXPECT_EQ(ParseHex("FFFFFFFF"), 0xFFFFFFFFu);
    // "100000000" has nine digits and would need 33 bits.
    for (const char* text : {"", "0x", "12G4", " 12", "-1", "100000000", "1A2B::"})
        EXPECT_FALSE(ParseHex(text).has_value()) << '"' << text << '"';
}

TEST(InterfaceName, AFileNameGetsItsExtensionAndMustFitItsBuffer)
{
    EXPECT_EQ(FileNameOf("img1"), "img1.vif");
    EXPECT_EQ(FileNameOf("IMG1.VIF"), "img1.vif");
    EXPECT_EQ(FileNameOf("Camera.vif.old"), "camera.vif.old");
    EXPECT_EQ(FileNameOf(std::string(251, 'a')), std::string(251, 'a') + ".vif") << "255 characters and the NUL";
    EXPECT_FALSE(FileNameOf(std::string(252, 'a')).has_value());
    EXPECT_FALSE(FileNameOf(std::string(300, 'a') + ".vif").has_value());
}

} // namespace
