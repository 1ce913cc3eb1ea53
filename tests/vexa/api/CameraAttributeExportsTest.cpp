// The camera-attribute exports on the model board with the driver's camera model: a model built and walked only
// through them, the by-name setters, and the refusals of the family.
#include "tests/support/CommaLocale.h"
#include "tests/support/Environment.h"
#include "tests/vexa/api/ExportFixture.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace apitest {
namespace {

// Puts the driver's own camera model into the fixture's unit. Build makes the model that most
// tests share, and WalkAll turns whatever the model holds into text by way of Walk and Name, so a
// test can compare a whole tree with one string.
class CameraAttributeExports : public ExportTest
{
protected:
    // The factory and both list creators are in place before the session opens, and the unit is
    // preinitialized last, because editing the model by id depends on that state.
    void SetUp() override
    {
        ExportTest::SetUp();
        InstallCameraModelFactory(&CameraFileModel::Create);
        // The camera file that a test stores under a bare name ends up in this directory.
        std::filesystem::create_directories(test::RootPath("disk/c/qv-vexa/data"));
        // The unit's camera model, as the driver's start-up installs it.
        boardParts.createCameraAttributeList = [](VEXAAcqUnit& owner, int32_t& status) -> UnitCameraList* {
            return new CameraAttributeList(&owner, status);
        };
        boardParts.createCameraActionList = [](VEXAAcqUnit& owner, const char* name,
                                               int32_t& status) -> UnitCameraList* {
            return new CameraActionList(&owner, name, status);
        };
        OpenSession();
        Preinitialize();
    }
    // Takes back the three hooks that SetUp installed, so that a later test does not get this
    // camera model by accident.
    void TearDown() override
    {
        InstallCameraModelFactory(nullptr);
        boardParts.createCameraAttributeList = nullptr;
        boardParts.createCameraActionList = nullptr;
        ExportTest::TearDown();
    }
    // Build's edits by id need this state: once a set by name has succeeded, the same kind of edit
    // answers kErrCameraModelNotEditable.
    void Preinitialize()
    {
        // The reference stays in scope for the whole function, so the board is held while its unit
        // is used.
        ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId);
        ASSERT_TRUE(reference);
        int32_t status = 0;
        reference.GetAcqUnit()->ChangeExecutionState(ExecutionState::Preinitialized, status);
        ASSERT_EQ(status, 0);
    }

    // Asks twice: the first call, without a buffer, gives the size, and the second fills the
    // string. The size counts the terminator, so Mode reports 5 and the last character is cut off
    // again. The function relies on a size of at least 1.
    std::string Name(uint32_t listId, uint32_t& kind)
    {
        uint32_t size = 0;
        EXPECT_EQ(qvvexauCameraAttributeGetInfo(sessionId, listId, &size, nullptr, &kind), 0);
        std::string name(size, '\0');
        EXPECT_EQ(qvvexauCameraAttributeGetInfo(sessionId, listId, &size, name.data(), &kind), 0);
        name.resize(size - 1);
        return name;
    }

