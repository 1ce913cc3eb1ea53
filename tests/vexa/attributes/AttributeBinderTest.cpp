/*
 * Exercises the binders that carry one keyed value between a list of settings and the attributes
 * of a unit and its board. Update works in two directions: UpdateAttribute writes the binder's
 * value out and UpdateBinder reads it back in, each preferring the board's attribute and turning
 * to the unit's when the board has none. A status is passed by reference through these calls, and
 * many cases fix which errors replace it, which are dropped and which it keeps. The later tests
 * cover adaptors, text forms, memory shortage and lists of binders.
 */
#include "FakeBoard.h"
#include "TestAttributes.h"

#include "vexa/source/User/Attributes/AttributeBinder.h"
#include "vexa/source/User/Attributes/SettingBinderList.h"

#include "platform/ksl/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kGain = 0x3FF60560;     // a unit attribute
constexpr uint32_t kExposure = 0x3FF60561; // a unit attribute of type double
constexpr uint32_t kLocked = 0x3FF60562;   // a unit attribute that refuses writes in the unit's state
constexpr uint32_t kNowhere = 0x3FF60569;  // neither the board nor the unit has it

/// An acquisition unit as binders see it: its own small map, with the catch-alls, and a board.
class FakeUnit final : public AttributeBinderUnit
{
public:
    FakeUnit()
    {
        // The catch-alls must be set up before map.Build, which copies each prototype: a later
        // change to these members would not reach the copies in the map.
        unitFallback.unreadable = kErrAttributeNotSupported;
        doubleFallback.unreadable = kErrAttributeNotSupported;
        int32_t status = 0;
        board.Build(status);
        map.Build(nullptr, rows, &DefaultAttributeEntry::zavenna, status);
        EXPECT_EQ(status, 0);
    }

    AttributeMap& GetUnitAttributeMap() override { return map; }
    // A null owner sends the binder straight to the unit's map; tests choose this by clearing
    // withBoard.
    BoardAttributeOwner* GetBoardAttributeOwner() override { return withBoard ? &board : nullptr; }

    // Reaches the copy in the map, not the prototype member, so tests see what a binder really
    // changed. The id must be in the map, as the result of Find is dereferenced unchecked, and a T
    // other than the stored type throws std::bad_cast.
    template <typename T>
    test::StoredAttribute<T>& At(uint32_t id)
    {
        return dynamic_cast<test::StoredAttribute<T>&>(*map.Find(id));
    }

    test::FakeBoard board;
    bool withBoard = true;

private:
    // The tests rely on these starting values: 10, 2.5 and 3 show that a read came from the unit
    // or that a write did not take place.
    test::StoredAttribute<uint32_t> gain{10};
    test::StoredAttribute<double> exposure{2.5};
    // Can be read, but a write is refused with the status given here.
    test::StoredAttribute<uint32_t> locked{3, kErrAttributeNotWritable};
    // The catch-alls refuse every read and write.
    test::StoredAttribute<uint32_t> unitFallback{0, kErrAttributeNotSupported};
    test::StoredAttribute<double> doubleFallback{0.0, kErrAttributeNotSupported};
    const DefaultAttributeEntry rows[5] = {{kGain, &gain},
                                           {kExposure, &exposure},
                                           {kLocked, &locked},
                                           {kAttrInvalidU32, &unitFallback},
                                           {kAttrInvalidDouble, &doubleFallback}};

public:
    AttributeMap map;
};

using U32Binder = PlainAttributeBinder<uint32_t>;
using DoubleBinder = PlainAttributeBinder<double>;

// GetAsVoidPtr is told neither type nor size, so the binder must hold a uint32_t to match the
// variable here.
uint32_t ValueOf(AttributeBinderBase& binder)
{
    uint32_t value = 0;
    binder.GetAsVoidPtr(&value);
    return value;
}

double DoubleOf(AttributeBinderBase& binder)
{
    double value = 0;
    binder.GetAsVoidPtr(&value);
    return value;
}

// The '#' filling makes untouched room visible in the result, and the NUL in the last place ends
// the string even if the binder writes nothing. The size must stay at or below 255 to keep that
// NUL out of the binder's reach.
std::string StringOf(AttributeBinderBase& binder, uint32_t size = 255)
{
    char buffer[256];
    std::memset(buffer, '#', sizeof(buffer));
    buffer[255] = '\0';
    binder.GetAsString(buffer, size);
    return buffer;
}

} // namespace

