// The camera model's actions edited through the loaded driver: clock and interface actions, serial actions and their
// escape-coded texts, the order of actions, and pattern-generator waveforms, on a preinitialized session of board 0.
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Status codes the exports return, with 0 for success. The hex literals do not fit a signed 32-bit
// integer, so each is cast to the exports' return type and compares as a negative number.
constexpr int32_t kUnknownId = int32_t(0xBFF60015);
constexpr int32_t kFileFormat = int32_t(0xBFF60018);
// The broadest of these codes. The tests expect it for null pointers, for list 0 where a call does
// not take it, for an action that is unknown, deleted or of another type, and for a setting index
// past the end.
constexpr int32_t kInvalid = int32_t(0xBFF6009D);
constexpr int32_t kDivideByZero = int32_t(0xBFF600D5);
// Returned once the session has left the preinitialized state, but not by every call: some
// getters, deletions and setters still work there, so each test pins down which ones do.
constexpr int32_t kNotEditable = int32_t(0xBFF600F1);
constexpr int32_t kBadLine = int32_t(0xBFF600FD);
// Stands for an id that matches nothing. Passed as a session it gives kUnknownId, passed as an
// action of a valid list it gives kInvalid.
constexpr uint32_t kNoSuchId = 0x7FFFFFF0;

// Declares a function pointer with the name and type of an export and binds it by that name when
// the struct is constructed. The leading `::` is needed because the member has the same name as
// the function; without it the name could refer to the member being declared.
#define ACTION_EXPORT(name) decltype(&::name) name = loaded::Bind<decltype(::name)>(#name)

/// The exports of the camera model that these tests call, bound in the loaded module.
struct ModelExports
{
    ACTION_EXPORT(qvvexauChangeExecutionState);
    ACTION_EXPORT(qvvexauCameraAttributeNumericCreate);
    ACTION_EXPORT(qvvexauCameraAttributeStringCreate);
    ACTION_EXPORT(qvvexauCameraAttributeStringCreateValue);
    ACTION_EXPORT(qvvexauCameraAttributeGetActionIds);
    ACTION_EXPORT(qvvexauCameraActionClockCreate);
    ACTION_EXPORT(qvvexauCameraActionClockUseBoundAttribute);
    ACTION_EXPORT(qvvexauCameraActionClockUseFormattedValue);
    ACTION_EXPORT(qvvexauCameraActionClockSetFreq);
    ACTION_EXPORT(qvvexauCameraActionInterfaceCreate);
    ACTION_EXPORT(qvvexauCameraActionInterfaceAddSetting);
    ACTION_EXPORT(qvvexauCameraActionInterfaceAddSettingRect);
    ACTION_EXPORT(qvvexauCameraActionInterfaceAddSettingString);
    ACTION_EXPORT(qvvexauCameraActionInterfaceAddOldStyleTapPosition);
    ACTION_EXPORT(qvvexauCameraActionInterfaceAddOldStyleTapIsStacked);
    ACTION_EXPORT(qvvexauCameraActionInterfaceDeleteSetting);
    ACTION_EXPORT(qvvexauCameraActionInterfaceGetNumKeys);
    ACTION_EXPORT(qvvexauCameraActionInterfaceGetKey);
    ACTION_EXPORT(qvvexauCameraActionInterfaceGetSetting);
    ACTION_EXPORT(qvvexauCameraActionInterfaceSetInterfaceType);
    ACTION_EXPORT(qvvexauCameraActionInterfaceGetInterfaceType);
    ACTION_EXPORT(qvvexauCameraActionSerialCreate);
    ACTION_EXPORT(qvvexauCameraActionSerialSetCommand);
    ACTION_EXPORT(qvvexauCameraActionSerialSetResponse);
    ACTION_EXPORT(qvvexauCameraActionSerialSetDelay);
    ACTION_EXPORT(qvvexauCameraActionSerialGetDelay);
    ACTION_EXPORT(qvvexauCameraActionSerialClearDelay);
    ACTION_EXPORT(qvvexauCameraActionSerialGetCommand);
    ACTION_EXPORT(qvvexauCameraActionSerialGetResponse);
    ACTION_EXPORT(qvvexauCameraActionSerialCreateEscapeCodes);
    ACTION_EXPORT(qvvexauCameraActionSerialConvertEscapeCodes);
    ACTION_EXPORT(qvvexauCameraActionGetType);
    ACTION_EXPORT(qvvexauCameraActionDelete);
    ACTION_EXPORT(qvvexauCameraActionMove);
    ACTION_EXPORT(qvvexauCameraActionGetIndex);
    ACTION_EXPORT(qvvexauCameraActionPGCreate);
    ACTION_EXPORT(qvvexauCameraActionPGSetMode);
    ACTION_EXPORT(qvvexauCameraActionPGSetSource);
    ACTION_EXPORT(qvvexauCameraActionPGGetSource);
    ACTION_EXPORT(qvvexauCameraActionPGSetMinWaveformTicks);
    ACTION_EXPORT(qvvexauCameraActionPGGetMinWaveformTicks);
    ACTION_EXPORT(qvvexauCameraActionPGClearMinWaveformTicks);
    ACTION_EXPORT(qvvexauCameraActionPGSetCaptureFollowsPG);
    ACTION_EXPORT(qvvexauCameraActionPGGetCaptureFollowsPG);
    ACTION_EXPORT(qvvexauCameraActionPGSetGate);
    ACTION_EXPORT(qvvexauCameraActionPGSetGatePolarity);
    ACTION_EXPORT(qvvexauCameraActionPGGetCtrlLinesInAction);
    ACTION_EXPORT(qvvexauCameraActionPGGetInitialState);
    ACTION_EXPORT(qvvexauCameraActionPGSetInitialState);
    ACTION_EXPORT(qvvexauCameraActionPGCreateExpression);
    ACTION_EXPORT(qvvexauCameraActionPGDeleteExpressions);
    ACTION_EXPORT(qvvexauCameraActionPGAddExpressionString);
    ACTION_EXPORT(qvvexauCameraActionPGAddExpressionNumeric);
    ACTION_EXPORT(qvvexauCameraActionPGGetMaxNumLines);
    ACTION_EXPORT(qvvexauCameraActionPGGetExpressionIds);
    ACTION_EXPORT(qvvexauCameraActionPGExpressionGetValue);
    ACTION_EXPORT(qvvexauCameraActionPGExpressionGetNumOperations);
    ACTION_EXPORT(qvvexauCameraActionPGExpressionGetType);
    ACTION_EXPORT(qvvexauCameraActionPGExpressionGetStringOperation);
    ACTION_EXPORT(qvvexauCameraActionPGExpressionGetNumericOperation);
};