    /// The attribute and what hangs under it, as text, through the by-id readers alone.
    void Walk(uint32_t attributeId, std::ostringstream& out, int depth)
    {
        // The kinds seen here are 0 for a number, 1 for an attribute with a list of values and 2
        // for a value or action list. The 9 is none of them, so a kind that was never set shows up
        // in the text.
        uint32_t kind = 9;
        // Name stores the kind that is printed later in the same statement. That works because
        // C++17 evaluates the operands of << from left to right.
        out << std::string(depth * 2, ' ') << Name(attributeId, kind) << " kind " << kind;
        // A numeric attribute has neither values nor children, so its line is complete here and
        // the walk goes no deeper.
        if (kind == 0) {
            uint32_t current = 0, defaultValue = 0, min = 0, max = 0, increment = 0, precision = 0, length = 0;
            double multiplier = 0, offset = 0;
            uint8_t offsetFirst = 9;
            EXPECT_EQ(qvvexauCameraAttributeNumericGetCurrent(sessionId, attributeId, &current), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetDefault(sessionId, attributeId, &defaultValue), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetMin(sessionId, attributeId, &min), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetMax(sessionId, attributeId, &max), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetIncrement(sessionId, attributeId, &increment), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetPrecision(sessionId, attributeId, &precision), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetMultiplier(sessionId, attributeId, &multiplier), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetOffset(sessionId, attributeId, &offset), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetOffsetFirst(sessionId, attributeId, &offsetFirst), 0);
            EXPECT_EQ(qvvexauCameraAttributeNumericGetUnitsSize(sessionId, attributeId, &length), 0);
            // Unlike the size of a name, this length leaves out the terminator: ms reports 2 and
            // needs three bytes. The x filler would show in the output if the terminator were not
            // written.
            std::string units(length + 1, 'x');
            EXPECT_EQ(qvvexauCameraAttributeNumericGetUnits(sessionId, attributeId, units.data()), 0);
            // The exports carry signed numbers in unsigned words, so the casts turn 4294967286
            // back into the -10 that was set.
            out << " " << int32_t(current) << "/" << int32_t(defaultValue) << " [" << int32_t(min) << ", "
                << int32_t(max) << "] +" << increment << " p" << precision << " x" << multiplier << " o" << offset
                << (offsetFirst ? " offset first" : "") << " (" << units.c_str() << ")\n";
            return;
        }
        uint32_t length = 0;
        // Current and default are read the same way: a null buffer asks for the length without its
        // terminator, and the second call gets one byte more than that.
        EXPECT_EQ(qvvexauCameraAttributeStringGetCurrent(sessionId, attributeId, &length, nullptr), 0);
        std::string current(length + 1, 'x');
        EXPECT_EQ(qvvexauCameraAttributeStringGetCurrent(sessionId, attributeId, &length, current.data()), 0);
        EXPECT_EQ(qvvexauCameraAttributeStringGetDefault(sessionId, attributeId, &length, nullptr), 0);
        std::string defaultName(length + 1, 'x');
        EXPECT_EQ(qvvexauCameraAttributeStringGetDefault(sessionId, attributeId, &length, defaultName.data()), 0);
        out << " current " << current.c_str() << " default " << defaultName.c_str() << "\n";
        uint32_t count = 0;
        EXPECT_EQ(qvvexauCameraAttributeGetNumValues(sessionId, attributeId, &count), 0);
        // The id readers take no array size, so the vector must have exactly the count that was
        // reported just before.
        std::vector<uint32_t> values(count);
        EXPECT_EQ(qvvexauCameraAttributeGetValueIds(sessionId, attributeId, values.data()), 0);
        for (uint32_t value : values) {
            uint32_t valueKind = 9;
            const std::string valueName = Name(value, valueKind);
            // One extra space sets a value between its attribute and its children: Mode starts at
            // column 0, High at 1 and Exposure, walked with depth 2, at 4.
            out << std::string(depth * 2 + 1, ' ') << valueName << " kind " << valueKind << "\n";
            uint32_t children = 0;
            // Children are asked for by attribute and value name, not by the id of the value,
            // because a child hangs under one value of one attribute.
            EXPECT_EQ(qvvexauCameraAttributeGetNumChildren(sessionId, attributeId, valueName.c_str(), &children), 0);
            std::vector<uint32_t> childIds(children);
            EXPECT_EQ(qvvexauCameraAttributeGetChildrenIds(sessionId, attributeId, valueName.c_str(), childIds.data()),
                      0);
            for (uint32_t child : childIds)
                Walk(child, out, depth + 2);
        }
    }
    // Starts from the roots alone. Connected attributes are reached only through their parents, so
    // one that was connected and still counted as a root would appear twice.
    std::string WalkAll()
    {
        std::ostringstream out;
        uint32_t roots = 0;
        EXPECT_EQ(qvvexauCameraAttributeGetNumRoots(sessionId, &roots), 0);
        std::vector<uint32_t> ids(roots);
        EXPECT_EQ(qvvexauCameraAttributeGetRootIds(sessionId, ids.data()), 0);
        for (uint32_t id : ids)
            Walk(id, out, 0);
        return out.str();
    }

