/*
 * Tests reading and writing typed properties on top of a store object, using fakes that keep
 * values in memory and fail on demand. Values go in through the setters or straight into the fake,
 * and come back through the getters. The failure cases check the exception type, the store code it
 * carries, and that neither data nor references are disturbed. The last test checks a lookup table
 * on its own, without a store object.
 */
#include "FakeObject.h"

#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSAccess.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <gtest/gtest.h>

using namespace qv::tagger::config::tqs;

namespace {

constexpr uint32_t kFlag = 0x5AC00016;
constexpr uint32_t kBlob = 0xE2C0000A;
constexpr int32_t kFail = int32_t(0x80004005);

// The fake's release never deletes, so the pointer can wrap an object on the stack.
ItqsObjectPtr Holder(test::FakeObject& object)
{
    return ItqsObjectPtr(&object);
}

/// The store library started for a test's life, as the store-access object starts it: texts are given back to the
/// store through its modules, and a load made outside a start would keep them loaded for the rest of the process.
struct StartedStore
{
    StartedStore() { TQSAccessInitialize(); }
    ~StartedStore() { TQSAccessFinalize(); }
};

} // namespace

TEST(PropertyAccess, BooleansAreTrueOnlyForAStoredOne)
{
    test::FakeObject object;
    const auto holder = Holder(object);
    // The 2 and the -1 matter: the stored number is compared with 1, not tested for being nonzero.
    for (const auto& [stored, expected] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}}) {
        object.numbers[kFlag] = stored;
        EXPECT_EQ(GetBoolean(holder, kFlag), expected) << stored;
    }
    SetBoolean(holder, kFlag, true);
    EXPECT_EQ(object.numbers[kFlag], 1);
    SetBoolean(holder, kFlag, false);
    EXPECT_EQ(object.numbers[kFlag], 0);
}

TEST(PropertyAccess, TextsAndTextArraysReadAndWriteInTheStoresOrder)
{
    const StartedStore store;
    test::FakeObject object;
    const auto holder = Holder(object);
    EXPECT_TRUE(GetString(holder, 0xB8C00006).empty()) << "a null text";

    // The entry already there shows that reading appends to the vector and does not replace it.
    std::vector<qv::bxl::WideString> texts{u"kept"};
    GetStringArray(holder, 0xE2C08007, texts);
    EXPECT_EQ(texts.size(), 1u);
    // Two calls even with nothing stored: one to learn the count, one to fetch, both with capacity
    // 0.
    EXPECT_EQ(object.capacities, (std::vector<uint32_t>{0, 0}));

    SetStringArray(holder, 0xE2C08007, {u"alpha", u"beta"});
    EXPECT_EQ(object.texts, (std::vector<std::u16string>{u"alpha", u"beta"}));
    GetStringArray(holder, 0xE2C08007, texts);
    // The kept entry and the two that were read, in the order they were written.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], qv::bxl::WideString(u"alpha"));
    EXPECT_EQ(texts[2], qv::bxl::WideString(u"beta"));

    SetStringArray(holder, 0xE2C08007, {});
    EXPECT_TRUE(object.texts.empty());
    EXPECT_FALSE(object.textsPassed) << "no array for no texts";
}

TEST(PropertyAccess, EmptyBlobsReadAsTheEmptyValueAndTheOpenListAndCopyNothing)
{
    test::FakeObject object;
    const auto holder = Holder(object);
    EXPECT_EQ(GetVarData(holder, kBlob).typeCode(), k_vtEmpty);
    // An object without a stored list is open to everyone, so an empty blob must not be confused
    // with one that failed to read.
    EXPECT_EQ(GetACL(holder, kBlob).getAccess(), qv::security::AccessRights::fullAccess);

    test::FakeObject destination;
    destination.blob.bytes = {1, 2, 3};
    CopyBlobData(holder, Holder(destination), kBlob);
    // An empty source is skipped and not copied as emptiness, so the destination keeps its old
    // bytes.
    EXPECT_EQ(destination.blob.bytes, (std::vector<uint8_t>{1, 2, 3}));

    object.blob.bytes = {9, 8};
    CopyBlobData(holder, Holder(destination), kBlob);
    EXPECT_EQ(destination.blob.bytes, (std::vector<uint8_t>{9, 8}));
    // Both blobs are back at their own single reference, so the copy released what it was handed.
    EXPECT_EQ(object.blob.references, 1u);
    EXPECT_EQ(destination.blob.references, 1u);
}