TEST(AttributeBinder, WritesTheBoardsAttributeWhenTheBoardHasOneAndTheUnitsOtherwise)
{
    FakeUnit unit;
    int32_t status = 0;
    U32Binder toBoard(kAttrRelinquishWithoutClear, 4);
    toBoard.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(unit.board.Get<uint32_t>(kAttrRelinquishWithoutClear, status), 4u);

    U32Binder toUnit(kGain, 11);
    toUnit.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(status, 0) << "the board's refusal of an id it lacks is not reported";
    EXPECT_EQ(unit.At<uint32_t>(kGain).Get(status), 11u);

    // A read-only board attribute refuses with 0xBFF60044, which is dropped: interface files hold such keys.
    U32Binder serial(kAttrSerialNumber, 99);
    serial.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.board.Get<uint32_t>(kAttrSerialNumber, status), 0x01A2B3C4u);

    // A unit without a board is written directly.
    unit.withBoard = false;
    U32Binder alone(kGain, 12);
    alone.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(unit.At<uint32_t>(kGain).Get(status), 12u);
    EXPECT_EQ(status, 0);
}

TEST(AttributeBinder, AWriteRefusedInTheUnitsStateIsDroppedAndOtherRefusalsAreMerged)
{
    FakeUnit unit;
    struct Case
    {
        const char* what;
        uint32_t key;
        int32_t before;
        int32_t after;
    };
    // A new error replaces 0 or a held warning but not an error that is already held: with
    // 0x3FF60010 held, kNowhere ends in kErrAttributeNotSupported, while a held kErrTimeout stays.
    // The refusal of kLocked never reaches the status.
    const Case cases[] = {
        {"refused in the state", kLocked, 0, 0},
        {"refused in the state, warning held", kLocked, 0x3FF60010, 0x3FF60010},
        {"neither has the id", kNowhere, 0, kErrAttributeNotSupported},
        {"neither has it, warning held", kNowhere, 0x3FF60010, kErrAttributeNotSupported},
        {"neither has it, error held", kNowhere, kErrTimeout, kErrTimeout},
        {"accepted, warning held", kGain, 0x3FF60010, 0x3FF60010},
    };
    // One unit serves all the cases, so the checks after the loop see what the writes left behind:
    // 3 in kLocked after two refusals and 77 in kGain.
    for (const Case& c : cases) {
        U32Binder binder(c.key, 77);
        int32_t status = c.before;
        binder.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
        EXPECT_EQ(status, c.after) << c.what;
    }
    int32_t status = 0;
    EXPECT_EQ(unit.At<uint32_t>(kLocked).Get(status), 3u) << "the refused attribute keeps its value";
    EXPECT_EQ(unit.At<uint32_t>(kGain).Get(status), 77u) << "a held status does not stop the write";
}

TEST(AttributeBinder, ReadsTheBoardsValueWhenTheBoardHasOneAndTheUnitsOtherwise)
{
    FakeUnit unit;
    int32_t status = 0;
    // The binder starts at 0, so 640 can only have come from the read.
    U32Binder fromBoard(kAttrBoardMaxWidth, 0);
    fromBoard.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(ValueOf(fromBoard), 640u);
    EXPECT_EQ(status, 0);

    U32Binder fromUnit(kGain, 0);
    fromUnit.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(ValueOf(fromUnit), 10u);
    EXPECT_EQ(status, 0) << "the board's 0xBFF60056 was cleared";

    // Starts at 5 to show that a read which finds the id nowhere still overwrites the binder, with
    // the zero of the unit's catch-all.
    U32Binder nowhere(kNowhere, 5);
    nowhere.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    EXPECT_EQ(ValueOf(nowhere), 0u);

    // An error held on entry ends at the board's catch-all, whose zero value is stored.
    status = kErrTimeout;
    // The binder still holds 10 from the read above, so the 0 checked below proves that it was
    // overwritten although the status did not change.
    fromUnit.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(status, kErrTimeout);
    EXPECT_EQ(ValueOf(fromUnit), 0u);
}

