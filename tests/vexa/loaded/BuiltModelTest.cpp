// A camera model built only through the loaded driver's exports, stored as a camera file, loaded again and walked
// through the readers: the walk after the reload is the walk of the model as built.
#include "tests/support/Environment.h"
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The folder that the driver's registry table names as /c/qv-vexa/data, written as a path below
// the test's root.
constexpr const char* kDataFolder = "disk/c/qv-vexa/data";

// Declares a member with the export's own pointer type and fills it by looking the export up by
// name. The leading :: picks the global function over the member of the same name. Both uses stand
// inside decltype and are not evaluated, so the test needs no link to the export.
#define MODEL_EXPORT(name) decltype(&::name) name = loaded::Bind<decltype(::name)>(#name)

// The lookups run as default member initializers, so constructing one object binds the whole set.
// An export used by the walk or the builder has to be listed here first.
struct ModelExports
{
    MODEL_EXPORT(qvvexauChangeExecutionState);
    MODEL_EXPORT(qvvexauStoreCameraConfig);
    MODEL_EXPORT(qvvexauLoadCameraConfig);
    MODEL_EXPORT(qvvexauCameraAttributeNumericCreate);
    MODEL_EXPORT(qvvexauCameraAttributeStringCreate);
    MODEL_EXPORT(qvvexauCameraAttributeStringCreateValue);
    MODEL_EXPORT(qvvexauCameraAttributeStringSetCurrent);
    MODEL_EXPORT(qvvexauCameraAttributeStringSetDefault);
    MODEL_EXPORT(qvvexauConnectCameraAttributes);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetMin);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetMax);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetCurrent);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetDefault);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetIncrement);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetMultiplier);
    MODEL_EXPORT(qvvexauCameraAttributeNumericSetUnits);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetCurrent);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetMin);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetMax);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetIncrement);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetMultiplier);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetUnitsSize);
    MODEL_EXPORT(qvvexauCameraAttributeNumericGetUnits);
    MODEL_EXPORT(qvvexauCameraAttributeStringGetCurrent);
    MODEL_EXPORT(qvvexauCameraAttributeStringGetDefault);
    MODEL_EXPORT(qvvexauCameraAttributeGetInfo);
    MODEL_EXPORT(qvvexauCameraAttributeGetActionIds);
    MODEL_EXPORT(qvvexauCameraAttributeGetNumRoots);
    MODEL_EXPORT(qvvexauCameraAttributeGetRootIds);
    MODEL_EXPORT(qvvexauCameraAttributeGetNumValues);
    MODEL_EXPORT(qvvexauCameraAttributeGetValueIds);
    MODEL_EXPORT(qvvexauCameraAttributeGetNumChildren);
    MODEL_EXPORT(qvvexauCameraAttributeGetChildrenIds);
    MODEL_EXPORT(qvvexauCameraActionGetType);
    MODEL_EXPORT(qvvexauCameraActionSerialCreate);
    MODEL_EXPORT(qvvexauCameraActionSerialSetCommand);
    MODEL_EXPORT(qvvexauCameraActionSerialSetDelay);
    MODEL_EXPORT(qvvexauCameraActionSerialGetCommand);
    MODEL_EXPORT(qvvexauCameraActionSerialGetDelay);
    MODEL_EXPORT(qvvexauCameraActionInterfaceCreate);
    MODEL_EXPORT(qvvexauCameraActionInterfaceSetInterfaceType);
    MODEL_EXPORT(qvvexauCameraActionInterfaceAddSetting);
    MODEL_EXPORT(qvvexauCameraActionInterfaceGetInterfaceType);
    MODEL_EXPORT(qvvexauCameraActionInterfaceGetNumKeys);
    MODEL_EXPORT(qvvexauCameraActionInterfaceGetKey);
    MODEL_EXPORT(qvvexauCameraActionInterfaceGetSetting);
    MODEL_EXPORT(qvvexauCameraActionPGCreate);
    MODEL_EXPORT(qvvexauCameraActionPGSetSource);
    MODEL_EXPORT(qvvexauCameraActionPGGetSource);
    MODEL_EXPORT(qvvexauCameraActionPGSetInitialState);
    MODEL_EXPORT(qvvexauCameraActionPGGetCtrlLinesInAction);
    MODEL_EXPORT(qvvexauCameraActionPGGetInitialState);
    MODEL_EXPORT(qvvexauCameraActionPGCreateExpression);
    MODEL_EXPORT(qvvexauCameraActionPGAddExpressionNumeric);
    MODEL_EXPORT(qvvexauCameraActionPGAddExpressionString);
    MODEL_EXPORT(qvvexauCameraActionPGGetExpressionIds);
    MODEL_EXPORT(qvvexauCameraActionPGExpressionGetNumOperations);
    MODEL_EXPORT(qvvexauCameraActionPGExpressionGetStringOperation);
    MODEL_EXPORT(qvvexauCameraActionPGExpressionGetNumericOperation);
    MODEL_EXPORT(qvvexauCameraActionPGExpressionGetType);
};

