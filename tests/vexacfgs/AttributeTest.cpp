/*
 * Feeds hand-written hex records to typed components, to the attributes that hold them by
 * component type and to the map that holds attributes by key, and compares what Save appends with
 * the same notation. Bytes go through an OwnedByteStream: Save adds at its end, Load reads from
 * its cursor, so a stream that was just written has to be rewound before it can be loaded. Failed
 * internal checks print to stderr and the code then carries on or returns a status, so the tests
 * capture that output and compare its full text. A capture must be started before the call under
 * test and collected afterwards. Dirty marks are followed through all three levels, because they
 * decide what a partial Save sends.
 */
#include "vexacfgs/source/ConfigSession/Attribute.h"
#include "vexacfgs/source/ConfigSession/AttributeMap.h"

#include "tests/vexacfgs/StreamBytes.h"

#include <gtest/gtest.h>

#include <numeric>

using test::Bytes;
using test::Hex;

namespace {

// The tag has to be named at the call, since nothing in the argument lets the compiler deduce it.
// The component type defaults to the value component, whose code is 0.
template <typename Tag>
std::unique_ptr<TypedSubAttribute<Tag>> Make(VEXAcfgAttrComponentType component = VEXAcfgAttrComponentValue)
{
    return std::make_unique<TypedSubAttribute<Tag>>(component);
}

// The constructor takes only the choice between the value component alone and the type's full
// list, so the key is set in a second step. AttributeMap tests must file the attribute under this
// same key themselves.
template <typename Tag>
std::unique_ptr<TypedAttribute<Tag>> MakeAttribute(uint32_t key, bool all = false)
{
    auto attribute = std::make_unique<TypedAttribute<Tag>>(all);
    attribute->SetKey(key);
    return attribute;
}

// The types come out in the container's own iteration order, and the callers compare them with
// ascending lists, so this checks order as well as membership.
std::vector<uint32_t> ComponentTypes(const Attribute& attribute)
{
    std::vector<uint32_t> types;
    for (const auto& [type, component] : attribute.GetSubAttributes())
        types.push_back(type);
    return types;
}

} // namespace

TEST(SubAttribute, RecordsAreTypeComponentThenValue)
{
    struct Case
    {
        std::unique_ptr<SubAttribute> component;
        const char* bytes;
    };
    // Components are move-only through their unique_ptr, so each one is built and given its value
    // first and then moved into the table. The local names are null after that.
    auto u32 = Make<AttrU32>();
    u32->SetValue(5);
    auto name = Make<AttrString>(VEXAcfgAttrComponentName);
    name->SetValue("ab");
    auto i64 = Make<AttrI64>();
    i64->SetValue(-2);
    auto rect = Make<AttrRect>();
    rect->SetValue(Rect(1, 3, 2, 4));
    auto f64 = Make<AttrF64>(VEXAcfgAttrComponent2);
    f64->SetValue(1.0);
    // In each row the first word is the type code and the second the component type, both
    // little-endian. The name row is type 5, component 1, then length 2 and the characters without
    // a terminator.
    Case cases[] = {
        {std::move(u32), "01000000 00000000 05000000"},
        {std::move(name), "05000000 01000000 02000000 6162"},
        {std::move(i64), "68000000 00000000 feffffffffffffff"},
        // The wire carries left, top, width, height.
        {std::move(rect), "04000000 00000000 01000000 03000000 02000000 04000000"},
        {std::move(f64), "02000000 02000000 000000000000f03f"},
    };
    for (const auto& [component, bytes] : cases) {
        OwnedByteStream stream;
        EXPECT_EQ(component->Save(stream), kCfgOk);
        EXPECT_EQ(Bytes(stream), Hex(bytes)) << bytes;
    }
}

// Only four numbers travel, and the far edges are derived from them: right is 1 + 2 = 3 and bottom
// is 3 + 4 = 7. Loading leaves the component clean.
TEST(SubAttribute, ARectangleLoadsWithItsEdges)
{
    OwnedByteStream stream(Hex("04000000 00000000 01000000 03000000 02000000 04000000"));
    auto rect = Make<AttrRect>();
    ASSERT_EQ(rect->Load(stream), kCfgOk);
    const Rect value = rect->GetValue();
    EXPECT_EQ(value.left, 1);
    EXPECT_EQ(value.top, 3);
    EXPECT_EQ(value.width, 2);
    EXPECT_EQ(value.height, 4);
    EXPECT_EQ(value.right, 3);
    EXPECT_EQ(value.bottom, 7);
    EXPECT_EQ(rect->IsDirty(), 0u);
}