TEST(AttributeBinder, AKeyOfZeroOrAnUnknownTargetDoesNothing)
{
    FakeUnit unit;
    for (uint32_t target : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        // With key 0 the binder keeps its 5 and the held warning stays, unlike a read of an
        // unknown key, which stores 0 and reports an error.
        U32Binder none(0, 5);
        int32_t status = 0x3FF60010;
        none.Update(&unit, static_cast<AttributeBinderBase::UpdateTarget>(target), status);
        EXPECT_EQ(status, 0x3FF60010);
        EXPECT_EQ(ValueOf(none), 5u);
    }
    // This key is valid, so only the target can stop the update. Both sides keep their values: 10
    // in the attribute and 5 in the binder.
    U32Binder gain(kGain, 5);
    int32_t status = 0;
    gain.Update(&unit, static_cast<AttributeBinderBase::UpdateTarget>(2), status);
    EXPECT_EQ(unit.At<uint32_t>(kGain).Get(status), 10u);
    EXPECT_EQ(ValueOf(gain), 5u);
    EXPECT_EQ(status, 0);
}

TEST(AttributeBinder, AnAttributeOfAnotherTypeIsNeitherWrittenNorRead)
{
    FakeUnit unit;
    U32Binder wrongType(kExposure, 9);
    int32_t status = 0;
    wrongType.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    // The count shows that the mismatch is noticed before the attribute's Set is called, so the 9
    // is not converted to a double.
    EXPECT_EQ(unit.At<double>(kExposure).sets, 0);

    status = 0;
    wrongType.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    // An id that exists with another type leaves the binder alone, whereas an id found nowhere
    // gives it the catch-all's 0.
    EXPECT_EQ(ValueOf(wrongType), 9u);

    // The board's u32 attribute 0x3FF60001 seen by a double binder: the unit's catch-all would hand back 0.0.
    DoubleBinder boardMismatch(kAttrBoardType, 1.5);
    for (auto target : {AttributeBinderBase::UpdateBinder, AttributeBinderBase::UpdateAttribute}) {
        status = 0;
        boardMismatch.Update(&unit, target, status);
        EXPECT_EQ(status, kErrAttributeNotSupported);
        EXPECT_EQ(DoubleOf(boardMismatch), 1.5);
    }
}

TEST(AttributeBinder, AReadNeverClearsAnErrorHeldOnEntry)
{
    // A store walks every key with one status: an earlier key that neither map held must still be reported.
    FakeUnit unit;
    U32Binder gain(kGain, 5);
    // This is also the code that a lookup of an unknown id gives. Update clears the refusal which
    // the board raises during the call once the unit has the id, so it must tell that one apart
    // from the same code held on entry.
    int32_t status = kErrAttributeNotSupported;
    gain.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);

    status = 0;
    gain.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ValueOf(gain), 10u);
}

TEST(AttributeAdaptors, ConvertBetweenTheFilesTermsAndTheAttributes)
{
    FakeUnit unit;
    int32_t status = 0;
    // Writing adds the offset and reading subtracts it. The binder's 0 is written as 0 + 1 = 1,
    // and an attribute of 0 is read as 0 - 1, which wraps to 0xFFFFFFFF in a uint32_t.
    AttributeBinder<uint32_t, AttributeAdaptors::Add<uint32_t>> offset(kGain, 0, {1});
    offset.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(unit.At<uint32_t>(kGain).Get(status), 1u);
    unit.At<uint32_t>(kGain).Set(0, status);
    offset.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(ValueOf(offset), 0xFFFFFFFFu);

    // Writing multiplies, so 500 * 0.001 gives 0.5. Reading divides, so 0.25 / 0.001 gives 250.
    AttributeBinder<double, AttributeAdaptors::Multiply<double>> scaled(kExposure, 500, {0.001});
    scaled.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    EXPECT_EQ(unit.At<double>(kExposure).Get(status), 0.5);
    unit.At<double>(kExposure).Set(0.25, status);
    scaled.Update(&unit, AttributeBinderBase::UpdateBinder, status);
    EXPECT_EQ(DoubleOf(scaled), 250.0);
    EXPECT_EQ(status, 0);
}