#undef MODEL_EXPORT

// Build creates the model through the exports and WalkAll turns it into text through the readers,
// so two models can be compared as strings. The text holds names, types and settings but no
// attribute, value or action ids, so a reload may number them differently without failing the
// comparison.
class BuiltModel : public loaded::SessionTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the session that the state change below
        // needs.
        SessionTest::SetUp();
        // A null pointer ends the set-up here, before anything is called through m.
        ASSERT_NE(m.qvvexauCameraActionPGExpressionGetType, nullptr);
        // The model is built with the unit in the preinitialized state, so the change is made
        // here, ahead of Build.
        ASSERT_EQ(m.qvvexauChangeExecutionState(sessionId, kImgStatePreinitialized), 0);
    }

    /// Mode (High, Low: current High, default Low) with Exposure under High and a serial command in Low; a root Gain
    /// whose value goes into a serial command; an interface action for the board in High; a pattern in Low; a
    /// delayed command in the default list.
    void Build()
    {
        // action is reused for each new action. An action is addressed by its list id together
        // with its own id, so each one is finished before the next create call overwrites the
        // variable.
        uint32_t mode = 0, high = 0, low = 0, exposure = 0, gain = 0, action = 0, expression = 0;
        ASSERT_EQ(m.qvvexauCameraAttributeStringCreate(sessionId, "Mode", &mode), 0);
        // A value gets an id of its own, and that id later names the list that holds the value's
        // actions. Current and default are chosen by the value's name instead.
        ASSERT_EQ(m.qvvexauCameraAttributeStringCreateValue(sessionId, mode, "High", &high), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeStringCreateValue(sessionId, mode, "Low", &low), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeStringSetCurrent(sessionId, mode, "High"), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeStringSetDefault(sessionId, mode, "Low"), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericCreate(sessionId, "Exposure", &exposure), 0);
        // The setter takes unsigned words, so -10 is passed as 0xFFFFFFF6, and Walk casts it back
        // to a signed number before printing.
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetMin(sessionId, exposure, uint32_t(-10)), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetMax(sessionId, exposure, 1000), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetIncrement(sessionId, exposure, 2), 0);
        // Current and default both lie within the limits and on the step counted from the minimum:
        // 100 is 110 above -10 and 50 is 60 above it, both multiples of 2.
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetCurrent(sessionId, exposure, 100), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetDefault(sessionId, exposure, 50), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetMultiplier(sessionId, exposure, 0.5), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetUnits(sessionId, exposure, "ms"), 0);
        // Exposure becomes a child of Mode under the value High, so it is no longer a root and is
        // walked below that value.
        ASSERT_EQ(m.qvvexauConnectCameraAttributes(sessionId, mode, exposure, high), 0);
        ASSERT_EQ(m.qvvexauCameraAttributeNumericCreate(sessionId, "Gain", &gain), 0);
        // Just the maximum is set, so the walk also shows what a new numeric attribute starts
        // with: current 0, increment 0, multiplier 0 and empty units.
        ASSERT_EQ(m.qvvexauCameraAttributeNumericSetMax(sessionId, gain, 255), 0);

        ASSERT_EQ(m.qvvexauCameraActionSerialCreate(sessionId, gain, &action), 0);
        // The doubled backslash puts a backslash and the letter r into the command, not a carriage
        // return, and the walk expects these two characters back as they are.
        ASSERT_EQ(m.qvvexauCameraActionSerialSetCommand(sessionId, gain, action, "G%d\\r", 64), 0);
        ASSERT_EQ(m.qvvexauCameraActionSerialCreate(sessionId, low, &action), 0);
        // The space, the parentheses and the final backslash have to survive the trip through the
        // camera file, where careless quoting would change them.
        ASSERT_EQ(m.qvvexauCameraActionSerialSetCommand(sessionId, low, action, "L (1\\)", 64), 0);
        // List id 0 is the default list, which belongs to no attribute or value. WalkAll reads it
        // back with the same 0.
        ASSERT_EQ(m.qvvexauCameraActionSerialCreate(sessionId, 0, &action), 0);
        ASSERT_EQ(m.qvvexauCameraActionSerialSetCommand(sessionId, 0, action, "INIT", 64), 0);
        ASSERT_EQ(m.qvvexauCameraActionSerialSetDelay(sessionId, 0, action, 25), 0);

        ASSERT_EQ(m.qvvexauCameraActionInterfaceCreate(sessionId, high, &action), 0);
        ASSERT_EQ(m.qvvexauCameraActionInterfaceSetInterfaceType(sessionId, high, action, 0x9560), 0);
        // The walk prints this key in hexadecimal and its value in decimal, as 3ff601b9=40.
        ASSERT_EQ(m.qvvexauCameraActionInterfaceAddSetting(sessionId, high, action, kAttrGain, 40), 0);

        ASSERT_EQ(m.qvvexauCameraActionPGCreate(sessionId, low, &action), 0);
        ASSERT_EQ(m.qvvexauCameraActionPGSetSource(sessionId, low, action, 2), 0);
        ASSERT_EQ(m.qvvexauCameraActionPGSetInitialState(sessionId, low, action, 3, 2), 0);
        ASSERT_EQ(m.qvvexauCameraActionPGCreateExpression(sessionId, low, action, 3, &expression), 0);
        // The expression gets one operand of each form, a number and then an attribute name, so
        // both reader paths in WalkPG are taken. They are walked in the order added, as op0 5 and
        // op2 (Gain).
        ASSERT_EQ(m.qvvexauCameraActionPGAddExpressionNumeric(sessionId, low, action, 3, expression, 0, 5), 0);
        ASSERT_EQ(m.qvvexauCameraActionPGAddExpressionString(sessionId, low, action, 3, expression, 2, "Gain"), 0);
    }

    // Asks twice, first without a buffer for the size and then for the text. The size counts the
    // terminator, which is cut off at the end: for "Mode" it is 5 and the string keeps 4. The kind
    // comes back through the reference.
    std::string Name(uint32_t listId, uint32_t& kind)
    {
        uint32_t size = 0;
        EXPECT_EQ(m.qvvexauCameraAttributeGetInfo(sessionId, listId, &size, nullptr, &kind), 0);
        std::string name(size, '\0');
        EXPECT_EQ(m.qvvexauCameraAttributeGetInfo(sessionId, listId, &size, name.data(), &kind), 0);
        name.resize(size - 1);
        return name;
    }

    // Appends one pattern action to the line that WalkActions has begun, and leaves the line break
    // to it. Control lines and expression ids are each read in two steps, a call with a null array
    // for the count and a second that fills a vector of that size.
    void WalkPG(uint32_t listId, uint32_t action, std::ostringstream& out)
    {
        uint32_t source = 0, count = 0;
        EXPECT_EQ(m.qvvexauCameraActionPGGetSource(sessionId, listId, action, &source), 0);
        EXPECT_EQ(m.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, listId, action, &count, nullptr), 0);
        std::vector<uint32_t> lines(count);
        EXPECT_EQ(m.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, listId, action, &count, lines.data()), 0);
        out << " source " << source;
        for (uint32_t line : lines) {
            uint32_t state = 0, expressions = 0;
            EXPECT_EQ(m.qvvexauCameraActionPGGetInitialState(sessionId, listId, action, line, &state), 0);
            EXPECT_EQ(m.qvvexauCameraActionPGGetExpressionIds(sessionId, listId, action, line, &expressions, nullptr),
                      0);
            std::vector<uint32_t> ids(expressions);
            EXPECT_EQ(
                m.qvvexauCameraActionPGGetExpressionIds(sessionId, listId, action, line, &expressions, ids.data()), 0);
            out << " line " << line << " start " << state;
            for (uint32_t expression : ids) {
                uint32_t operations = 0;
                EXPECT_EQ(m.qvvexauCameraActionPGExpressionGetNumOperations(sessionId, listId, action, line, expression,
                                                                            &operations),
                          0);
                for (uint32_t n = 0; n < operations; ++n) {
                    // Type and operation start at 9, which the expected text contains for neither,
                    // so a reader that succeeds without writing its result would show up in the
                    // walk.
                    uint32_t type = 9, operation = 9, operand = 0, length = 0;
                    EXPECT_EQ(
                        m.qvvexauCameraActionPGExpressionGetType(sessionId, listId, action, line, expression, n, &type),
                        0);
                    // Type 0 has a number as its operand. The other form holds an attribute name
                    // and needs the string reader, which is why the type is asked first.
                    if (type == 0) {
                        EXPECT_EQ(m.qvvexauCameraActionPGExpressionGetNumericOperation(
                                      sessionId, listId, action, line, expression, n, &operation, &operand),
                                  0);
                        out << " op" << operation << " " << operand;
                        continue;
                    }
                    char name[64] = {};
                    EXPECT_EQ(m.qvvexauCameraActionPGExpressionGetStringOperation(
                                  sessionId, listId, action, line, expression, n, &operation, &length, name),
                              0);
                    out << " op" << operation << " (" << name << ")";
                }
            }
        }
    }

    // The list id may be a numeric attribute, a value of a string attribute, or 0 for the default
    // list. Actions are printed in the order the driver gives them, so a reload that reorders them
    // fails the comparison.
    void WalkActions(uint32_t listId, std::ostringstream& out, int depth)
    {
        uint32_t count = 0;
        EXPECT_EQ(m.qvvexauCameraAttributeGetActionIds(sessionId, listId, &count, nullptr), 0);
        std::vector<uint32_t> ids(count);
        EXPECT_EQ(m.qvvexauCameraAttributeGetActionIds(sessionId, listId, &count, ids.data()), 0);
        for (uint32_t action : ids) {
            uint32_t type = 9;
            EXPECT_EQ(m.qvvexauCameraActionGetType(sessionId, listId, action, &type), 0);
            out << std::string(depth * 2, ' ') << "action " << type;
            if (type == kImgActionSerial) {
                uint32_t length = 0, delay = 0;
                char text[64] = {};
                EXPECT_EQ(m.qvvexauCameraActionSerialGetCommand(sessionId, listId, action, &length, text), 0);
                EXPECT_EQ(m.qvvexauCameraActionSerialGetDelay(sessionId, listId, action, &delay), 0);
                out << " command " << text << " delay " << delay;
            } else if (type == kImgActionInterface) {
                uint32_t interfaceType = 0, keys = 0;
                EXPECT_EQ(m.qvvexauCameraActionInterfaceGetInterfaceType(sessionId, listId, action, &interfaceType), 0);
                EXPECT_EQ(m.qvvexauCameraActionInterfaceGetNumKeys(sessionId, listId, action, &keys), 0);
                // The stream stays in hexadecimal until told otherwise. Without the switch back to
                // decimal, a later setting of 40 would be printed as 28.
                out << " type " << std::hex << interfaceType << std::dec;
                for (uint32_t n = 0; n < keys; ++n) {
                    uint32_t key = 0, value = 0;
                    EXPECT_EQ(m.qvvexauCameraActionInterfaceGetKey(sessionId, listId, action, n, &key), 0);
                    EXPECT_EQ(m.qvvexauCameraActionInterfaceGetSetting(sessionId, listId, action, n, &value), 0);
                    out << " " << std::hex << key << std::dec << "=" << value;
                }
            } else if (type == kImgActionPatternGenerator) {
                WalkPG(listId, action, out);
            }
            out << "\n";
        }
    }

    // Prints one attribute and all that hangs below it. A numeric attribute ends the recursion
    // after its actions, while a string attribute prints each value with its actions and then
    // calls Walk again for the children under that value.
    void Walk(uint32_t attributeId, std::ostringstream& out, int depth)
    {
        uint32_t kind = 9;
        // Name sets kind, which is printed further on in the same statement. This relies on the
        // C++17 rule that the operands of << are evaluated from left to right.
        out << std::string(depth * 2, ' ') << Name(attributeId, kind) << " kind " << kind;
        if (kind == 0) {
            uint32_t current = 0, min = 0, max = 0, increment = 0, length = 0;
            double multiplier = 0;
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetCurrent(sessionId, attributeId, &current), 0);
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetMin(sessionId, attributeId, &min), 0);
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetMax(sessionId, attributeId, &max), 0);
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetIncrement(sessionId, attributeId, &increment), 0);
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetMultiplier(sessionId, attributeId, &multiplier), 0);
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetUnitsSize(sessionId, attributeId, &length), 0);
            // One character more than the reported length leaves room for a terminator. The x
            // filling would appear in the text if the reader wrote less than it should, since
            // printing stops at the first terminator.
            std::string units(length + 1, 'x');
            EXPECT_EQ(m.qvvexauCameraAttributeNumericGetUnits(sessionId, attributeId, units.data()), 0);
            out << " " << int32_t(current) << " [" << int32_t(min) << ", " << int32_t(max) << "] +" << increment << " x"
                << multiplier << " (" << units.c_str() << ")\n";
            // The attribute's own id serves as the list id, which is how the serial command of
            // Gain is found.
            WalkActions(attributeId, out, depth + 1);
            return;
        }
        uint32_t length = 0;
        char current[64] = {}, defaultName[64] = {};
        EXPECT_EQ(m.qvvexauCameraAttributeStringGetCurrent(sessionId, attributeId, &length, current), 0);
        EXPECT_EQ(m.qvvexauCameraAttributeStringGetDefault(sessionId, attributeId, &length, defaultName), 0);
        out << " current " << current << " default " << defaultName << "\n";
        uint32_t count = 0;
        EXPECT_EQ(m.qvvexauCameraAttributeGetNumValues(sessionId, attributeId, &count), 0);
        std::vector<uint32_t> values(count);
        EXPECT_EQ(m.qvvexauCameraAttributeGetValueIds(sessionId, attributeId, values.data()), 0);
        for (uint32_t value : values) {
            uint32_t valueKind = 9;
            // The name is kept because children are looked up by attribute id and value name,
            // while the value's actions are looked up by the value's id.
            const std::string valueName = Name(value, valueKind);
            // The odd indent puts a value between its attribute and its actions. From depth 0 the
            // attribute has no spaces, the value 1, its actions 2 and its child attributes 4.
            out << std::string(depth * 2 + 1, ' ') << valueName << " kind " << valueKind << "\n";
            WalkActions(value, out, depth + 1);
            uint32_t children = 0;
            EXPECT_EQ(m.qvvexauCameraAttributeGetNumChildren(sessionId, attributeId, valueName.c_str(), &children), 0);
            std::vector<uint32_t> childIds(children);
            EXPECT_EQ(
                m.qvvexauCameraAttributeGetChildrenIds(sessionId, attributeId, valueName.c_str(), childIds.data()), 0);
            for (uint32_t child : childIds)
                Walk(child, out, depth + 2);
        }
    }

    // Walks the roots in the driver's order, here Mode and Gain, and then the default actions.
    // Exposure is reached through Mode, so a lost connection would move or drop its line.
    std::string WalkAll()
    {
        std::ostringstream out;
        uint32_t roots = 0;
        EXPECT_EQ(m.qvvexauCameraAttributeGetNumRoots(sessionId, &roots), 0);
        std::vector<uint32_t> ids(roots);
        EXPECT_EQ(m.qvvexauCameraAttributeGetRootIds(sessionId, ids.data()), 0);
        for (uint32_t id : ids)
            Walk(id, out, 0);
        out << "DefaultActions\n";
        WalkActions(0, out, 1);
        return out.str();
    }

    // Bound when the fixture object is constructed, after its base part and before SetUp runs.
    ModelExports m;
};