TEST(SubAttribute, FixedVectorsAlwaysSendAllTheirNumbers)
{
    auto waveform = Make<AttrPGWaveformVector>();
    auto lines = Make<AttrMaxLinesVector>();
    OwnedByteStream first, second;
    waveform->Save(first);
    lines->Save(second);
    // Eight bytes of type and component, a 4-byte count and 32 numbers of 4 bytes make 140. The
    // second vector holds 64 numbers, hence 8 + 4 + 256 = 268.
    EXPECT_EQ(first.size, 140u);
    EXPECT_EQ(second.size, 268u);
    // The count word follows the two type words, and 0x20 is the full capacity of 32 although no
    // value was ever set.
    EXPECT_EQ(std::vector<uint8_t>(first.data + 8, first.data + 12), Hex("20000000"));
}

TEST(SubAttribute, AFixedVectorTakesOnlyTheNumbersSentAndNoMoreThanItHolds)
{
    FixedVector<32> start;
    // Fills the vector with 100 to 131, so that an element the record does not reach can be told
    // from one that was zeroed.
    std::iota(start.begin(), start.end(), 100);
    auto waveform = Make<AttrPGWaveformVector>();
    waveform->SetValue(start);

    OwnedByteStream three(Hex("06000000 00000000 03000000 01000000 02000000 03000000"));
    ASSERT_EQ(waveform->Load(three), kCfgOk);
    auto value = waveform->GetValue();
    EXPECT_EQ(value[0], 1u);
    EXPECT_EQ(value[2], 3u);
    // The record carried three numbers, so index 3 keeps its starting value of 100 + 3.
    EXPECT_EQ(value[3], 103u);

    // 33 numbers would run past the vector; the record is refused whole.
    auto tooMany = Hex("06000000 00000000 21000000");
    // All 132 bytes of the 33 announced numbers are present, so the refusal can only come from the
    // capacity of 32 and not from a short stream.
    tooMany.resize(tooMany.size() + 33 * 4, 0xEE);
    OwnedByteStream hostile(tooMany);
    EXPECT_EQ(waveform->Load(hostile), kCfgErrLoadStream);
    EXPECT_EQ(waveform->GetValue(), value);
    // A refused record consumes nothing: the cursor is back at the start, and the vector still
    // equals the copy taken before.
    EXPECT_EQ(hostile.cursor, hostile.data);

    // Here the count of 2 fits the vector, but the bytes of only one number follow, so the stream
    // itself is too short.
    OwnedByteStream short_(Hex("03000000 00000000 02000000 01000000"));
    auto lines = Make<AttrMaxLinesVector>();
    EXPECT_EQ(lines->Load(short_), kCfgErrLoadStream);
}

TEST(SubAttribute, EnumerationItemsGrowTheListOnlyForItemsThatArrived)
{
    auto items = Make<AttrEnumVector>(VEXAcfgAttrComponentEnumItems);
    // Starting with five items shows that a shorter record overwrites the front of the list and
    // does not shrink it.
    items->SetValue(EnumItemList(5));
    auto record = Hex("67000000 04000000 02000000");
    for (uint32_t value : {7u, 8u}) {
        VEXAjxEnumItem_struct item;
        item.value = value;
        OwnedByteStream one;
        // Each item goes through SaveValue into a stream of its own, and its bytes are appended
        // behind the header, whose last word is the count of 2.
        SaveValue(one, item);
        record.insert(record.end(), one.data, one.data + one.size);
    }
    OwnedByteStream two(record);
    ASSERT_EQ(items->Load(two), kCfgOk);
    ASSERT_EQ(items->GetValue().size(), 5u);
    EXPECT_EQ(items->GetValue()[1].value, 8u);

    auto fresh = Make<AttrEnumVector>(VEXAcfgAttrComponentEnumItems);
    // The first Load left the cursor at the end of the record, so the same stream needs rewinding
    // before a second reader can use it.
    ByteStreamRewind(two);
    ASSERT_EQ(fresh->Load(two), kCfgOk);
    EXPECT_EQ(fresh->GetValue().size(), 2u);

    // A count of millions with one item's bytes behind it allocates nothing.
    record = Hex("67000000 04000000 ffffff00");
    // 520 bytes are exactly one item, while the count word ffffff00 reads as 16,777,215. The count
    // has to be held against the remaining bytes before the list is resized.
    record.resize(record.size() + 520);
    OwnedByteStream hostile(record);
    EXPECT_EQ(fresh->Load(hostile), kCfgErrLoadStream);
    EXPECT_EQ(fresh->GetValue().size(), 2u);
}

