/*
 * Moves item details between three forms: the ItemDetails object, the plain ITEMDETAILS record and
 * the byte stream exchanged with peers. In all three a mask tells which fields are present, and
 * most functions here go through it bit by bit. Numbers share one copying template for both
 * directions to and from the record, while the text and the two booleans are converted separately.
 * Texts placed in a record are separate heap copies with a hidden length in front, so they have to
 * be freed with FreeCountedText.
 */
#include "qv/sarvoXT/dhvServer/protocol/ItemDetails.h"

#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/osdep/Memory.h"
#include "qv/bxl/sarvo/CompactString.h"
#include "qv/sarvoXT/dhvServer/protocol/WireWriter.h"

#include <cstring>

namespace qv::sarvoXT::dhvServer {

using namespace details_bit;

namespace {

bool Has(uint32_t mask, uint32_t bit)
{
    return (mask & bit) != 0;
}

/// Copies the fields that `bits` selects, in any of the two forms.
template <typename To, typename From>
void CopyNumbers(To& to, const From& from, uint32_t bits)
{
    if (Has(bits, k0002))
        to.value0002 = from.value0002;
    if (Has(bits, k0004))
        to.value0004 = from.value0004;
    if (Has(bits, k0008))
        to.value0008 = from.value0008;
    if (Has(bits, k0010))
        to.value0010 = from.value0010;
    if (Has(bits, k0020))
        to.value0020 = from.value0020;
    if (Has(bits, k0040))
        to.value0040 = from.value0040;
    if (Has(bits, k0100))
        to.value0100 = from.value0100;
    if (Has(bits, kMaxBufferCount))
        to.maxBufferCount = from.maxBufferCount;
    if (Has(bits, kMaxBufferBytes))
        to.maxBufferBytes = from.maxBufferBytes;
}

// Copies fields whose bit is clear as well, so the target ends up with the source's values
// throughout and not with leftovers of its own.
void CopyAll(ItemDetails& to, const ItemDetails& from)
{
    to.mask = from.mask;
    CopyNumbers(to, from, ~0u);
    to.text0080 = from.text0080;
    to.flag0800 = from.flag0800;
    to.singleWriter = from.singleWriter;
}

void ExportFields(const ItemDetails& from, ITEMDETAILS* to, uint32_t bits)
{
    CopyNumbers(*to, from, bits);
    // The record gets its own copy of the text, independent of this object's lifetime.
    if (Has(bits, kText))
        to->text0080 = DuplicateCountedText(from.text0080.c_str());
    if (Has(bits, kFlag0800))
        to->flag0800 = from.flag0800 ? 1 : 0;
    if (Has(bits, kSingleWriter))
        to->singleWriter = from.singleWriter ? 1 : 0;
}

} // namespace

// mask is set before the body uses it to select fields. Fields the record does not present keep
// the defaults from the class, such as a maxBufferCount of 1.
ItemDetails::ItemDetails(const ITEMDETAILS& record) : mask(record.mask)
{
    CopyNumbers(*this, record, mask);
    if (Has(mask, kText))
        text0080 = bxl::WideString(record.text0080);
    if (Has(mask, kFlag0800))
        flag0800 = record.flag0800 != 0;
    if (Has(mask, kSingleWriter))
        singleWriter = record.singleWriter != 0;
}

ItemDetails& ItemDetails::operator=(const ItemDetails& other)
{
    // Equality looks at present fields only and ignores the case of a-z, so after an assignment
    // between equal objects the target may still hold its own spelling of the text and its own
    // values for absent fields. Self-assignment normally ends here too.
    if (!(*this == other))
        CopyAll(*this, other);
    return *this;
}

// Bits are added and never removed. A maxBufferCount of 5 stays 5 if the other's kMaxBufferCount
// bit is clear, and is replaced if that bit is set, even by the default.
ItemDetails& ItemDetails::merge(const ItemDetails& other)
{
    mask |= other.mask;
    CopyNumbers(*this, other, other.mask);
    if (Has(other.mask, kText))
        text0080 = other.text0080;
    if (Has(other.mask, kFlag0800))
        flag0800 = other.flag0800;
    if (Has(other.mask, kSingleWriter))
        singleWriter = other.singleWriter;
    return *this;
}

bool ItemDetails::operator==(const ItemDetails& other) const
{
    if (mask != other.mask)
        return false;
    // A field whose bit is clear counts as equal whatever it holds. Testing one mask is enough, as
    // the two are known to match by now.
    const auto same = [this](uint32_t bit, bool equal) { return !Has(mask, bit) || equal; };
    return same(k0002, value0002 == other.value0002) && same(k0004, value0004 == other.value0004) &&
           same(k0008, value0008 == other.value0008) && same(k0010, value0010 == other.value0010) &&
           same(k0020, value0020 == other.value0020) && same(k0040, value0040 == other.value0040) &&
           same(kText, text0080 == other.text0080) && same(k0100, value0100 == other.value0100) &&
           same(kMaxBufferCount, maxBufferCount == other.maxBufferCount) &&
           same(kMaxBufferBytes, maxBufferBytes == other.maxBufferBytes) &&
           same(kFlag0800, flag0800 == other.flag0800) && same(kSingleWriter, singleWriter == other.singleWriter);
}

void ItemDetails::exportSelected(ITEMDETAILS* record) const
{
    // On input the record's mask is a request, on output the answer. If a caller asks for the text
    // and flag0800 but only the text is present, the mask comes back as kText and flag0800 in the
    // record is left untouched.
    const uint32_t wanted = record->mask != 0 ? record->mask : kDefaultSelection;
    record->mask = wanted & mask;
    ExportFields(*this, record, record->mask);
}

void ItemDetails::exportAll(ITEMDETAILS* record) const
{
    record->mask = mask;
    // Absent fields are exported too, with the values they hold. The text is left out here because
    // it needs a null pointer when absent, so that the record never keeps a stale one and can be
    // handed to FreeCountedText either way.
    ExportFields(*this, record, ~kText);
    record->text0080 = Has(mask, kText) ? DuplicateCountedText(text0080.c_str()) : nullptr;
}

// The field of bit 0x0008 goes before that of 0x0002: peers read exactly this order.
void ItemDetails::serialize(bxl::AutoBuffer& buffer) const
{
    // The mask leads because the fields carry no tags: a reader can tell what follows only from
    // the mask and the fixed order. A field added here must be added at the same place in
    // deserialize.
    AppendLittle(buffer, mask);
    if (Has(mask, k0008))
        AppendLittle(buffer, value0008);
    if (Has(mask, k0002))
        AppendLittle(buffer, value0002);
    if (Has(mask, k0004))
        AppendLittle(buffer, value0004);
    if (Has(mask, k0010))
        AppendLittle(buffer, value0010);
    if (Has(mask, k0020))
        AppendLittle(buffer, value0020);
    if (Has(mask, k0040))
        AppendLittle(buffer, value0040);
    if (Has(mask, kText))
        bxl::sarvo::compatibility::WriteUnicode(buffer, text0080.c_str());
    if (Has(mask, k0100))
        AppendLittle(buffer, value0100);
    if (Has(mask, kMaxBufferCount))
        AppendLittle(buffer, maxBufferCount);
    if (Has(mask, kMaxBufferBytes))
        AppendLittle(buffer, maxBufferBytes);
    // Booleans travel as one byte, 1 or 0; the reader takes any nonzero byte as true.
    if (Has(mask, kFlag0800))
        AppendLittle(buffer, uint8_t(flag0800 ? 1 : 0));
    if (Has(mask, kSingleWriter))
        AppendLittle(buffer, uint8_t(singleWriter ? 1 : 0));
}

void ItemDetails::deserialize(const char*& cursor, const char* end)
{
    // The incoming mask replaces the old one instead of being merged. Bits not tested below stay
    // in the mask but take no bytes from the stream.
    bxl::deserialize(mask, cursor, end);
    if (Has(mask, k0008))
        bxl::deserialize(value0008, cursor, end);
    if (Has(mask, k0002))
        bxl::deserialize(value0002, cursor, end);
    if (Has(mask, k0004))
        bxl::deserialize(value0004, cursor, end);
    if (Has(mask, k0010))
        bxl::deserialize(value0010, cursor, end);
    if (Has(mask, k0020))
        bxl::deserialize(value0020, cursor, end);
    if (Has(mask, k0040))
        bxl::deserialize(value0040, cursor, end);
    if (Has(mask, kText)) {
        // ReadUnicode works on unsigned bytes, so the position goes through a local pointer and is
        // written back; otherwise the next field would be read from the start of the text.
        auto at = reinterpret_cast<const uint8_t*>(cursor);
        text0080 = bxl::sarvo::compatibility::ReadUnicode(at, reinterpret_cast<const uint8_t*>(end));
        cursor = reinterpret_cast<const char*>(at);
    }
    if (Has(mask, k0100))
        bxl::deserialize(value0100, cursor, end);
    if (Has(mask, kMaxBufferCount))
        bxl::deserialize(maxBufferCount, cursor, end);
    if (Has(mask, kMaxBufferBytes))
        bxl::deserialize(maxBufferBytes, cursor, end);
    uint8_t flag = 0;
    if (Has(mask, kFlag0800)) {
        bxl::deserialize(flag, cursor, end);
        flag0800 = flag != 0;
    }
    if (Has(mask, kSingleWriter)) {
        bxl::deserialize(flag, cursor, end);
        singleWriter = flag != 0;
    }
}

// For a text of 2 characters the block has 4 + 3 * 2 = 10 bytes: the count 2, the characters and
// the terminator. The returned pointer is 4 bytes into the block, so it reads as an ordinary
// terminated string.
char16_t* DuplicateCountedText(const char16_t* text)
{
    if (!text)
        return nullptr;
    const size_t count = std::char_traits<char16_t>::length(text);
    auto* block = static_cast<char*>(bxl::osdep::Allocate(sizeof(uint32_t) + (count + 1) * sizeof(char16_t)));
    const auto stored = uint32_t(count);
    std::memcpy(block, &stored, sizeof stored);
    auto* characters = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    std::memcpy(characters, text, (count + 1) * sizeof(char16_t));
    return characters;
}

void FreeCountedText(char16_t* text) noexcept
{
    // Steps back over the count to the address that Allocate returned. A pointer obtained in
    // another way must not be passed, since it has no such prefix.
    if (text)
        bxl::osdep::Free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

} // namespace qv::sarvoXT::dhvServer