    /// Mode (High, Low) with Exposure under High, and a root Gain.
    void Build(uint32_t& mode, uint32_t& high, uint32_t& exposure)
    {
        // These two ids stay local; the tests need only the three handed back. A failed ASSERT
        // below returns from Build alone, and the calling test would go on with ids that may still
        // be 0.
        uint32_t low = 0, gain = 0;
        ASSERT_EQ(qvvexauCameraAttributeStringCreate(sessionId, "Mode", &mode), 0);
        ASSERT_EQ(qvvexauCameraAttributeStringCreateValue(sessionId, mode, "High", &high), 0);
        ASSERT_EQ(qvvexauCameraAttributeStringCreateValue(sessionId, mode, "Low", &low), 0);
        // Current and default are set to different values, here and for Exposure, so that readers
        // that were mixed up would show in the walk.
        ASSERT_EQ(qvvexauCameraAttributeStringSetCurrent(sessionId, mode, "High"), 0);
        ASSERT_EQ(qvvexauCameraAttributeStringSetDefault(sessionId, mode, "Low"), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericCreate(sessionId, "Exposure", &exposure), 0);
        // The conversion wraps -10 to 4294967286, which has the same bits; the model reads the
        // word as signed again.
        ASSERT_EQ(qvvexauCameraAttributeNumericSetMin(sessionId, exposure, uint32_t(-10)), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetMax(sessionId, exposure, 1000), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetIncrement(sessionId, exposure, 2), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetCurrent(sessionId, exposure, 100), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetDefault(sessionId, exposure, 50), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetPrecision(sessionId, exposure, 2), 0);
        // The offset comes first, so the formula adds before it multiplies.
        ASSERT_EQ(qvvexauCameraAttributeNumericSetOffset(sessionId, exposure, 1.5), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetMultiplier(sessionId, exposure, 0.5), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericSetUnits(sessionId, exposure, "ms"), 0);
        // Hangs Exposure under High, one value of Mode. From here on Exposure is no root, which
        // leaves Mode and Gain at the top.
        ASSERT_EQ(qvvexauConnectCameraAttributes(sessionId, mode, exposure, high), 0);
        ASSERT_EQ(qvvexauCameraAttributeNumericCreate(sessionId, "Gain", &gain), 0);
        // Gain gets nothing but a maximum. Its other fields stay at 0, which shows in the walk as
        // 0/0 [0, 255] +0 p0 x0 o0.
        ASSERT_EQ(qvvexauCameraAttributeNumericSetMax(sessionId, gain, 255), 0);
    }
};

TEST_F(CameraAttributeExports, AModelBuiltThroughTheExportsWalksAsBuilt)
{
    uint32_t mode = 0, high = 0, exposure = 0;
    Build(mode, high, exposure);
    // Taken before anything is stored or deleted, so the text shows the model just as Build left
    // it.
    const std::string built = WalkAll();
    EXPECT_EQ(built, "Mode kind 1 current High default Low\n"
                     " High kind 2\n"
                     "    Exposure kind 0 100/50 [-10, 1000] +2 p2 x0.5 o1.5 offset first (ms)\n"
                     " Low kind 2\n"
                     "Gain kind 0 0/0 [0, 255] +0 p0 x0 o0 ()\n");

    // Storing reads the unit's tap geometry too, which the fixture's unit has as the board has.
    ASSERT_EQ(qvvexauStoreCameraConfig(sessionId, "built.vcf"), 0);
    const std::string file = test::ReadRootFile("disk/c/qv-vexa/data/built.vcf");
    // Looks only for the name in its parentheses, so the check does not depend on the layout of
    // the rest of the file.
    EXPECT_NE(file.find("(Exposure)"), std::string::npos) << file;
    // Deleting the attribute takes its values High and Low along, and with High the Exposure
    // connected to it; Gain, the other root, is untouched.
    ASSERT_EQ(qvvexauCameraAttributeDelete(sessionId, mode), 0);
    EXPECT_EQ(WalkAll(), "Gain kind 0 0/0 [0, 255] +0 p0 x0 o0 ()\n") << "what hung under Mode went with it";
}