TEST(SubAttribute, AStringOfLengthZeroIsEmpty)
{
    auto text = Make<AttrString>(VEXAcfgAttrComponentName);
    // The earlier text makes the difference visible between storing an empty string and leaving
    // the old one in place.
    text->SetValue("before");
    OwnedByteStream stream(Hex("05000000 01000000 00000000"));
    ASSERT_EQ(text->Load(stream), kCfgOk);
    EXPECT_EQ(text->GetValue().View(), "");
}

TEST(SubAttribute, DirtyFollowsSetValueAndCopyOnly)
{
    auto component = Make<AttrU32>();
    // Writes back the value the component already holds. SetValue does not compare, so this still
    // counts as a change.
    component->SetValue(component->GetValue());
    EXPECT_EQ(component->IsDirty(), 1u);

    auto clean = Make<AttrU32>();
    OwnedByteStream stream(Hex("01000000 00000000 05000000"));
    ASSERT_EQ(clean->Load(stream), kCfgOk);
    EXPECT_EQ(clean->IsDirty(), 0u);

    *clean = *component;
    // The assignment replaces the loaded 5 with the source's 0, and the component that was clean
    // after Load is dirty afterwards.
    EXPECT_EQ(clean->IsDirty(), 1u);
    EXPECT_EQ(clean->GetValue(), 0u);
}

TEST(SubAttribute, TheFactoryMakesZeroValuesOfKnownTypesOnly)
{
    std::unique_ptr<SubAttribute> made;
    // The known codes form two runs, 1 to 7 and 100 to 104. Values on either side of both runs are
    // tried in the second loop.
    for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 100u, 101u, 102u, 103u, 104u}) {
        ASSERT_EQ(CreateSubAttribute(made, static_cast<VEXAcfgAttrType>(type), VEXAcfgAttrComponent9), kCfgOk);
        EXPECT_EQ(made->GetAttributeType(), type);
        EXPECT_EQ(made->GetComponentType(), VEXAcfgAttrComponent9);
        EXPECT_EQ(made->IsDirty(), 0u);
    }
    ASSERT_EQ(CreateSubAttribute(made, VEXAcfgAttrTypeEnum, VEXAcfgAttrComponentValue), kCfgOk);
    // The item belongs to the component in made, so it has to be read before the loop below, whose
    // calls leave made empty.
    const auto* item = static_cast<const VEXAjxEnumItem_struct*>(made->SetFromVoidPtr());
    EXPECT_EQ(item->value, 0u);
    // A character far behind the first one is checked because an empty name alone would not show
    // that the whole array is zeroed.
    EXPECT_EQ(item->name[100], 0);

    for (uint32_t type : {0u, 8u, 99u, 105u}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(CreateSubAttribute(made, static_cast<VEXAcfgAttrType>(type), VEXAcfgAttrComponentValue),
                  kCfgErrUnknownAttributeType);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Assertion failed: subAttribute, file ./source/ConfigSession/Attribute, line 368\n");
        // On the first pass made still holds the enumeration from above, so null here means that a
        // failed call also drops what the caller passed in.
        EXPECT_EQ(made, nullptr);
    }
}

TEST(SubAttribute, FromAStreamNeedsTheTwoTypesThere)
{
    std::unique_ptr<SubAttribute> made;
    // Seven bytes are one short of the two 4-byte type words. The words are looked at before
    // anything is consumed, so the cursor stays at the start.
    OwnedByteStream seven(Hex("01000000 000000"));
    EXPECT_EQ(CreateSubAttributeFromStream(made, seven), kCfgErrSaveStream);
    EXPECT_EQ(seven.cursor, seven.data);
    // A missing read position has its own status, distinct from the one for too few bytes.
    seven.cursor = nullptr;
    EXPECT_EQ(CreateSubAttributeFromStream(made, seven), kCfgErrBadPointer);

    // 0x65 is 101, the boolean type, and 5 is the readable component. The call goes on to read the
    // value word as well, which is why SetFromU32 gives 1.
    OwnedByteStream whole(Hex("65000000 05000000 01000000"));
    ASSERT_EQ(CreateSubAttributeFromStream(made, whole), kCfgOk);
    EXPECT_EQ(made->GetAttributeType(), VEXAcfgAttrTypeBool);
    EXPECT_EQ(made->GetComponentType(), VEXAcfgAttrComponentReadable);
    EXPECT_EQ(made->SetFromU32(), 1u);
}