TEST(AttributeAdaptors, TheWhiteAndBlackLevelIsWrittenOnlyForTheBoardsThatNeedIt)
{
    struct Case
    {
        uint32_t busType;
        int32_t revision;
        bool written;
    };
    // On bus type 0, revision 6 is written and 5 is not; on bus type 1 even revision 9 is not. A
    // revision of -1 counts as high enough, as it would in an unsigned comparison.
    const Case cases[] = {{0, 6, true}, {0, 5, false}, {1, 9, false}, {0, -1, true}};
    for (const Case& c : cases) {
        FakeUnit unit;
        unit.board.info.busType = c.busType;
        unit.board.info.revision = c.revision;
        AttributeBinder<double, AttributeAdaptors::WhiteBlackLevel_8316E_mV> level(kExposure, 700, {0.001});
        // The held warning must survive whether the write happens or is skipped, so a skipped
        // write is not reported.
        int32_t status = 0x3FF60010;
        level.Update(&unit, AttributeBinderBase::UpdateAttribute, status);
        EXPECT_EQ(status, 0x3FF60010);
        EXPECT_DOUBLE_EQ(unit.At<double>(kExposure).Get(status), c.written ? 0.7 : 2.5)
            << c.busType << " " << c.revision;
        // After a skipped write the attribute still holds 2.5, which reads back as 2.5 / 0.001 =
        // 2500.
        level.Update(&unit, AttributeBinderBase::UpdateBinder, status);
        EXPECT_DOUBLE_EQ(DoubleOf(level), c.written ? 700 : 2500) << "reading back always divides";
    }
}

TEST(AttributeBinderText, ValuesAsTheIniFilesHoldThem)
{
    int32_t status = 0;
    // The text tests never call Update, so key 1 need not exist in any map.
    U32Binder number(1, 0);
    // Leading space is skipped, parsing stops at the first character that is no digit, and text
    // without a number gives 0. A value too large for 32 bits is clamped, not wrapped: 4294967296
    // would otherwise become 0. A minus sign does wrap, so "-5" becomes 4294967296 - 5 =
    // 4294967291, the text expected after the loop.
    const std::pair<const char*, uint32_t> numbers[] = {
        {"12", 12}, {"abc", 0}, {"-1", 0xFFFFFFFF}, {"4294967296", 0xFFFFFFFF}, {" 7x", 7}, {"-5", 0xFFFFFFFB}};
    for (const auto& [text, value] : numbers) {
        number.SetFromString(text, status);
        EXPECT_EQ(ValueOf(number), value) << text;
    }
    EXPECT_EQ(StringOf(number), "4294967291");

    DoubleBinder real(1, 1.0);
    EXPECT_EQ(StringOf(real), "1.00000000000000e+00");
    real.SetFromString("0.5", status);
    EXPECT_EQ(DoubleOf(real), 0.5);

    PlainAttributeBinder<KPString> text(1, KPString("abc"));
    EXPECT_EQ(StringOf(text), "\"abc\"");
    // The room includes the NUL: a size of 3 leaves two characters, the opening quote and the "a".
    EXPECT_EQ(StringOf(text, 3), "\"a") << "never more than the room given";
    // The quotes belong to the written form only; text without them is accepted and stored as it
    // is.
    text.SetFromString("new", status);
    KPString value;
    text.GetAsVoidPtr(&value);
    EXPECT_STREQ(value.c_str(), "new");

    PlainAttributeBinder<u64> wide(1, 0x0000000100000002ull);
    EXPECT_EQ(StringOf(wide), "2") << "the low word only";
    // Reading text replaces all 64 bits, so the 1 that was in the high word is gone afterwards.
    wide.SetFromString("5", status);
    u64 wideValue = 0;
    wide.GetAsVoidPtr(&wideValue);
    EXPECT_EQ(wideValue, 5u);

    PlainAttributeBinder<Rect> rect(1, Rect(1, 2, 3, 4));
    EXPECT_EQ(StringOf(rect), std::string(255, '#')) << "a Rect has no INI form";
    // Setting a Rect from text is ignored without an error: the old value and a status of 0 are
    // both checked below.
    rect.SetFromString("9", status);
    Rect r;
    rect.GetAsVoidPtr(&r);
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    EXPECT_EQ(status, 0);
}