TEST(PropertyAccess, StoredListsAndValuesAreReadBackFromTheirBytes)
{
    test::FakeObject object;
    const auto holder = Holder(object);
    qv::security::ACL closed(true, false);
    SetACL(holder, kBlob, closed);
    EXPECT_FALSE(object.blob.bytes.empty());
    // An empty blob would read as full access, so any other answer shows that the stored bytes
    // were used.
    EXPECT_NE(GetACL(holder, kBlob).getAccess(), qv::security::AccessRights::fullAccess);

    SetVarData(holder, kBlob, VarData(u"text"));
    EXPECT_EQ(GetVarData(holder, kBlob).compare(VarData(u"text")), 0);
}

TEST(PropertyAccess, AFailedReadIsAStoreFailureNeverAnEmptyProperty)
{
    test::FakeObject object;
    const auto holder = Holder(object);
    // The blob is still handed out, but reading its bytes fails; taking that for an empty blob
    // would turn the list into full access.
    object.blob.getResult = int32_t(0x80030005);
    try {
        GetACL(holder, kBlob);
        FAIL() << "a failed read gave a list";
    } catch (const TQSException& e) {
        EXPECT_EQ(e.getErrorCode(), int32_t(0x80030005));
        EXPECT_STREQ(e.file, "qv/rovova/config/tqs/GetACL");
        EXPECT_EQ(e.line, 39u);
    }
    EXPECT_THROW(GetVarData(holder, kBlob), TQSException);

    test::FakeObject destination;
    destination.blob.bytes = {5};
    EXPECT_THROW(CopyBlobData(holder, Holder(destination), kBlob), TQSException);
    // The source is read before the destination is written, so a failed read leaves the old bytes
    // alone.
    EXPECT_EQ(destination.blob.bytes, (std::vector<uint8_t>{5}));
    // The reference is released even when the copy ends with an exception.
    EXPECT_EQ(object.blob.references, 1u);
}

TEST(PropertyAccess, StoreFailuresCarryTheStoresCode)
{
    test::FakeObject object;
    const auto holder = Holder(object);
    // Here the blob itself is refused, one step earlier than a failed read of its bytes.
    object.blobResult = kFail;
    try {
        GetVarData(holder, kBlob);
        FAIL() << "no failure";
    } catch (const TQSException& e) {
        EXPECT_STREQ(e.what(), "A CtqsException was encountered (0x80004005)");
        EXPECT_EQ(e.getErrorCode(), kFail);
    }
    object.blobResult = 0;
    // The blob can be fetched again but refuses new bytes, so the value stored before has to
    // survive.
    object.blob.setResult = kFail;
    object.blob.bytes = {7};
    EXPECT_THROW(SetVarData(holder, kBlob, VarData(u"x")), TQSException);
    EXPECT_EQ(object.blob.bytes, (std::vector<uint8_t>{7}));

    object.failure = kFail;
    // GetBoolean turns the failure into a TQSException, while GetU32 below lets the lower
    // CtqsException through with the name of the failed call as its text.
    EXPECT_THROW(GetBoolean(holder, kFlag), TQSException);
    try {
        GetU32(holder, 0x58C00006);
        FAIL() << "no failure";
    } catch (const CtqsException& e) {
        EXPECT_STREQ(e.what(), "ItqsObject::GetU32");
        EXPECT_EQ(e.code, 0x80004005u);
    }
}

TEST(AttributeForProperty, ProcessesAndMonadsFallBackToNodeRowsAndOthersDoNot)
{
    const struct
    {
        // The answer depends on the pair: property 0xB8C00009 gives 5 for type 7 but 0 for type 4.
        // Zero is the answer for a pair without an attribute.
        uint32_t type, property, attribute;
    } cases[] = {
        {2, 0xB8C00006, 3},  {8, 0x20C00007, 0}, {12, 0xE2C0000A, 4},  {1, 0x20C00007, 1},
        {7, 0xEEC0000C, 32}, {7, 0xB8C00009, 5}, {11, 0xE2C00012, 70}, {8, 0x58C00019, 55},
        {0, 0x20C00007, 0},  {3, 0x20C00007, 0}, {13, 0x20C00007, 0},  {4, 0xB8C00009, 0},
    };
    // On a mismatch the type prints in decimal and the property in hex, because std::hex affects
    // only what follows it.
    for (const auto& c : cases)
        EXPECT_EQ(attributeForProperty(c.type, c.property), c.attribute) << c.type << " " << std::hex << c.property;
}