TEST(SubAttribute, ARecordOfAnotherTypeIsReportedUnderItsTagsCheckAndStillRead)
{
    // The unnamed first parameter exists only so that Tag can be deduced from an object such as
    // AttrU32{}. The number passed along is the one the report must end with, and it differs
    // between groups of tags because they load through different checks.
    const auto loads = []<typename Tag>(Tag, int line, const char* value) {
        // Type code 1000 belongs to no tag; the value bytes are in this tag's own form.
        OwnedByteStream stream(test::Concat({Hex("e8030000 07000000"), Hex(value)}));
        auto component = Make<Tag>();
        testing::internal::CaptureStderr();
        EXPECT_EQ(component->Load(stream), kCfgOk) << line;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Assertion failed: type == GetAttributeType(), file ./source/ConfigSession/Attribute, line " +
                      std::to_string(line) + "\n");
        // Nothing may be left over: the value was read in the tag's own form even though the type
        // word did not match.
        EXPECT_EQ(ByteStreamRemaining(stream), 0u) << line;
        // The component was made as a value component, so the tooltip type seen here was taken
        // from the record's second word, 7.
        EXPECT_EQ(component->GetComponentType(), VEXAcfgAttrComponentToolTip) << line;
        return component;
    };
    EXPECT_EQ(loads(AttrU32{}, 1184, "05000000")->GetValue(), 5u);
    EXPECT_EQ(loads(AttrBool{}, 1184, "01000000")->GetValue(), 1u);
    EXPECT_EQ(loads(AttrCommand{}, 828, "02000000")->GetValue(), 2u);
    EXPECT_EQ(loads(AttrI64{}, 1184, "feffffff ffffffff")->GetValue(), -2);
    EXPECT_EQ(loads(AttrU64{}, 1184, "03000000 00000000")->GetValue(), 3u);
    EXPECT_EQ(loads(AttrF64{}, 1184, "00000000 0000f03f")->GetValue(), 1.0);
    EXPECT_EQ(loads(AttrString{}, 730, "02000000 6162")->GetValue().View(), "ab");
    // Left 1 plus width 3 gives the right edge of 4.
    EXPECT_EQ(loads(AttrRect{}, 690, "01000000 02000000 03000000 04000000")->GetValue().right, 4);
    EXPECT_EQ(loads(AttrPGWaveformVector{}, 638, "01000000 09000000")->GetValue()[0], 9u);
    EXPECT_EQ(loads(AttrMaxLinesVector{}, 588, "01000000 08000000")->GetValue()[0], 8u);
    EXPECT_EQ(loads(AttrEnumVector{}, 883, "00000000")->GetValue().size(), 0u);
    // An item is 520 bytes: 512 for the name, four zero bytes and then the value, so 516 zeros put
    // the 6 in the last word. It is assembled here because the lambda takes its value as hex text.
    const auto item = test::Concat({test::Repeat(0, 516), Hex("06000000")});
    OwnedByteStream enumRecord(test::Concat({Hex("e8030000 07000000"), item}));
    auto enumeration = Make<AttrEnum>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(enumeration->Load(enumRecord), kCfgOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: type == GetAttributeType(), file ./source/ConfigSession/Attribute, line 1184\n");
    EXPECT_EQ(enumeration->GetValue().value, 6u);
}

TEST(SubAttribute, CopyFromAnotherTypeIsReportedAndTakesNothing)
{
    auto target = Make<AttrU32>(VEXAcfgAttrComponent10);
    target->SetValue(7);
    // SetValue marked the target dirty, so the mark is cleared first; otherwise a refused copy
    // that still touched it would go unnoticed.
    target->SetDirty(0);
    auto source = Make<AttrF64>(VEXAcfgAttrComponent2);
    source->SetValue(2.5);
    testing::internal::CaptureStderr();
    *target = *source;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: subAttribute.GetAttributeType() == GetAttributeType(), file "
              "./source/ConfigSession/Attribute, line 1124\n");
    EXPECT_EQ(target->GetValue(), 7u);
    EXPECT_EQ(target->GetComponentType(), VEXAcfgAttrComponent10);
    EXPECT_EQ(target->IsDirty(), 0u);
}

