// Changing a variant in place into a value of another type, its wide text form, and its unsigned 32-bit view with the
// bitwise operators built on it.

#include "qv/bxl/Exception.h"
#include "qv/bxl/IntegerToString.h"
#include "qv/bxl/NumberFormat.h"
#include "qv/bxl/TextConversion.h"
#include "qv/bxl/VarData.h"
#include "qv/bxl/VarDataNumbers.h"
#include "qv/bxl/osdep/AbsTimeToString.h"
#include "sarvo/qjstatic/VarDataToWBVariant.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using qv::bxl::NarrowString;
using qv::bxl::WideString;

namespace {

constexpr uint32_t kHexadecimal = 16;
constexpr uint32_t kBits32Digits = 8;
constexpr uint32_t kInt64Digits = 16;
constexpr int32_t kLocalTime = 1;
constexpr uint32_t kTimeFractionDigits = 3;
constexpr const char16_t* kUnshownTime = u"Unable to display time value";
constexpr uint16_t kVoidDescriptor[] = {0x0004, 0x0000};
/// The largest value of the unsigned 32-bit view.
constexpr double kLargestBits32 = 4294967295.0;

WideString Hex(uint64_t v, uint32_t digits)
{
    WideString digitsText = qv::bxl::osdep::UnsignedToString(v, kHexadecimal);
    WideString out(u"0x");
    // Pads on the left to the given width: 16 with 8 digits becomes "0x00000010". Longer digit
    // text is never cut.
    if (digitsText.size() < digits)
        out.append(digits - digitsText.size(), u'0');
    out.append(digitsText);
    return out;
}

WideString NumberText(double d)
{
    WideString out;
    qv::bxl::NumberToText(d, 0, out);
    return out;
}

WideString Widen(const char* text, uint32_t n)
{
    return WideString(text, n);
}

NarrowString Narrow(const WideString& w)
{
    const auto narrow = qv::bxl::osdep::WideToAnsi(w.data(), w.data() + w.size(), "");
    // The length comes from the wide text, not from a terminator, so embedded null characters are
    // kept. This counts on the conversion giving one byte for each wide character.
    return NarrowString(narrow.get(), w.size());
}

// The text of a source that is neither text nor bytes, as the wide form (the narrow form narrows it).
WideString TextForm(const VarData& v)
{
    switch (v.typeCode()) {
    case k_vtBoolean: return v.toBool() ? WideString(u"on") : WideString(u"off");
    // Only numbers in the 32-bit representation appear in hexadecimal; the others are written as
    // ordinary numbers.
    case k_vtNumber:
        if (v.representation() == k_nrBits32)
            return Hex(toBits32(v), kBits32Digits);
        return NumberText(v.toDouble());
    case k_vtInt64: {
        int64_t i = 0;
        v.get(i);
        // The cast keeps the bit pattern, so -1 shows as sixteen hexadecimal digits f.
        return Hex(uint64_t(i), kInt64Digits);
    }
    case k_vtAbsoluteTime:
        // A time that cannot be read or formatted yields a fixed message, so asking for its text
        // does not raise a library exception.
        try {
            qv::bxl::AbsTime t;
            if (!v.getAbsoluteTime(t))
                return WideString(kUnshownTime);
            return qv::bxl::osdep::AbsTimeToString(t, nullptr, nullptr, kTimeFractionDigits, kLocalTime, false,
                                                   nullptr);
        } catch (const qv::bxl::exception::Exception&) {
            return WideString(kUnshownTime);
        }
    case k_vtRelativeTime: return NumberText(v.toDouble());
    case k_vtDictionary: {
        if (!v.hasPayload())
            return {};
        // The text belongs to the caller and comes from the C heap, hence the copy followed by
        // free.
        char16_t* text = static_cast<wirebench::IVarDataDictionary*>(v.guts())->text();
        WideString out(text);
        std::free(text);
        return out;
    }
    default: return {};
    }
}

VarData NarrowFrom(const VarData& v)
{
    switch (v.typeCode()) {
    case k_vtUnicodeString: return VarData(Narrow(v.unicodeString()));
    case k_vtRaw: {
        const void* data = nullptr;
        uint32_t n = 0;
        // The bytes become narrow characters with an explicit count, so a zero byte does not end
        // the text.
        v.getRaw(data, n);
        return VarData(static_cast<const char*>(data), n);
    }
    default: return VarData(Narrow(TextForm(v)));
    }
}

VarData WideFrom(const VarData& v)
{
    switch (v.typeCode()) {
    case k_vtAnsiString: {
        const NarrowString n = v.ansiString();
        return VarData(Widen(n.data(), n.size()));
    }
    case k_vtRaw: {
        // Bytes are first taken as narrow text and then widened, so both text forms of raw data
        // agree.
        const VarData narrow = NarrowFrom(v);
        const NarrowString n = narrow.ansiString();
        return VarData(Widen(n.data(), n.size()));
    }
    default: return VarData(TextForm(v));
    }
}

VarData WBVariantFrom(const VarData& v)
{
    try {
        uint32_t words = 0;
        uint32_t bytes = 0;
        // The first pass only measures. The buffers are then allocated to those sizes and filled
        // by the second pass, which must get the same value and options.
        VarDataToWBVariantSize(v, {}, k_dictionariesRefused, words, bytes);
        std::vector<uint16_t> descriptor(words);
        std::vector<uint8_t> data(bytes);
        VarDataToWBVariant(v, {}, k_dictionariesRefused, descriptor.data(), descriptor.data() + words, data.data(),
                           data.data() + bytes);
        return VarData(descriptor.data(), words, data.data(), bytes);
    } catch (const qv::bxl::exception::UnableToConvert&) {
        // A value that cannot be converted becomes this fixed descriptor without data instead of
        // raising.
        return VarData(kVoidDescriptor, uint32_t(std::size(kVoidDescriptor)), nullptr, 0);
    }
}

} // namespace