TEST(AttributeBinderText, ATextThatCannotBeStoredKeepsTheOldOne)
{
    // The new text has to be longer than the storage the old one may already have, or no
    // allocation would be tried. The inner block ends the shortage before the value is copied out
    // below, which may need memory itself.
    PlainAttributeBinder<KPString> text(1, KPString("old"));
    int32_t status = 0;
    {
        ksl::AllocationFailure noMemory;
        text.SetFromString("a longer text than the old one, longer than one step of 32 bytes", status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    KPString value;
    text.GetAsVoidPtr(&value);
    EXPECT_STREQ(value.c_str(), "old");
}

TEST(AttributeBinderMemory, ClonesComeFromTheHeapAndKeyTableBindersFromThePool)
{
    // Create takes only the key and the adaptor, so the value starts at 0 until SetFromVoidPtr
    // fills it.
    AttributeBinder<uint32_t, AttributeAdaptors::Add<uint32_t>>* pooled =
        AttributeBinder<uint32_t, AttributeAdaptors::Add<uint32_t>>::Create(0x3FF604E2, {1});
    EXPECT_EQ(pooled->GetKey(), 0x3FF604E2u);
    EXPECT_EQ(ValueOf(*pooled), 0u);
    const uint32_t answer = 42;
    pooled->SetFromVoidPtr(&answer);

    // The clone belongs to the caller and carries key, value and adaptor. It must not depend on
    // the pooled binder, which is deleted first while the clone is still used below.
    std::unique_ptr<AttributeBinderBase> clone(pooled->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetKey(), 0x3FF604E2u);
    EXPECT_EQ(ValueOf(*clone), 42u);
    using OffsetBinder = AttributeBinder<uint32_t, AttributeAdaptors::Add<uint32_t>>;
    EXPECT_EQ(dynamic_cast<OffsetBinder&>(*clone).GetAdaptor().offset, 1u);
    delete pooled; // a pool binder is never handed to the heap

    ksl::AllocationFailure noMemory;
    // Clone reports a shortage by returning null, so its callers must check the result.
    EXPECT_EQ(clone->Clone(), nullptr);
}

TEST(SettingBinders, SetAndGetBinderValuesByKey)
{
    SettingBinderList section;
    int32_t status = 0;
    // Five calls leave four settings, since 0x3FF60100 is set twice.
    SetBinderValue<uint32_t>(section, 0x3FF60100, 1, status);
    SetBinderValue<double>(section, 0x3FF60101, 2.5, status);
    SetBinderValue<uint32_t>(section, 0x3FF60100, 3, status);
    SetBinderValue(section, 0x3FF60102, Rect(1, 2, 3, 4), status);
    SetBinderValue(section, 0x3FF60103, KPString("name"), status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(section.Count(), 4u) << "the second value of a key replaces the first";
    EXPECT_EQ(section.At(3).GetKey(), 0x3FF60103u) << "a new key is appended at the end";

    EXPECT_EQ(GetBinderValue<uint32_t>(section, 0x3FF60100, status), 3u);
    EXPECT_EQ(GetBinderValue<Rect>(section, 0x3FF60102, status), Rect(1, 2, 3, 4));
    EXPECT_STREQ(GetBinderValue<KPString>(section, 0x3FF60103, status).c_str(), "name");
    EXPECT_EQ(status, 0);

    // A failed lookup, whether by type or by key, returns a default value, so only the status
    // tells it from a stored 0 or an empty Rect.
    EXPECT_EQ(GetBinderValue<uint32_t>(section, 0x3FF60101, status), 0u) << "the setting holds a double";
    EXPECT_EQ(status, kErrAttributeNotSupported);
    status = 0x3FF60010;
    EXPECT_EQ(GetBinderValue<Rect>(section, 0x3FF60999, status), Rect());
    EXPECT_EQ(status, kErrAttributeNotSupported) << "a warning is replaced";

    // A value of another type than the setting's changes nothing.
    status = 0;
    SetBinderValue<uint32_t>(section, 0x3FF60101, 7, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    status = 0;
    EXPECT_EQ(GetBinderValue<double>(section, 0x3FF60101, status), 2.5);
}

TEST(SettingBinders, ASettingThatCannotBeMadeIsReportedAndACopyClonesEveryBinder)
{
    SettingBinderList section;
    int32_t status = 0;
    SetBinderValue<uint32_t>(section, 1, 10, status);
    SetBinderValue<AttrVector32>(section, 2, AttrVector32{}, status);
    {
        ksl::AllocationFailure noMemory;
        SetBinderValue<uint32_t>(section, 3, 30, status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    // The failed third setting leaves no empty place in the list, which a later walk over the
    // binders would stumble on.
    EXPECT_EQ(section.Count(), 2u);

    SettingBinderList copy(section);
    ASSERT_EQ(copy.Count(), 2u);
    EXPECT_NE(&copy.At(0), &section.At(0));
    status = 0;
    // Were the binders shared between the lists, a change made in place would show in the original
    // too.
    SetBinderValue<uint32_t>(copy, 1, 11, status);
    EXPECT_EQ(GetBinderValue<uint32_t>(section, 1, status), 10u) << "the copy has binders of its own";

    ksl::AllocationFailure noMemory;
    // A copy constructor has no status to report through, so a shortage is thrown here, where
    // SetBinderValue would give kErrOutOfMemory.
    EXPECT_THROW(SettingBinderList{section}, std::bad_alloc);
}