TEST(SubAttribute, TheDriverArgumentOfA64BitNumberIsItsLowHalf)
{
    auto i64 = Make<AttrI64>();
    i64->SetValue(0x0000000100000002);
    // The number is 2^32 + 2, and only the 2 fits in the 32-bit argument.
    EXPECT_EQ(i64->SetFromU32(), 2u);
    auto u64 = Make<AttrU64>();
    // For this type both forms of the driver argument are the same number, so the pointer form is
    // compared as an integer.
    EXPECT_EQ(u64->SetFromU32(), reinterpret_cast<uintptr_t>(u64->SetFromVoidPtr()));
    auto text = Make<AttrString>();
    text->SetValue("abc");
    EXPECT_STREQ(static_cast<const char*>(text->GetAsVoidPtr()), "abc");
}

TEST(Attribute, SavesItsRecordAsTheExampleShows)
{
    auto attribute = MakeAttribute<AttrU32>(16);
    attribute->SetValue(5);
    OwnedByteStream stream;
    ASSERT_EQ(attribute->Save(stream, true), kCfgOk);
    // The words are key 16, type 1, one component, and then that component's own record: type 1,
    // component 0, value 5.
    EXPECT_EQ(Bytes(stream), Hex("10000000 01000000 01000000 01000000 00000000 05000000"));

    attribute->SetDirty(0);
    OwnedByteStream clean;
    ASSERT_EQ(attribute->Save(clean, false), kCfgOk);
    // Without the flag for everything only dirty components are sent. A clean attribute still
    // writes its key and type, followed by a component count of 0.
    EXPECT_EQ(Bytes(clean), Hex("10000000 01000000 00000000"));
}