TEST_F(BuiltModel, IsStoredReloadedAndWalkedIdentically)
{
    Build();
    const std::string built = WalkAll();
    // The built model is checked against literal text before it is stored. Comparing the two walks
    // alone would miss a setting that the builder or a reader loses both times.
    EXPECT_EQ(built, "Mode kind 1 current High default Low\n"
                     " High kind 2\n"
                     "  action 1 type 9560 3ff601b9=40\n"
                     "    Exposure kind 0 100 [-10, 1000] +2 x0.5 (ms)\n"
                     " Low kind 2\n"
                     "  action 3 command L (1\\) delay 0\n"
                     "  action 2 source 2 line 3 start 2 op0 5 op2 (Gain)\n"
                     "Gain kind 0 0 [0, 255] +0 x0 ()\n"
                     "  action 3 command G%d\\r delay 0\n"
                     "DefaultActions\n"
                     "  action 3 command INIT delay 25\n");

    // Opened by board index on an empty disk, no deployment has made the interface-file folder yet: storing makes it.
    ASSERT_FALSE(std::filesystem::exists(test::RootPath(kDataFolder)));
    ASSERT_EQ(m.qvvexauStoreCameraConfig(sessionId, "built.vcf"), 0);
    // The file's text is read just to be shown when the load or the comparison below fails.
    const std::string file = test::ReadRootFile(std::string(kDataFolder) + "/built.vcf");
    ASSERT_EQ(m.qvvexauLoadCameraConfig(sessionId, "built.vcf"), 0) << file;
    // Equal text also shows that loading replaced the model in the session: if it had been added
    // to the old one, Mode and Gain would appear twice.
    EXPECT_EQ(WalkAll(), built) << file;
}

} // namespace