void VarData::changeType(uint32_t target)
{
    // A wrapped value is first replaced by its plain form, so that the cases below see the real
    // type. If unwrapping fails in one of the two expected ways, the conversion goes on with the
    // wrapped value.
    if (typeCode() == k_vtWBVariant || typeCode() == k_vtFlexData) {
        try {
            VarData plain = toVarData();
            swap(plain);
        } catch (const qv::bxl::exception::UnableToConvert&) {
        } catch (const qv::bxl::exception::SyntaxError&) {
        }
        if (typeCode() == target)
            return;
    }
    // The new value is built aside and swapped in at the end, because the conversions still read
    // the old one and may raise.
    VarData result;
    switch (target) {
    case k_vtRaw:
        if (typeCode() == k_vtAnsiString) {
            const NarrowString n = ansiString();
            result = VarData(k_raw, n.data(), n.size());
        } else if (typeCode() == k_vtUnicodeString) {
            // Wide text is narrowed in place first, so raw bytes come from narrow characters
            // whichever text type was the source. Sources other than text give empty raw data.
            changeType(k_vtAnsiString);
            const NarrowString n = ansiString();
            result = VarData(k_raw, n.data(), n.size());
        } else {
            result = VarData(k_raw, nullptr, 0);
        }
        break;
    case k_vtNumber: result = VarData(toDouble(), k_nrDouble); break;
    case k_vtBoolean: result = toBool(); break;
    case k_vtAnsiString: result = NarrowFrom(*this); break;
    case k_vtUnicodeString: result = WideFrom(*this); break;
    case k_vtAbsoluteTime: result = qv::bxl::AbsTime(nQVKP100::tFixedPoint128(toDouble())); break;
    case k_vtRelativeTime: result = VarData(k_relative, nQVKP100::tFixedPoint128(toDouble())); break;
    // The new dictionary takes nothing over from the old value.
    case k_vtDictionary: result = NewDictionary(); break;
    case k_vtWBVariant: result = WBVariantFrom(*this); break;
    case k_vtFlexData: result.adoptPayload(k_vtFlexData, NewVarDataFlexDataFromVarData(*this)); break;
    default:
        // Other targets have no conversion: the old content is released, the value is zeroed and
        // only the type is set. The return skips the swap, which would put the empty result in its
        // place.
        clear();
        filler = 0;
        value.u64 = 0;
        type = target;
        return;
    }
    swap(result);
}

WideString VarData::toUnicodeString() const
{
    // The early return matters, since WideFrom converts only from other types.
    if (typeCode() == k_vtUnicodeString)
        return unicodeString();
    // The conversion works in place, so it is done on a copy to leave this value unchanged.
    VarData copy(*this);
    copy.changeType(k_vtUnicodeString);
    return copy.unicodeString();
}

uint32_t toBits32(const VarData& value)
{
    VarData copy(value);
    if (copy.typeCode() != k_vtNumber)
        copy.changeType(k_vtNumber);
    // Replaces only the representation bits of the type word; the type code and the other bits
    // stay as they are.
    copy.type = (copy.type & ~(wirebench::kRepresentationMask << wirebench::kRepresentationShift)) |
                (k_nrBits32 << wirebench::kRepresentationShift);
    double d = copy.toDouble();
    // Limits the number to the 32-bit range before the fraction is dropped: 3.9 gives 3, and
    // 5000000000 gives 4294967295.
    if (d >= kLargestBits32)
        d = kLargestBits32;
    // Written as a negation so that a NaN, for which every comparison is false, becomes 0 along
    // with the negative numbers.
    if (!(d > 0.0))
        d = 0.0;
    return qv::bxl::TruncateToUInt32(std::floor(d));
}

VarData operator~(const VarData& value)
{
    // The operand is limited and truncated first, so the complement of 1.9 is 0xFFFFFFFE.
    return VarData::Bits32(~toBits32(value));
}

VarData operator&(const VarData& a, const VarData& b)
{
    // Negative operands count as 0, not as their two's complement: -1 & 255 gives 0.
    return VarData::Bits32(toBits32(a) & toBits32(b));
}

VarData operator|(const VarData& a, const VarData& b)
{
    // Fractions are dropped before the bits are joined: 5.7 | 2 gives 7.
    return VarData::Bits32(toBits32(a) | toBits32(b));
}

VarData operator^(const VarData& a, const VarData& b)
{
    return VarData::Bits32(toBits32(a) ^ toBits32(b));
}

VarData& operator&=(VarData& a, const VarData& b)
{
    // Whatever type the left side had, it ends up as a 32-bit number; the same holds for the two
    // operators below.
    return a = a & b;
}

VarData& operator|=(VarData& a, const VarData& b)
{
    return a = a | b;
}

VarData& operator^=(VarData& a, const VarData& b)
{
    // The right side is complete before the assignment, so a ^= a gives 0.
    return a = a ^ b;
}