TEST_F(CameraAttributeExports, ByNameSetsReinitialiseAndFallBackToTheOtherKind)
{
    uint32_t mode = 0, high = 0, exposure = 0;
    Build(mode, high, exposure);
    // Display (raw + 1.5) x 0.5: raw 100 reads 50.75.
    double value = 0;
    ASSERT_EQ(imgGetCameraAttributeNumeric(sessionId, "exposure", &value), 0) << "names are found without case";
    EXPECT_DOUBLE_EQ(value, 50.75);
    char text[64];
    // The text reader also answers for a numeric attribute, with the displayed value in six
    // decimals and not the raw 100.
    ASSERT_EQ(imgGetCameraAttributeString(sessionId, "Exposure", text, sizeof text), 0);
    EXPECT_STREQ(text, "50.750000");
    char shortText[4];
    ASSERT_EQ(imgGetCameraAttributeString(sessionId, "Exposure", shortText, sizeof shortText), 0);
    EXPECT_STREQ(shortText, "50");
    // The x makes the terminator visible: with room for a single byte, the result is an empty text
    // and still a success.
    shortText[0] = 'x';
    ASSERT_EQ(imgGetCameraAttributeString(sessionId, "Exposure", shortText, 1), 0);
    EXPECT_EQ(shortText[0], '\0') << "a buffer of one is terminated";

    // A text without a number sets no numeric attribute; a name that is none keeps its own refusal.
    EXPECT_EQ(imgSetCameraAttributeString(sessionId, "Exposure", "abc"), kErrCameraAttributeRange);
    EXPECT_EQ(imgSetCameraAttributeString(sessionId, "Missing", "abc"), kErrCameraAttributeNotFound);

    // Raw 99 is no multiple of the increment: refused, kept, and the unit is left preinitialized.
    EXPECT_EQ(imgSetCameraAttributeNumeric(sessionId, "Exposure", 50.25), kErrCameraAttributeRange);
    EXPECT_EQ(imgGetCameraAttributeNumeric(sessionId, "Exposure", &value), 0);
    EXPECT_DOUBLE_EQ(value, 50.75);
    // The text is converted to a number and then goes the same way: 1.75 / 0.5 - 1.5 = 2, which
    // lies on a step and is stored as the raw value.
    EXPECT_EQ(imgSetCameraAttributeString(sessionId, "Exposure", "1.75"), 0);
    uint32_t raw = 0;
    EXPECT_EQ(qvvexauCameraAttributeNumericGetCurrent(sessionId, exposure, &raw), 0);
    EXPECT_EQ(raw, 2u);
    // A number set on a list-valued attribute names its value; and by-id edits are now refused.
    EXPECT_EQ(imgSetCameraAttributeNumeric(sessionId, "Mode", 8.0), 0);
    EXPECT_EQ(imgGetCameraAttributeString(sessionId, "Mode", text, sizeof text), 0);
    EXPECT_STREQ(text, "8");
    EXPECT_EQ(qvvexauCameraAttributeNumericSetCurrent(sessionId, exposure, 4), kErrCameraModelNotEditable);
    EXPECT_EQ(qvvexauCameraAttributeNumericSetOffsetFirst(sessionId, exposure, 0), 0) << "the one ungated change";
    // The raw value is still 2, so the refused edit has not written its 4.
    EXPECT_EQ(qvvexauCameraAttributeNumericGetCurrent(sessionId, exposure, &raw), 0);
    EXPECT_EQ(raw, 2u);
}

TEST_F(CameraAttributeExports, ANumberNamesAListValueWithADecimalPointInAHostWithADecimalComma)
{
    uint32_t gamma = 0, value = 0;
    // The model is built before the locale changes, so the value names are plain text and only the
    // number set below has to be formatted.
    ASSERT_EQ(qvvexauCameraAttributeStringCreate(sessionId, "Gamma", &gamma), 0);
    ASSERT_EQ(qvvexauCameraAttributeStringCreateValue(sessionId, gamma, "1", &value), 0);
    ASSERT_EQ(qvvexauCameraAttributeStringCreateValue(sessionId, gamma, "2.5", &value), 0);
    // Holds the decimal comma until the end of the test. A number formatted by the host's rules
    // would read 2,5 and miss the value named 2.5.
    const test::CommaLocale comma;
    EXPECT_EQ(imgSetCameraAttributeNumeric(sessionId, "Gamma", 2.5), 0);
    // Read after the set, this shows that the call has left the host's own number format in force
    // instead of switching it for good.
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
    char text[16];
    ASSERT_EQ(imgGetCameraAttributeString(sessionId, "Gamma", text, sizeof text), 0);
    EXPECT_STREQ(text, "2.5");
}