#undef ACTION_EXPORT

// GoogleTest builds a new fixture for each test, so the exports are bound again and no ids carry
// over between tests. The helpers that return a value check with EXPECT, because the ASSERT macros
// return without a value and compile only in void functions.
class CameraActions : public loaded::SessionTest
{
protected:
    // The base runs first because the state change needs its session id. The null check looks at
    // the last pointer of the table before anything is called through it, and a failed ASSERT here
    // keeps the test body from running. The session must be preinitialized, since most edits are
    // refused with kNotEditable after that state.
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_NE(model.qvvexauCameraActionPGExpressionGetNumericOperation, nullptr);
        ASSERT_EQ(model.qvvexauChangeExecutionState(sessionId, kImgStatePreinitialized), 0);
    }
    /// A new list-valued attribute with one value; the value's id.
    uint32_t Value(const char* attribute, const char* value)
    {
        // Both ids start at 0, so a failed creation returns 0 rather than an indeterminate number,
        // and the EXPECT has already recorded the failure.
        uint32_t attributeId = 0, valueId = 0;
        EXPECT_EQ(model.qvvexauCameraAttributeStringCreate(sessionId, attribute, &attributeId), 0);
        EXPECT_EQ(model.qvvexauCameraAttributeStringCreateValue(sessionId, attributeId, value, &valueId), 0);
        return valueId;
    }
    // Asks twice: a null array yields the count, then an array of that size yields the ids in list
    // order. For an empty list `data()` may be null, which makes the second call one more count
    // query and leaves the result empty.
    std::vector<uint32_t> ActionIds(uint32_t listId)
    {
        uint32_t count = 0;
        EXPECT_EQ(model.qvvexauCameraAttributeGetActionIds(sessionId, listId, &count, nullptr), 0);
        std::vector<uint32_t> ids(count);
        EXPECT_EQ(model.qvvexauCameraAttributeGetActionIds(sessionId, listId, &count, ids.data()), 0);
        return ids;
    }
    // Appends a serial action whose command serves as its label. The 64 is an upper limit and not
    // the length of the text: a shorter command ends at its NUL, so "A" reads back as "A".
    uint32_t SerialIn(uint32_t listId, const char* command)
    {
        uint32_t action = 0;
        EXPECT_EQ(model.qvvexauCameraActionSerialCreate(sessionId, listId, &action), 0);
        EXPECT_EQ(model.qvvexauCameraActionSerialSetCommand(sessionId, listId, action, command, 64), 0);
        return action;
    }
    // The first call, with a null buffer, reports the length without the terminator. The buffer
    // gets one character more and is filled with 'x', so the last character is NUL only if the
    // second call wrote it; it is then dropped. For "ABC" the length is 3 and the buffer goes from
    // "xxxx" to "ABC\0". A new action has length 0 and a buffer of one character.
    std::string Command(uint32_t listId, uint32_t action)
    {
        uint32_t length = 0;
        EXPECT_EQ(model.qvvexauCameraActionSerialGetCommand(sessionId, listId, action, &length, nullptr), 0);
        std::string text(length + 1, 'x');
        EXPECT_EQ(model.qvvexauCameraActionSerialGetCommand(sessionId, listId, action, &length, text.data()), 0);
        EXPECT_EQ(text.back(), '\0');
        text.pop_back();
        return text;
    }
    /// The commands of the list's actions in order.
    std::string Commands(uint32_t listId)
    {
        // With one-letter commands the joined text shows the order directly: "BAC" means B is
        // first and C last.
        std::string order;
        for (uint32_t action : ActionIds(listId))
            order += Command(listId, action);
        return order;
    }

    ModelExports model;
};