TEST(Attribute, BuiltWithAllComponentsHasItsTypesList)
{
    // Component 4, the list of items, is in the enumeration's set and not in the U32 one, while 2,
    // 3 and 8 to 10 are the other way round.
    EXPECT_EQ(ComponentTypes(*MakeAttribute<AttrEnum>(1, true)), (std::vector<uint32_t>{0, 1, 4, 5, 6, 7, 11, 12, 13}));
    EXPECT_EQ(ComponentTypes(*MakeAttribute<AttrU32>(1, true)),
              (std::vector<uint32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // Asking for all components does not add any for rectangles and U64: their full list is the
    // value alone.
    EXPECT_EQ(ComponentTypes(*MakeAttribute<AttrRect>(1, true)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(ComponentTypes(*MakeAttribute<AttrU64>(1, true)), (std::vector<uint32_t>{0}));
    auto f64 = MakeAttribute<AttrF64>(1, true);
    // A component need not share the attribute's type. Component 9 of an F64 attribute is itself
    // F64, yet component 10 is U32.
    EXPECT_EQ(f64->GetComponent(VEXAcfgAttrComponent9)->GetAttributeType(), VEXAcfgAttrTypeF64);
    EXPECT_EQ(f64->GetComponent(VEXAcfgAttrComponent10)->GetAttributeType(), VEXAcfgAttrTypeU32);
}

TEST(Attribute, DescriptivePropertiesNeedTheirComponents)
{
    // An attribute built without the full list has nowhere to store these properties, so getters
    // and setters both answer with a status. The value component is there regardless.
    auto bare = MakeAttribute<AttrString>(1);
    SuperKSLString text;
    bool flag = false;
    VEXAjxAttributeVisibility_enum visibility{};
    EXPECT_EQ(bare->GetName(text), kCfgErrNotSupported);
    EXPECT_EQ(bare->SetToolTip("x"), kCfgErrNotSupported);
    EXPECT_EQ(bare->GetIsReadable(flag), kCfgErrNotSupported);
    EXPECT_EQ(bare->SetIsWritable(true), kCfgErrNotSupported);
    EXPECT_EQ(bare->GetVisibility(visibility), kCfgErrNotSupported);
    bare->SetValue("value");
    EXPECT_EQ(bare->GetValue().View(), "value");

    auto full = MakeAttribute<AttrString>(1, true);
    full->SetDirty(0);
    EXPECT_EQ(full->SetName("Gain"), kCfgOk);
    // SetName marks the name component, while the attribute's own IsDirty reports the value
    // component, so the attribute still looks clean.
    EXPECT_EQ(full->IsDirty(), 0u);
    EXPECT_EQ(full->GetComponent(VEXAcfgAttrComponentName)->IsDirty(), 1u);
    EXPECT_EQ(full->GetName(text), kCfgOk);
    EXPECT_EQ(text.View(), "Gain");
    EXPECT_EQ(full->SetVisibility(static_cast<VEXAjxAttributeVisibility_enum>(2)), kCfgOk);
    EXPECT_EQ(full->GetVisibility(visibility), kCfgOk);
    EXPECT_EQ(visibility, 2u);

    // Any non-zero word reads as true.
    auto readable = Make<AttrBool>(VEXAcfgAttrComponentReadable);
    readable->SetValue(7);
    full->AddComponent(std::move(readable));
    // The flag is still false from its declaration, since the earlier call failed, so the true
    // expected next must come from the stored 7.
    EXPECT_EQ(full->GetIsReadable(flag), kCfgOk);
    EXPECT_TRUE(flag);
    EXPECT_EQ(full->GetSubAttributes().size(), 8u);
}

TEST(Attribute, DirtyIsTheValuesAndSetDirtyReachesEveryComponent)
{
    auto attribute = MakeAttribute<AttrI64>(3, true);
    // The mark is a number and not a flag: the 5 is stored as given and read back from the value
    // and from component 13 alike.
    attribute->SetDirty(5);
    EXPECT_EQ(attribute->IsDirty(), 5u);
    EXPECT_EQ(attribute->GetComponent(VEXAcfgAttrComponent13)->IsDirty(), 5u);
    attribute->SetDirty(0);
    EXPECT_EQ(attribute->IsDirty(), 0u);
    for (const auto& [type, component] : attribute->GetSubAttributes())
        EXPECT_EQ(component->IsDirty(), 0u);
}

TEST(Attribute, CopyGivesAnIndependentAttributeOfTheSameType)
{
    auto target = MakeAttribute<AttrU32>(1, true);
    auto source = MakeAttribute<AttrU32>(9);
    source->SetValue(42);
    *target = *source;
    EXPECT_EQ(target->GetKey(), 9u);
    // Assignment replaces the component set instead of merging it. The target was built with the
    // full U32 list and is left with the source's single value component.
    EXPECT_EQ(ComponentTypes(*target), (std::vector<uint32_t>{0}));
    EXPECT_EQ(target->GetValue(), 42u);
    EXPECT_EQ(target->IsDirty(), 1u);
    source->SetValue(43);
    EXPECT_EQ(target->GetValue(), 42u);

    auto other = MakeAttribute<AttrF64>(2);
    testing::internal::CaptureStderr();
    *target = *other;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: attribute.GetAttributeType() == GetAttributeType(), file "
              "./source/ConfigSession/Attribute, line 614\n");
    // The key stays 9 and does not become 2, so the type check comes before anything is copied.
    EXPECT_EQ(target->GetKey(), 9u);
}

TEST(Attribute, AChangeRecordMergesAndMarksWhatItCarries)
{
    auto attribute = MakeAttribute<AttrU32>(16, true);
    attribute->SetDirty(0);
    attribute->SetValue(1);
    // Type, one component: the value 5.
    OwnedByteStream change(Hex("01000000 01000000 01000000 00000000 05000000"));
    // With false, Load expects the attribute's type word first, then the component count and the
    // components. The key is not part of what it reads, because the map has already consumed it.
    ASSERT_EQ(attribute->Load(change, false), kCfgOk);
    EXPECT_EQ(attribute->GetValue(), 5u);
    EXPECT_EQ(attribute->IsDirty(), 1u);
    EXPECT_EQ(attribute->GetComponent(VEXAcfgAttrComponentName)->IsDirty(), 0u);
    EXPECT_EQ(attribute->GetSubAttributes().size(), 13u);

    // A record received as state leaves what it carries clean, and what it does not carry as it was.
    OwnedByteStream state(Hex("01000000 05000000 01000000 01000000 78"));
    // With true, Load starts at the component count, since whoever rebuilds an attribute has read
    // the type in order to create it. The record is one component of type 5, component 1, length 1
    // and the letter x.
    ASSERT_EQ(attribute->Load(state, true), kCfgOk);
    // The state record carried only the name, so the value keeps the mark it had from before.
    EXPECT_EQ(attribute->IsDirty(), 1u);
    EXPECT_EQ(attribute->GetComponent(VEXAcfgAttrComponentName)->IsDirty(), 0u);
    SuperKSLString name;
    attribute->GetName(name);
    EXPECT_EQ(name.View(), "x");
}

TEST(Attribute, RefusesComponentsOfTheWrongType)
{
    struct Case
    {
        const char* record;
        ConfigStatus status;
    };
    // 0e is 14, one above the highest component in the lists. The last two rows end early: in the
    // first the second text has no characters, in the other the component's two type words are a
    // byte short.
    const Case cases[] = {
        // A U32 record for a string attribute.
        {"01000000 01000000 01000000 00000000 05000000", kCfgErrTypeMismatch},
        // A U32 value component in a string record: the driver would take the number for an address.
        {"05000000 01000000 01000000 00000000 05000000", kCfgErrTypeMismatch},
        // A string name component is fine, a U32 one is not.
        {"05000000 01000000 01000000 01000000 05000000", kCfgErrTypeMismatch},
        {"05000000 01000000 05000000 0e000000 00000000", kCfgErrUnknownComponentType},
        {"05000000 02000000 05000000 00000000 01000000 61 05000000 00000000 01000000", kCfgErrLoadStream},
        {"05000000 01000000 05000000 000000", kCfgErrSaveStream},
    };
    for (const auto& [record, status] : cases) {
        auto attribute = MakeAttribute<AttrString>(1, true);
        attribute->SetValue("kept");
        OwnedByteStream stream(Hex(record));
        // Some of these rows print a failed check and others do not. The output is captured only
        // to keep it out of the test log and is not compared.
        testing::internal::CaptureStderr();
        EXPECT_EQ(attribute->Load(stream, false), status) << record;
        testing::internal::GetCapturedStderr();
        // Components are applied one by one and not rolled back. In the row with two of them the
        // first text, a, has already replaced the old one when the second fails; the other rows
        // fail before they change the value.
        EXPECT_EQ(static_cast<const char*>(attribute->SetFromVoidPtr()),
                  std::string_view(status == kCfgErrLoadStream ? "a" : "kept"))
            << record;
        EXPECT_EQ(attribute->GetComponent(VEXAcfgAttrComponentValue)->GetAttributeType(), VEXAcfgAttrTypeString);
    }
}

TEST(Attribute, ChecksOfTheRecordTypeAndOfTheFactoryAreReported)
{
    auto attribute = MakeAttribute<AttrString>(1);
    // The record has no components, so the mismatch can only come from its type word.
    OwnedByteStream other(Hex("01000000 00000000"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(attribute->Load(other, false), kCfgErrTypeMismatch);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: attributeType == GetAttributeType(), file ./source/ConfigSession/Attribute, line "
              "961\n");

    std::unique_ptr<Attribute> out = MakeAttribute<AttrU32>(2);
    testing::internal::CaptureStderr();
    // The out parameter is expected to be empty. An occupied one is reported, but the call still
    // succeeds and the old U32 attribute gives way to the new one.
    EXPECT_EQ(CreateAttribute(out, VEXAcfgAttrTypeBool, false), kCfgOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: !attribute, file ./source/ConfigSession/Attribute, line 221\n");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetAttributeType(), VEXAcfgAttrTypeBool);
}

TEST(AttributeMap, SavesACountThenTheRecordsInKeyOrder)
{
    AttributeMap map;
    OwnedByteStream empty;
    ASSERT_EQ(map.Save(empty, true), kCfgOk);
    EXPECT_EQ(Bytes(empty), Hex("00000000"));

    // Inserted out of order on purpose; the records must come out by ascending key.
    for (uint32_t key : {3u, 1u, 2u}) {
        auto attribute = MakeAttribute<AttrU32>(key);
        attribute->SetValue(key * 10);
        // Only key 2 stays dirty, so the partial Save below writes a count of 1 and that record,
        // with 2 * 10 = 0x14 as its value.
        attribute->SetDirty(key == 2 ? 1 : 0);
        map.emplace(key, std::move(attribute));
    }
    OwnedByteStream dirty;
    ASSERT_EQ(map.Save(dirty, false), kCfgOk);
    EXPECT_EQ(Bytes(dirty), Hex("01000000 02000000 01000000 01000000 01000000 00000000 14000000"));

    OwnedByteStream all;
    ASSERT_EQ(map.Save(all, true), kCfgOk);
    // One count word and three records of six words, 24 bytes each, give 76 bytes.
    EXPECT_EQ(all.size, 4u + 3 * 24);
    EXPECT_EQ(std::vector<uint8_t>(all.data, all.data + 8), Hex("03000000 01000000"));

    // The count goes to the start of the stream, so the map must open it.
    OwnedByteStream after(Hex("aabbccdd"));
    ASSERT_EQ(map.Save(after, true), kCfgOk);
    // The first four bytes were overwritten with the count of 3, while the zero word that Save
    // appended to hold the count's place is still at offset 4, before key 1.
    EXPECT_EQ(std::vector<uint8_t>(after.data, after.data + 12), Hex("03000000 00000000 01000000"));
}

TEST(AttributeMap, RebuildsFromItsRecordCleanAndKeepsTheFirstOfAKey)
{
    AttributeMap source;
    auto gain = MakeAttribute<AttrF64>(7, true);
    gain->SetValue(2.5);
    gain->SetName("Gain");
    source.emplace(7, std::move(gain));
    auto mode = MakeAttribute<AttrEnum>(9, true);
    source.emplace(9, std::move(mode));
    OwnedByteStream stream;
    ASSERT_EQ(source.Save(stream, true), kCfgOk);

    AttributeMap copy;
    // An entry the stream does not contain. Loading a full state must discard it, which is why the
    // size afterwards is 2 and not 3.
    copy.emplace(1, MakeAttribute<AttrU32>(1));
    ByteStreamRewind(stream);
    ASSERT_EQ(copy.Load(stream, true), kCfgOk);
    ASSERT_EQ(copy.size(), 2u);
    auto& loaded = static_cast<TypedAttribute<AttrF64>&>(*copy.at(7));
    EXPECT_EQ(loaded.GetValue(), 2.5);
    EXPECT_EQ(loaded.IsDirty(), 0u);
    EXPECT_EQ(ComponentTypes(loaded), ComponentTypes(*source.at(7)));
    EXPECT_EQ(copy.at(9)->GetAttributeType(), VEXAcfgAttrTypeEnum);

    OwnedByteStream twice(Hex("02000000 07000000 01000000 01000000 01000000 00000000 01000000"
                              "07000000 01000000 01000000 01000000 00000000 02000000"));
    // Both records carry key 7, with the values 1 and 2. The second is read but not stored, so 1
    // remains.
    ASSERT_EQ(copy.Load(twice, true), kCfgOk);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.at(7)->SetFromU32(), 1u);
}

TEST(AttributeMap, AnUnknownTypeOrKeyEndsTheLoad)
{
    AttributeMap map;
    // 0x67 is 103, a type that exists for components but cannot be an attribute's own; b80b0000 is
    // 3000, which is neither.
    for (const char* type : {"67000000", "b80b0000"}) {
        OwnedByteStream stream(
            test::Concat({Hex("02000000 01000000 01000000 00000000 02000000"), Hex(type), Hex("00000000")}));
        testing::internal::CaptureStderr();
        EXPECT_EQ(map.Load(stream, true), kCfgErrUnknownAttributeType);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Assertion failed: attribute, file ./source/ConfigSession/Attribute, line 259\n");
        // The first record, key 1 without components, stays in the map when the second one ends
        // the load. The second pass also finds 1, because a full load starts from an empty map.
        EXPECT_EQ(map.size(), 1u);
    }

    auto known = MakeAttribute<AttrU32>(1);
    map.clear();
    map.emplace(1, std::move(known));
    OwnedByteStream update(Hex("02000000 01000000 01000000 01000000 01000000 00000000 09000000 05000000"));
    // An update changes existing attributes and creates none, so key 5 fails. Key 1 came first in
    // the stream and keeps its new value of 9.
    EXPECT_EQ(map.Load(update, false), kCfgErrUnknownAttributeType);
    EXPECT_EQ(map.at(1)->SetFromU32(), 9u);
    EXPECT_EQ(map.at(1)->IsDirty(), 1u);
}

TEST(AttributeMap, ACountLargerThanTheRecordsFails)
{
    AttributeMap map;
    OwnedByteStream stream(Hex("ffffffff 01000000 01000000 00000000"));
    // The count is not checked in advance. The single record is loaded and the load fails when it
    // looks for the next one, leaving that first attribute in place.
    EXPECT_EQ(map.Load(stream, true), kCfgErrLoadStream);
    EXPECT_EQ(map.size(), 1u);
}

TEST(AttributeMap, AStreamWithoutAReadPositionEmptiesTheMapAndIsABadPointer)
{
    AttributeMap map;
    map.emplace(1, MakeAttribute<AttrU32>(1));
    OwnedByteStream empty;
    EXPECT_EQ(map.Load(empty, true), kCfgErrBadPointer);
    EXPECT_TRUE(map.empty());

    // An update reads its count first, so it fails like any short stream and changes nothing.
    map.emplace(1, MakeAttribute<AttrU32>(1));
    EXPECT_EQ(map.Load(empty, false), kCfgErrLoadStream);
    EXPECT_EQ(map.size(), 1u);
}