TEST_F(CameraAttributeExports, RefusalsAndCopies)
{
    uint32_t mode = 0, high = 0, exposure = 0;
    Build(mode, high, exposure);
    uint32_t kind = 9;
    EXPECT_EQ(Name(0, kind), "DefaultActions");
    EXPECT_EQ(kind, 2u) << "id 0 is the default action list";
    // The 7 shows that the count of 0 for a numeric attribute is really written; having no values
    // is a success and not a refusal.
    uint32_t count = 7;
    EXPECT_EQ(qvvexauCameraAttributeGetNumValues(sessionId, exposure, &count), 0);
    EXPECT_EQ(count, 0u);
    // High is a value of Mode and not an attribute, so it has no values to count.
    EXPECT_EQ(qvvexauCameraAttributeGetNumValues(sessionId, high, &count), kErrInvalidArgument);
    EXPECT_EQ(qvvexauCameraAttributeNumericSetCurrent(sessionId, mode, 1), kErrInvalidArgument) << "wrong kind";
    EXPECT_EQ(qvvexauCameraAttributeNumericSetCurrent(sessionId, 0xFFFFFF, 1), kErrInvalidArgument);
    EXPECT_EQ(qvvexauCameraAttributeGetNumChildren(sessionId, 0xFFFFFF, "High", &count), kErrCameraAttributeNotFound);
    // This failure overwrites the count with the largest word. A caller that sizes an array by it
    // must look at the result code first.
    EXPECT_EQ(count, 0xFFFFFFFFu);
    // Exposure already hangs under High, so repeating the connection that Build made is refused.
    EXPECT_EQ(qvvexauConnectCameraAttributes(sessionId, mode, exposure, high), kErrCameraAttributeNotFound)
        << "only a root can be connected";
    // The unknown session and the null name are both wrong, and the code shows that the name is
    // checked first. With its arguments in order, the next call is refused for the session.
    EXPECT_EQ(qvvexauCameraAttributeStringSetCurrent(0x7777, mode, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauCameraAttributeNumericSetCurrent(0x7777, exposure, 1), kErrInvalidInterfaceOrSession);
    uint8_t valid = 9;
    // Valid means within the range and on a step of the increment: -10 is the minimum and a
    // multiple of 2, while -5 lies in the range but between two steps.
    EXPECT_EQ(qvvexauCameraAttributeNumericGetUnformattedValueIsValid(sessionId, exposure, -10, &valid), 0);
    EXPECT_EQ(valid, 1u);
    EXPECT_EQ(qvvexauCameraAttributeNumericGetUnformattedValueIsValid(sessionId, exposure, -5, &valid), 0);
    EXPECT_EQ(valid, 0u);

    // A rename whose connections cannot follow renames nothing.
    EXPECT_EQ(qvvexauCameraAttributeStringValueSetName(sessionId, 0x7FFFFFF0, high, "Lost"),
              kErrCameraAttributeNotFound);
    EXPECT_EQ(qvvexauCameraAttributeStringValueSetName(sessionId, mode, 0x7FFFFFF0, "Lost"), kErrInvalidArgument);
    EXPECT_EQ(Name(high, kind), "High");
    // Exposure is still found under the old name. Children are looked up by value name, so a
    // half-done rename would have lost it.
    EXPECT_EQ(qvvexauCameraAttributeGetNumChildren(sessionId, mode, "High", &count), 0);
    EXPECT_EQ(count, 1u);

    // A detached copy of High becomes a value of Mode once added, under the id it was handed out with.
    uint32_t handle = 0;
    ASSERT_EQ(qvvexauCameraAttributeStringCopyValue(sessionId, high, &handle), 0);
    // The add call takes the id by address and may replace it, so the first add works on a copy
    // and the handle stays available for comparison.
    uint32_t reference = handle;
    ASSERT_EQ(qvvexauCameraAttributeStringValueAdd(sessionId, mode, &reference), 0);
    EXPECT_EQ(reference, handle) << "the copy keeps the id it was handed out with";
    // The rename reaches the new value through Mode, which shows that the kept id now names a
    // value of that attribute.
    ASSERT_EQ(qvvexauCameraAttributeStringValueSetName(sessionId, mode, reference, "Copy"), 0);
    // The handle names a value that Mode already owns. This time a further copy is made, and its
    // new id replaces the one in the variable.
    EXPECT_EQ(qvvexauCameraAttributeStringValueAdd(sessionId, mode, &handle), 0) << "now a list of the model";
    EXPECT_NE(handle, reference) << "added as a copy of its own";
    EXPECT_EQ(qvvexauCameraAttributeGetNumValues(sessionId, mode, &count), 0);
    // High, Low, the value renamed to Copy, and the copy made by the second add.
    EXPECT_EQ(count, 4u);
    // An id that was never handed out; the add must refuse it and leave the number of values
    // alone.
    uint32_t stale = 0x7FFFFFF0;
    EXPECT_EQ(qvvexauCameraAttributeStringValueAdd(sessionId, mode, &stale), kErrInvalidArgument);
    // The variable now holds the id of the second copy, so that one goes and the count falls from
    // 4 to 3.
    ASSERT_EQ(qvvexauCameraAttributeStringDeleteValue(sessionId, mode, handle), 0);
    EXPECT_EQ(qvvexauCameraAttributeGetNumValues(sessionId, mode, &count), 0);
    EXPECT_EQ(count, 3u);
}

} // namespace
} // namespace apitest