TEST_F(CameraActions, ClockActionsBindOnlyToANumericAttribute)
{
    uint32_t clock = 0;
    // Serial and pattern-generator actions can be created in list 0; a clock action cannot.
    EXPECT_EQ(model.qvvexauCameraActionClockCreate(sessionId, 0, &clock), kInvalid) << "no default list here";
    // Both the session and the output pointer are bad here, and the answer is kInvalid rather than
    // kUnknownId, so the pointer is checked before the session is looked up.
    EXPECT_EQ(model.qvvexauCameraActionClockCreate(kNoSuchId, 1, nullptr), kInvalid);
    EXPECT_EQ(model.qvvexauCameraActionClockCreate(kNoSuchId, 1, &clock), kUnknownId);

    const uint32_t fast = Value("Speed", "Fast");
    ASSERT_EQ(model.qvvexauCameraActionClockCreate(sessionId, fast, &clock), 0);
    ASSERT_NE(clock, 0u);
    // The list belongs to a value of a string attribute, which has no number to bind to. Only
    // switching the binding on is refused; switching it off succeeds although it was never on.
    EXPECT_EQ(model.qvvexauCameraActionClockUseBoundAttribute(sessionId, fast, clock, 1), kFileFormat);
    EXPECT_EQ(model.qvvexauCameraActionClockUseBoundAttribute(sessionId, fast, clock, 0), 0);
    // A negative frequency is accepted when it is set, so the setter does no range check that a
    // caller could rely on.
    EXPECT_EQ(model.qvvexauCameraActionClockSetFreq(sessionId, fast, clock, -2.5), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSetting(sessionId, fast, clock, kAttrGain, 1), kInvalid)
        << "a clock is no interface action";

    uint32_t pixelClock = 0, bound = 0;
    ASSERT_EQ(model.qvvexauCameraAttributeNumericCreate(sessionId, "PixelClock", &pixelClock), 0);
    // A numeric attribute's own id serves as the list id. For a string attribute the list is that
    // of one value, which is why Value returns the value's id.
    ASSERT_EQ(model.qvvexauCameraActionClockCreate(sessionId, pixelClock, &bound), 0);
    EXPECT_EQ(model.qvvexauCameraActionClockUseBoundAttribute(sessionId, pixelClock, bound, 1), 0);
    EXPECT_EQ(model.qvvexauCameraActionClockUseFormattedValue(sessionId, pixelClock, bound, 1), 0);
    // Starts at a number the call is not expected to return, so an output that was never written
    // fails the comparison below.
    uint32_t type = 9;
    EXPECT_EQ(model.qvvexauCameraActionGetType(sessionId, pixelClock, bound, &type), 0);
    EXPECT_EQ(type, uint32_t{kImgActionClock});
}

