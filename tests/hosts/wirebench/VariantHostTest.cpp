// The Wirebench host's payloads through its exported functions: the byte forms that arrive from the network, the key
// order of dictionaries, and the references that values hold.
#include "hosts/wirebench/VariantHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace wirebench;

namespace {

// Dictionary keys of different types sort by these codes, so 3 comes before 13, 17, 0x1005 and
// 0x1006.
constexpr uint32_t kNumber = 3;
constexpr uint32_t kInt32 = 13;
constexpr uint32_t kInt64 = 17;
constexpr uint32_t kAnsi = 0x1005;
constexpr uint32_t kUnicode = 0x1006;
constexpr uint32_t kSequence = 0x3007;

VarDataValue Number(double d)
{
    VarDataValue v;
    v.type = kNumber;
    v.value.number = d;
    return v;
}

VarDataValue Int32(int32_t i)
{
    VarDataValue v;
    v.type = kInt32;
    // Kept as the bit pattern: -7 becomes 0xFFFFFFF9, which would sort after 7 if the dictionary
    // compared the word unsigned.
    v.value.word = uint32_t(i);
    return v;
}

VarDataValue Int64(int64_t i)
{
    VarDataValue v;
    v.type = kInt64;
    v.value.i64 = i;
    return v;
}

/// A value that takes over the payload's one reference; the caller releases it.
VarDataValue WithGuts(uint32_t type, IVarDataGuts* guts)
{
    VarDataValue v;
    v.type = type;
    v.value.guts = guts;
    return v;
}

// Turns plain chars into unsigned bytes, so that 0xDE compares as 222 even where char is signed.
std::vector<uint8_t> Bytes(const char* begin, const char* end)
{
    return std::vector<uint8_t>(begin, end);
}

TEST(VariantHostBytes, WBVariantFormIsCountsWordsThenDataLittleEndian)
{
    const uint16_t descriptor[] = {0x0008, 0x0003};
    const uint8_t data[] = {0xDE, 0xAD};
    IVarDataWBVariant* v = NewVarDataWBVariant(descriptor, 2, data, 2);
    // Two 4-byte counts, two 2-byte words and two data bytes: 8 + 4 + 2 = 14.
    ASSERT_EQ(v->serializedSize(), 14u);
    char buffer[14];
    char* cursor = buffer;
    v->serialize(cursor, buffer + sizeof buffer);
    EXPECT_EQ(cursor, buffer + sizeof buffer);
    EXPECT_EQ(Bytes(buffer, cursor),
              (std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 0x08, 0x00, 0x03, 0x00, 0xDE, 0xAD}));

    // One byte too few must throw and leave the cursor where it was, so that a caller never takes
    // a partial write for progress.
    char small[13];
    char* at = small;
    EXPECT_THROW(v->serialize(at, small + sizeof small), OutOfSpace);
    EXPECT_EQ(at, small);

    const char* read = buffer;
    IVarDataWBVariant* back = DeserializeVarDataWBVariant(read, buffer + sizeof buffer);
    EXPECT_EQ(read, buffer + sizeof buffer);
    EXPECT_EQ(back->compare(v), 0);
    back->release();
    v->release();
}