TEST_F(CameraActions, InterfaceSettingsKeepTheirOrderAndTheirTypes)
{
    const uint32_t list = Value("Mode", "Wide");
    uint32_t action = 0;
    ASSERT_EQ(model.qvvexauCameraActionInterfaceCreate(sessionId, list, &action), 0);
    uint32_t type = 9;
    EXPECT_EQ(model.qvvexauCameraActionInterfaceGetInterfaceType(sessionId, list, action, &type), 0);
    EXPECT_EQ(type, 0u);

    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSetting(sessionId, list, action, kAttrGain, 5), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSettingRect(sessionId, list, action, kAttrUserRect, 20, 10, 50, 100),
              0);
    // The key is already present, so its number changes from 5 to 7 at index 0 and no fourth key
    // appears.
    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSetting(sessionId, list, action, kAttrGain, 7), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSettingString(sessionId, list, action, kAttrCameraModel, "M-2"), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSettingString(sessionId, list, action, kAttrGain, "9"),
              int32_t(0xBFF60056))
        << "a key keeps the type of its setting";

    uint32_t count = 0, key = 0, value = 0;
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetNumKeys(sessionId, list, action, &count), 0);
    // Five additions leave three keys: the second number for kAttrGain replaced the first, and the
    // text for it was refused.
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetKey(sessionId, list, action, 0, &key), 0);
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetSetting(sessionId, list, action, 0, &value), 0);
    EXPECT_EQ(key, uint32_t{kAttrGain});
    EXPECT_EQ(value, 7u) << "set again in its place";
    // The setting's type decides how much GetSetting writes: one 32-bit number for a plain
    // setting, six for a rectangle. The caller has to supply a buffer that fits.
    int32_t rect[6] = {};
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetSetting(sessionId, list, action, 1, rect), 0);
    // The arguments 20, 10, 50, 100 come back in another order with two sums added: second,
    // fourth, first and third argument, then 10 + 100 = 110 and 20 + 50 = 70.
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 6), (std::vector<int32_t>{10, 100, 20, 50, 110, 70}));
    EXPECT_EQ(model.qvvexauCameraActionInterfaceGetKey(sessionId, list, action, 3, &key), kInvalid);

    // Deleting the first setting moves the others down.
    EXPECT_EQ(model.qvvexauCameraActionInterfaceDeleteSetting(sessionId, list, action, kAttrGain), 0);
    // Deleting a key that is no longer there still returns 0, so success does not prove that a
    // setting was removed.
    EXPECT_EQ(model.qvvexauCameraActionInterfaceDeleteSetting(sessionId, list, action, kAttrGain), 0);
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetNumKeys(sessionId, list, action, &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetKey(sessionId, list, action, 1, &key), 0);
    EXPECT_EQ(key, uint32_t{kAttrCameraModel});

    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddOldStyleTapPosition(sessionId, list, action, 8, 1), kInvalid);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceSetInterfaceType(sessionId, list, action, 0x9560), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceGetInterfaceType(sessionId, list, action, &type), 0);
    EXPECT_EQ(type, 0x9560u);

    // Out of the edit state only the type and deletions change.
    ASSERT_EQ(model.qvvexauChangeExecutionState(sessionId, kImgStateInitialized), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceAddSetting(sessionId, list, action, kAttrGain, 1), kNotEditable);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceSetInterfaceType(sessionId, list, action, 0x8300), 0);
    EXPECT_EQ(model.qvvexauCameraActionInterfaceDeleteSetting(sessionId, list, action, kAttrUserRect), 0);
    ASSERT_EQ(model.qvvexauCameraActionInterfaceGetNumKeys(sessionId, list, action, &count), 0);
    // The rectangle is gone and the refused kAttrGain was not added, which leaves kAttrCameraModel
    // alone.
    EXPECT_EQ(count, 1u);
}

TEST_F(CameraActions, SerialCommandsKeepTheTextAsSet)
{
    uint32_t action = 0;
    EXPECT_EQ(model.qvvexauCameraActionSerialCreate(sessionId, 0, nullptr), kInvalid);
    ASSERT_EQ(model.qvvexauCameraActionSerialCreate(sessionId, 0, &action), 0);
    EXPECT_EQ(ActionIds(0), std::vector<uint32_t>{action}) << "list 0 is the default list";
    EXPECT_EQ(Command(0, action), "");

    // The last argument cuts the text: 3 keeps "ABC" of "ABCDE".
    ASSERT_EQ(model.qvvexauCameraActionSerialSetCommand(sessionId, 0, action, "ABCDE", 3), 0);
    char buffer[8];
    // The 'x' filling shows how far the getter writes: three characters and a NUL, with the fifth
    // byte untouched. The reported length, 3, leaves the terminator out.
    std::memset(buffer, 'x', sizeof buffer);
    uint32_t length = 0;
    ASSERT_EQ(model.qvvexauCameraActionSerialGetCommand(sessionId, 0, action, &length, buffer), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("ABC\0x", 5));
    // The C++ literal is four characters, O, K, a backslash and r. They are stored and returned as
    // they are; setting a response does not convert escape codes.
    ASSERT_EQ(model.qvvexauCameraActionSerialSetResponse(sessionId, 0, action, "OK\\r", 16), 0);
    ASSERT_EQ(model.qvvexauCameraActionSerialGetResponse(sessionId, 0, action, &length, buffer), 0);
    EXPECT_STREQ(buffer, "OK\\r") << "the escaped text, not its bytes";

    uint32_t delay = 9;
    // Clearing succeeds on an action that was never given a delay, and the delay then reads as 0.
    ASSERT_EQ(model.qvvexauCameraActionSerialClearDelay(sessionId, 0, action), 0);
    ASSERT_EQ(model.qvvexauCameraActionSerialGetDelay(sessionId, 0, action, &delay), 0);
    EXPECT_EQ(delay, 0u);
    ASSERT_EQ(model.qvvexauCameraActionSerialSetDelay(sessionId, 0, action, 250), 0);
    ASSERT_EQ(model.qvvexauCameraActionSerialGetDelay(sessionId, 0, action, &delay), 0);
    EXPECT_EQ(delay, 250u);

    ASSERT_EQ(model.qvvexauChangeExecutionState(sessionId, kImgStateInitialized), 0);
    // Even reading the delay needs the edit state, while the command can still be read. The last
    // check also shows that the refused "X" did not replace "ABC".
    EXPECT_EQ(model.qvvexauCameraActionSerialGetDelay(sessionId, 0, action, &delay), kNotEditable);
    EXPECT_EQ(model.qvvexauCameraActionSerialSetCommand(sessionId, 0, action, "X", 1), kNotEditable);
    EXPECT_EQ(Command(0, action), "ABC");
}

TEST_F(CameraActions, EscapeCodesConvertBytesAndTextBothWays)
{
    // Strings with an explicit size rather than C strings, because some of the bytes are NUL.
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    // Carriage return and newline get their short codes, a backslash is doubled, and 0x00, 0x01,
    // 0x13, 0x7f and 0xff become \x with two lowercase hex digits. Not every control byte is
    // escaped: 0x15 passes through, as do brackets. The first case turns 6 bytes into 15
    // characters: 2 + 2 + 1 + 2 + 4 + 4.
    const Case encodings[] = {
        {std::string("\r\nA\\\x01\xff", 6), "\\r\\n"
                                            "A\\\\\\x01\\xff"},
        {"\x15()", "\x15()"},
        {"\x13\x7f", "\\x13\\x7f"},
        {std::string("\0", 1), "\\x00"},
    };
    for (const Case& c : encodings) {
        char text[64];
        // Read as well as written: a value other than 0 on entry asks for a terminator, and on
        // return it holds the length without it.
        uint32_t length = 1;
        ASSERT_EQ(
            model.qvvexauCameraActionSerialCreateEscapeCodes(c.bytes.data(), uint32_t(c.bytes.size()), text, &length),
            0);
        EXPECT_EQ(std::string(text, length), c.text);
        EXPECT_EQ(text[length], '\0');
    }
    // The expected bytes stand first, the text to decode second. A bad hex digit is consumed and
    // ends the number, so \x4g gives 0x04 and \xzz gives 0x00. A \x cut short by the end, a lone
    // final backslash and an unknown code such as \q or \R produce nothing. Brackets lose their
    // backslash here, although encoding never adds one.
    const Case decodings[] = {
        {"A", "\\x41"}, {"\x04", "\\x4g"}, {std::string("\0", 1), "\\xzz"}, {"a", "a\\x4"},  {"ab", "a\\qb"},
        {"a", "a\\"},   {"()", "\\(\\)"},  {"\r\n\\", "\\r\\n\\\\"},        {"ab", "a\\Rb"}, {"", ""},
    };
    for (const Case& c : decodings) {
        char bytes[64];
        uint32_t length = 1;
        ASSERT_EQ(
            model.qvvexauCameraActionSerialConvertEscapeCodes(c.text.data(), uint32_t(c.text.size()), bytes, &length),
            0);
        EXPECT_EQ(std::string(bytes, length), c.bytes) << c.text;
    }

    // A length of 0 on entry writes no terminator.
    char bytes[4] = {'x', 'x', 'x', 'x'};
    uint32_t length = 0;
    ASSERT_EQ(model.qvvexauCameraActionSerialConvertEscapeCodes("ab", 2, bytes, &length), 0);
    // Both characters were converted and counted, yet the third byte is still 'x'. A caller that
    // passes 0 must use the length and not look for a NUL.
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(bytes[2], 'x');
    // A null pointer is refused on either side: here the input, below the output.
    EXPECT_EQ(model.qvvexauCameraActionSerialConvertEscapeCodes(nullptr, 2, bytes, &length), kInvalid);
    EXPECT_EQ(model.qvvexauCameraActionSerialCreateEscapeCodes("ab", 2, nullptr, &length), kInvalid);
}