TEST(VariantHostBytes, ReceivedFormsThatOverrunTheirInputAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each input announces more than it carries. "One word short" promises two words, 4 bytes, and
    // brings 3. "Huge data" promises 0xFFFFFFFF bytes: added to the 8 bytes of counts in 32 bits
    // that gives 7, which would seem to fit in the 9 bytes present.
    const Case cases[] = {
        {"no counts", {2, 0, 0}},
        {"one word short", {2, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0x03}},
        {"data short", {0, 0, 0, 0, 3, 0, 0, 0, 1, 2}},
        // 2 x 0x80000000 words and 0 bytes wrap to 0 in 32 bits.
        {"words that wrap", {0, 0, 0, 0x80, 0, 0, 0, 0}},
        {"huge data", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* begin = reinterpret_cast<const char*>(c.bytes.data());
        const char* cursor = begin;
        // Caught by hand because the exception's `reading` flag is checked too: it must be set
        // when input runs out, not output.
        try {
            DeserializeVarDataWBVariant(cursor, begin + c.bytes.size());
            ADD_FAILURE() << "accepted";
        } catch (const OutOfSpace& e) {
            EXPECT_TRUE(e.reading);
        }
        EXPECT_EQ(cursor, begin);
    }
}

TEST(VariantHostBytes, FlexFormIsKindThenDoubleBitsAndNeedsAllTwelveBytes)
{
    // The kind stays that of the value it was made from, 13, while the content travels as a
    // double. That is why the bytes below start with 13 and end with the bits of -2.0.
    IVarDataFlexData* flex = NewVarDataFlexDataFromVarData(Int32(-2));
    EXPECT_EQ(flex->kind(), kInt32);
    EXPECT_EQ(flex->isKind(kInt32), 1);
    EXPECT_EQ(flex->isKind(kNumber), 0);
    char buffer[12];
    char* cursor = buffer;
    flex->serialize(cursor, buffer + sizeof buffer);
    // -2.0 is 0xC000000000000000.
    EXPECT_EQ(Bytes(buffer, cursor), (std::vector<uint8_t>{13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}));

    const char* read = buffer;
    IVarDataFlexData* back = DeserializeVarDataFlexData(read, buffer + sizeof buffer);
    EXPECT_EQ(read, buffer + sizeof buffer);
    // Once read back, the content is a plain number, although the bytes name kind 13.
    const VarDataValue content = back->content();
    EXPECT_EQ(content.type, kNumber);
    EXPECT_EQ(content.value.number, -2.0);

    const char* shortRead = buffer;
    EXPECT_THROW(DeserializeVarDataFlexData(shortRead, buffer + 11), OutOfSpace);
    EXPECT_EQ(shortRead, buffer);
    back->release();
    flex->release();
}

TEST(VariantHostDictionary, KeysFollowOneTotalOrder)
{
    IVarDataDictionary* d = NewVarDataDictionary();
    // NaN is unequal to itself under ==, so a dictionary that relied on plain comparison would
    // store the second NaN as a new key and count 7 entries.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Inserted out of order; codes order first, then values: signed integers as signed, NaN after every number.
    d->store(Int64(1), Number(1));
    d->store(Int64(-1), Number(2));
    d->store(Number(nan), Number(3));
    d->store(Number(-0.5), Number(4));
    d->store(Int32(-7), Number(5));
    d->store(Int32(7), Number(6));
    d->store(Number(nan), Number(7)); // the same key as the first NaN
    ASSERT_EQ(d->count(), 6u);

    std::vector<double> order;
    IVarDataIterator* it = d->first();
    for (; !it->atEnd(); it->next())
        order.push_back(it->value()->value.number);
    // An iterator is ended with destroy(), whereas the dictionary itself is reference counted and
    // ended with release().
    it->destroy();
    // Code 3 gives -0.5 and NaN (4, 7), code 13 gives -7 and 7 (5, 6), code 17 gives -1 and 1 (2,
    // 1). The 7 shows that the second NaN replaced the first one's value.
    EXPECT_EQ(order, (std::vector<double>{4, 7, 5, 6, 2, 1}));

    EXPECT_EQ(d->lookup(Int64(-1))->value.number, 2.0);
    EXPECT_EQ(d->contains(Int32(8)), 0);
    // A missing key makes lookup() throw, contains() return 0 and find() return the end position;
    // none of them may add the key.
    EXPECT_THROW(d->lookup(Int32(8)), KeyErrorException);
    EXPECT_EQ(d->erase(Int32(7)), 1);
    EXPECT_EQ(d->erase(Int32(7)), 0);

    IVarDataIterator* missing = d->find(Int32(8));
    IVarDataIterator* end = d->pastLast();
    EXPECT_TRUE(missing->equals(end));
    missing->destroy();
    end->destroy();
    d->release();
}

TEST(VariantHostDictionary, TextKeysCompareExactlyAndCopiesAreApart)
{
    IVarDataDictionary* d = NewVarDataDictionary();
    IVarDataAnsi* upper = NewAnsiGuts("B");
    IVarDataAnsi* lower = NewAnsiGuts("a");
    IVarDataUnicode* wide = NewUnicodeGuts(u"a");
    d->store(WithGuts(kAnsi, lower), Number(1));
    d->store(WithGuts(kAnsi, upper), Number(2));
    d->store(WithGuts(kUnicode, wide), Number(3));
    // The dictionary took its own references when it stored the keys, so the test can drop its own
    // before the keys are used again.
    lower->release();
    upper->release();
    wide->release();

    char16_t* text = d->text();
    // "B" (0x42) comes before "a" (0x61) because case is not folded. The wide "a" is a key of its
    // own and comes last, as 0x1006 follows 0x1005.
    EXPECT_EQ(std::u16string(text), u"{\"B\": 2, \"a\": 1, \"a\": 3}");
    // The text is a buffer handed over to the caller, who returns it with free().
    std::free(text);

    IVarDataDictionary* copy = d->clone();
    IVarDataAnsi* key = NewAnsiGuts("a");
    // access() gives a reference to the stored value, so the assignment changes the copy in place.
    // The key is a new object with the same characters, which shows that keys match by content and
    // not by address.
    copy->access(WithGuts(kAnsi, key)).value.number = 9;
    EXPECT_EQ(copy->lookup(WithGuts(kAnsi, key))->value.number, 9.0);
    EXPECT_EQ(d->lookup(WithGuts(kAnsi, key))->value.number, 1.0);
    key->release();
    copy->release();
    d->release();
}

TEST(VariantHostReferences, ContainersHoldTheirOwnReferences)
{
    IVarDataAnsi* text = NewAnsiGutsLen("abc", 2);
    EXPECT_EQ(std::string(text->characters()), "ab");
    EXPECT_EQ(text->length(), 2u);

    IVarDataSequence* sequence = NewVectorGuts();
    // Setting index 2 of an empty sequence grows it to three elements. The sequence adds its own
    // reference to the text.
    sequence->setElement(2, WithGuts(kAnsi, text));
    EXPECT_EQ(sequence->count(), 3u);
    EXPECT_EQ(sequence->element(0).type, 1u); // the gap holds empty values
    EXPECT_EQ(sequence->element(7).type, 1u);

    IVarDataCell* cell = NewCellGuts(3, 4, WithGuts(kSequence, sequence));
    // From here the cell's reference alone keeps the sequence alive.
    sequence->release();
    // The cell and the sequence each hold one: after ours goes, two remain on the text.
    EXPECT_EQ(text->addRef(), 3u);
    // Drops the reference just added, then the one from NewAnsiGutsLen. The 1 that is left belongs
    // to the sequence, so `text` must not be released again here.
    EXPECT_EQ(text->release(), 2u);
    EXPECT_EQ(text->release(), 1u);

    uint16_t first = 0, second = 0;
    VarDataValue nested;
    ASSERT_EQ(cell->getCell(&first, &second, &nested), kQueryOk);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    ASSERT_EQ(nested.type, kSequence);
    auto* inner = static_cast<IVarDataSequence*>(nested.value.guts);
    const VarDataValue element = inner->element(2);
    EXPECT_EQ(std::string(static_cast<IVarDataAnsi*>(element.value.guts)->characters()), "ab");
    // element() and getCell() hand out references of their own, so both the text and the sequence
    // read here are released before the cell.
    element.value.guts->release();
    inner->release();
    cell->release(); // frees the sequence and the text; the sanitizers see any leak or double release

    // Starts out non-null so that the check below can tell that a refused query clears it.
    void* out = reinterpret_cast<void*>(1);
    IVarDataRaw* raw = NewRawGuts("xy", 2);
    EXPECT_EQ(raw->QueryInterface(kIID_IVarDataAnsi, &out), kQueryNoInterface);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(raw->QueryInterface(kIID_IVarDataRaw, &out), kQueryOk);
    // The successful query added a reference to the same object, hence two releases: 1, then 0.
    EXPECT_EQ(raw->release(), 1u);
    EXPECT_EQ(raw->release(), 0u);
}

} // namespace