TEST_F(CameraActions, AMovedActionTakesANewIdAndCountsPositionsBeforeTheMove)
{
    struct Case
    {
        uint32_t moved; // 0 A, 1 B, 2 C
        // The gap the action goes into, counted while it is still in its old place: 0 is before
        // the first action and 3 is after the last of three.
        uint32_t to;
        const char* order;
    };
    // Moving A to 2 puts it before C, giving "BAC"; moving it to 3 puts it at the end, giving
    // "BCA". For B, gaps 1 and 2 are the ones on either side of it, so the order stays "ABC".
    const Case cases[] = {
        {0, 2, "BAC"}, {0, 3, "BCA"}, {2, 0, "CAB"}, {1, 1, "ABC"}, {1, 2, "ABC"},
    };
    for (const Case& c : cases) {
        // Each case gets its own attribute, such as "Order02", so its list starts empty and the
        // names do not collide within the session.
        const uint32_t list = Value(("Order" + std::to_string(c.moved) + std::to_string(c.to)).c_str(), "Only");
        const std::vector<uint32_t> ids = {SerialIn(list, "A"), SerialIn(list, "B"), SerialIn(list, "C")};
        ASSERT_EQ(model.qvvexauCameraActionMove(sessionId, list, ids[c.moved], c.to), 0);
        EXPECT_EQ(Commands(list), c.order) << c.moved << " to " << c.to;
        uint32_t index = 0;
        ASSERT_EQ(model.qvvexauCameraActionGetIndex(sessionId, list, ids[c.moved], &index), 0);
        // GetIndex reports a missing action through this index and still returns 0, so callers
        // must check the index too. The id changes even in the two cases where the order does not.
        EXPECT_EQ(index, 0xFFFFFFFFu) << "the old id is gone";
    }

    const uint32_t a = SerialIn(0, "A");
    const uint32_t b = SerialIn(0, "B");
    EXPECT_EQ(model.qvvexauCameraActionMove(sessionId, 0, kNoSuchId, 0), kInvalid);
    EXPECT_EQ(model.qvvexauCameraActionMove(sessionId, 0, a, 3), kInvalid) << "past the end";
    EXPECT_EQ(Commands(0), "AB");
    uint32_t index = 0;
    ASSERT_EQ(model.qvvexauCameraActionGetIndex(sessionId, 0, b, &index), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(model.qvvexauCameraActionDelete(sessionId, 0, a), 0);
    // A second deletion of the same id succeeds and leaves B alone.
    EXPECT_EQ(model.qvvexauCameraActionDelete(sessionId, 0, a), 0);
    EXPECT_EQ(Commands(0), "B");

    uint32_t pg = 0, type = 9;
    ASSERT_EQ(model.qvvexauCameraActionPGCreate(sessionId, 0, &pg), 0);
    EXPECT_EQ(model.qvvexauCameraActionGetType(sessionId, 0, pg, &type), 0);
    EXPECT_EQ(type, uint32_t{kImgActionPatternGenerator});
    // For the same deleted id, Delete returns 0 but GetType returns kInvalid.
    EXPECT_EQ(model.qvvexauCameraActionGetType(sessionId, 0, a, &type), kInvalid);

    ASSERT_EQ(model.qvvexauChangeExecutionState(sessionId, kImgStateInitialized), 0);
    // Outside the edit state the list can no longer change, but positions can still be read.
    EXPECT_EQ(model.qvvexauCameraActionDelete(sessionId, 0, b), kNotEditable);
    EXPECT_EQ(model.qvvexauCameraActionGetIndex(sessionId, 0, b, &index), 0);
}

TEST_F(CameraActions, APatternGeneratorStartsEmptyAndKeepsWhatIsSet)
{
    uint32_t lines = 0;
    ASSERT_EQ(model.qvvexauCameraActionPGGetMaxNumLines(&lines), 0);
    // Lines are numbered 0 to 7, which makes 8 the first bad line in the checks further down.
    EXPECT_EQ(lines, 8u);

    uint32_t pg = 0;
    ASSERT_EQ(model.qvvexauCameraActionPGCreate(sessionId, 0, &pg), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGSetMode(sessionId, 0, pg, 1), kInvalid) << "no default list for the mode";
    EXPECT_EQ(model.qvvexauCameraActionPGSetGate(sessionId, 0, pg, 1), kInvalid);
    EXPECT_EQ(model.qvvexauCameraActionPGSetGatePolarity(sessionId, 0, pg, 1), kInvalid);

    uint32_t source = 9, ticks = 9, count = 9, state = 0;
    uint8_t follows = 9;
    EXPECT_EQ(model.qvvexauCameraActionPGGetSource(sessionId, 0, pg, &source), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetMinWaveformTicks(sessionId, 0, pg, &ticks), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetCaptureFollowsPG(sessionId, 0, pg, &follows), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, 0, pg, &count, nullptr), 0);
    // The outputs start at 9, so the sum is 0 only when the getters have written over them with
    // zeros.
    EXPECT_EQ(source + ticks + follows + count, 0u);
    for (uint32_t line = 0; line < 8; ++line) {
        EXPECT_EQ(model.qvvexauCameraActionPGGetInitialState(sessionId, 0, pg, line, &state), 0);
        EXPECT_EQ(state, 3u) << line;
    }

    EXPECT_EQ(model.qvvexauCameraActionPGSetSource(sessionId, 0, pg, 2), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetSource(sessionId, 0, pg, &source), 0);
    EXPECT_EQ(source, 2u);
    // The flag is reduced to 0 or 1 by its sign: 5 is stored as 1, while 0 and -1 are stored as 0.
    for (const auto& [given, stored] : {std::pair{5, 1}, std::pair{0, 0}, std::pair{-1, 0}}) {
        EXPECT_EQ(model.qvvexauCameraActionPGSetCaptureFollowsPG(sessionId, 0, pg, given), 0);
        EXPECT_EQ(model.qvvexauCameraActionPGGetCaptureFollowsPG(sessionId, 0, pg, &follows), 0);
        EXPECT_EQ(follows, stored) << given;
    }
    EXPECT_EQ(model.qvvexauCameraActionPGSetMinWaveformTicks(sessionId, 0, pg, 100), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGClearMinWaveformTicks(sessionId, 0, pg), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetMinWaveformTicks(sessionId, 0, pg, &ticks), 0);
    EXPECT_EQ(ticks, 100u) << "clearing forgets only that it was given";

    // Setting a start state is enough to make a line part of the action, without any expression.
    // The lines are set as 6 and then 2 but listed in ascending order.
    EXPECT_EQ(model.qvvexauCameraActionPGSetInitialState(sessionId, 0, pg, 6, 2), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGSetInitialState(sessionId, 0, pg, 2, 2), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, 0, pg, &count, nullptr), 0);
    EXPECT_EQ(count, 2u);
    uint32_t set[8] = {};
    // A marker that shows the count is an output only when the array is null. Callers need that
    // first call to know how many entries to read.
    count = 77;
    EXPECT_EQ(model.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, 0, pg, &count, set), 0);
    EXPECT_EQ(std::vector<uint32_t>(set, set + 2), (std::vector<uint32_t>{2, 6}));
    EXPECT_EQ(count, 77u) << "the count is not written with an array";

    // Deleting a line's expressions brings its start state back.
    EXPECT_EQ(model.qvvexauCameraActionPGDeleteExpressions(sessionId, 0, pg, 6), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGGetInitialState(sessionId, 0, pg, 6, &state), 0);
    EXPECT_EQ(state, 3u);
    EXPECT_EQ(model.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, 0, pg, &count, nullptr), 0);
    EXPECT_EQ(count, 1u);

    uint32_t expression = 0;
    EXPECT_EQ(model.qvvexauCameraActionPGGetInitialState(sessionId, 0, pg, 8, &state), kBadLine);
    EXPECT_EQ(model.qvvexauCameraActionPGSetInitialState(sessionId, 0, pg, 8, 2), kBadLine);
    EXPECT_EQ(model.qvvexauCameraActionPGCreateExpression(sessionId, 0, pg, 8, &expression), kBadLine);
    EXPECT_EQ(model.qvvexauCameraActionPGDeleteExpressions(sessionId, 0, pg, 8), kBadLine);
    EXPECT_EQ(model.qvvexauCameraActionPGGetExpressionIds(sessionId, 0, pg, 8, &count, nullptr), kBadLine);

    // The board has no pattern generator to initialise, so the unit leaves the edit state with one that is not
    // applied: it lies in a value that is not chosen.
    ASSERT_EQ(model.qvvexauCameraActionDelete(sessionId, 0, pg), 0);
    const uint32_t unused = Value("Pattern", "On");
    // From here `pg` names the new action and has to be passed together with `unused`, no longer
    // with list 0.
    ASSERT_EQ(model.qvvexauCameraActionPGCreate(sessionId, unused, &pg), 0);
    ASSERT_EQ(model.qvvexauChangeExecutionState(sessionId, kImgStateInitialized), 0);
    // The start state can still be set outside the edit state, whereas setting the source and even
    // listing the lines are refused.
    EXPECT_EQ(model.qvvexauCameraActionPGSetInitialState(sessionId, unused, pg, 1, 2), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGSetSource(sessionId, unused, pg, 1), kNotEditable);
    EXPECT_EQ(model.qvvexauCameraActionPGGetCtrlLinesInAction(sessionId, unused, pg, &count, nullptr), kNotEditable);
}

TEST_F(CameraActions, ExpressionsRunLeftToRightOverConstantsAndAttributes)
{
    uint32_t gain = 0, pg = 0, expression = 0, other = 0;
    ASSERT_EQ(model.qvvexauCameraAttributeNumericCreate(sessionId, "Gain", &gain), 0);
    ASSERT_EQ(model.qvvexauCameraActionPGCreate(sessionId, gain, &pg), 0);
    ASSERT_EQ(model.qvvexauCameraActionPGCreateExpression(sessionId, gain, pg, 1, &expression), 0);
    ASSERT_EQ(model.qvvexauCameraActionPGCreateExpression(sessionId, gain, pg, 2, &other), 0);
    // Each pair is an operator and its constant: 0 adds, 2 multiplies, 1 subtracts. The running
    // value starts at 0 and goes to 10, 30 and 26.
    for (const auto& [operation, constant] : {std::pair{0u, 10u}, std::pair{2u, 3u}, std::pair{1u, 4u}})
        ASSERT_EQ(
            model.qvvexauCameraActionPGAddExpressionNumeric(sessionId, gain, pg, 1, expression, operation, constant),
            0);
    // Operators run from 0 to 3. The refused one is not stored, so the count below stays at 3.
    EXPECT_EQ(model.qvvexauCameraActionPGAddExpressionNumeric(sessionId, gain, pg, 1, expression, 4, 1),
              int32_t(0xBFF60003))
        << "no such operator";

    uint32_t value = 0, count = 0, type = 9, operation = 9, operand = 9;
    ASSERT_EQ(model.qvvexauCameraActionPGExpressionGetValue(sessionId, gain, pg, 1, expression, &value), 0);
    EXPECT_EQ(value, 26u) << "(0 + 10) * 3 - 4";
    ASSERT_EQ(model.qvvexauCameraActionPGExpressionGetNumOperations(sessionId, gain, pg, 1, expression, &count), 0);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(model.qvvexauCameraActionPGExpressionGetType(sessionId, gain, pg, 1, expression, 1, &type), 0);
    // Index 1 is the second operation added, the multiplication by 3. Its type, 0, marks a numeric
    // constant.
    ASSERT_EQ(model.qvvexauCameraActionPGExpressionGetNumericOperation(sessionId, gain, pg, 1, expression, 1,
                                                                       &operation, &operand),
              0);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(operation, 2u);
    EXPECT_EQ(operand, 3u);
    // Set back to 9 so that writes can be seen: three untouched nines make 27. Both calls return 0
    // for index 3 although only 0 to 2 exist, so the status does not tell a caller that the index
    // was too large.
    type = operation = operand = 9;
    EXPECT_EQ(model.qvvexauCameraActionPGExpressionGetType(sessionId, gain, pg, 1, expression, 3, &type), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGExpressionGetNumericOperation(sessionId, gain, pg, 1, expression, 3,
                                                                       &operation, &operand),
              0);
    EXPECT_EQ(type + operation + operand, 27u) << "an index past the end writes nothing";

    // A name is looked up when the value is computed.
    ASSERT_EQ(model.qvvexauCameraActionPGAddExpressionString(sessionId, gain, pg, 2, other, 0, "Gain"), 0);
    uint32_t length = 0;
    ASSERT_EQ(model.qvvexauCameraActionPGExpressionGetStringOperation(sessionId, gain, pg, 2, other, 0, &operation,
                                                                      &length, nullptr),
              0);
    EXPECT_EQ(length, 4u);
    // With a null buffer only the length is written; the operator arrives with the text in the
    // second call.
    EXPECT_EQ(operation, 9u);
    // Four characters and the terminator, which the reported length does not include.
    char name[5];
    ASSERT_EQ(model.qvvexauCameraActionPGExpressionGetStringOperation(sessionId, gain, pg, 2, other, 0, &operation,
                                                                      &length, name),
              0);
    EXPECT_STREQ(name, "Gain");
    EXPECT_EQ(operation, 0u);
    // Adding accepts a name that no attribute has; the error appears only when the value is asked
    // for.
    ASSERT_EQ(model.qvvexauCameraActionPGAddExpressionString(sessionId, gain, pg, 2, other, 0, "Missing"), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGExpressionGetValue(sessionId, gain, pg, 2, other, &value),
              int32_t(0xBFF600DE));

    uint32_t ids[2] = {};
    ASSERT_EQ(model.qvvexauCameraActionPGGetExpressionIds(sessionId, gain, pg, 1, &count, nullptr), 0);
    ASSERT_EQ(model.qvvexauCameraActionPGGetExpressionIds(sessionId, gain, pg, 1, &count, ids), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ids[0], expression);
    // The expression exists, but its id is searched for only on the line given, so id and line
    // must match.
    EXPECT_EQ(model.qvvexauCameraActionPGExpressionGetValue(sessionId, gain, pg, 1, other, &value), kInvalid)
        << "an expression of another line";
    // Operator 3 divides. A zero divisor is stored without complaint and reported when the value
    // is computed.
    ASSERT_EQ(model.qvvexauCameraActionPGAddExpressionNumeric(sessionId, gain, pg, 1, expression, 3, 0), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGExpressionGetValue(sessionId, gain, pg, 1, expression, &value), kDivideByZero);
    ASSERT_EQ(model.qvvexauCameraActionPGDeleteExpressions(sessionId, gain, pg, 1), 0);
    EXPECT_EQ(model.qvvexauCameraActionPGExpressionGetNumOperations(sessionId, gain, pg, 1, expression, &count),
              kInvalid)
        << "a deleted expression";
}

} // namespace
