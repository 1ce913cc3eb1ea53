#include "vexa/shared/LightingFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <boost/crc.hpp>

#include "platform/os/NumericLocale.h"
#include "platform/util/SaturatingCast.h"
#include "platform/util/Text.h"

namespace QVVEXAShared {
namespace {

namespace Keys = LightFileConstants;

constexpr int32_t kInvalid = -1;
// The plain text inside a blob, and one point's text while a curve is read.
constexpr size_t kPlainTextCapacity = 1024;
constexpr size_t kPointTextCapacity = 128;
constexpr size_t kChecksumDigits = 8;

void SetError(int32_t& status, int32_t code)
{
    if (status >= 0)
        status = code;
}

template <size_t N>
bool IsTerminated(const char (&field)[N])
{
    return std::memchr(field, 0, N) != nullptr;
}

template <size_t N>
std::string_view TextOf(const char (&field)[N])
{
    return {field, strnlen(field, N)};
}

template <size_t N>
void CopyText(char (&field)[N], std::string_view text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

uint32_t Crc32(std::string_view text)
{
    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    return crc.checksum();
}

bool AllTextsTerminated(const LightFileData& record)
{
    return IsTerminated(record.IdField1) && IsTerminated(record.IdField2) && IsTerminated(record.IdField3) &&
           IsTerminated(record.IdField4) && IsTerminated(record.signerName) && IsTerminated(record.signerPublicKey) &&
           IsTerminated(record.masterSignerName) && IsTerminated(record.keyStoreSignature) &&
           IsTerminated(record.digitalSigner) && IsTerminated(record.digitalSignature) &&
           IsTerminated(record.binaryBlob);
}

/// Reads points "(x,y)" one after the other into the record's curve, from an empty curve. Fails, leaving no points,
/// for a piece without "(" or ",", a point beyond the 32nd, or no point at all.
bool ParseCurvePoints(const char* text, LightFileData& record)
{
    record.PointCount = 0;
    bool failed = false;
    for (const char* rest = text;;) {
        const char* close = std::strchr(rest, ')');
        if (!close || close == rest)
            break;
        char piece[kPointTextCapacity];
        const size_t length = std::min(static_cast<size_t>(close - rest), sizeof piece - 1);
        std::memcpy(piece, rest, length);
        piece[length] = 0;
        rest = close + 1;
        if (record.PointCount == kMaxCurvePoints) {
            failed = true;
            break;
        }
        const char* open = std::strchr(piece, '(');
        char* stop = nullptr;
        const double x = open ? std::strtod(open + 1, &stop) : 0.0;
        const char* comma = open ? std::strchr(stop, ',') : nullptr;
        if (!comma) {
            failed = true;
            break;
        }
        const double y = std::strtod(comma + 1, nullptr);
        record.LightingCurvePoints[record.PointCount].strobeTime = x;
        record.LightingCurvePoints[record.PointCount].current = y;
        ++record.PointCount;
    }
    if (failed || record.PointCount == 0) {
        record.PointCount = 0;
        return false;
    }
    return true;
}

std::string CurveText(const LightFileData& record)
{
    std::string text;
    for (uint32_t i = 0; i < CurvePointsInUse(record.PointCount); ++i)
        text += util::Printf("(%.3f,%.3f)", record.LightingCurvePoints[i].strobeTime,
                             record.LightingCurvePoints[i].current);
    return text;
}

void SortCurve(LightFileData& record)
{
    std::sort(record.LightingCurvePoints, record.LightingCurvePoints + CurvePointsInUse(record.PointCount),
              [](const LightingCurvePoint& a, const LightingCurvePoint& b) { return a.strobeTime < b.strobeTime; });
}

} // namespace

LightFileData::LightFileData()
{
    std::memset(static_cast<void*>(this), 0, sizeof(LightFileData));
}

LightFileData& LightFileData::operator=(const LightFileData& other)
{
    if (this == &other)
        return *this;
    std::memcpy(static_cast<void*>(this), &other, offsetof(LightFileData, LightingCurvePoints));
    std::memcpy(static_cast<void*>(LightingCurvePoints), other.LightingCurvePoints,
                CurvePointsInUse(other.PointCount) * sizeof(LightingCurvePoint));
    PointCount = other.PointCount;
    return *this;
}

bool LightFileData::HasBinaryBlob() const
{
    return binaryBlob[0] != 0;
}

void LightFileData::GetBinaryBlob(char (&out)[kBinaryBlobSize]) const
{
    std::memcpy(out, binaryBlob, kBinaryBlobSize);
}

void LightFileData::SetBinaryBlob(const char (&blob)[kBinaryBlobSize])
{
    std::memcpy(binaryBlob, blob, kBinaryBlobSize);
}

std::string LightFileData::GetKeyName() const
{
    const std::string_view parts[] = {TextOf(IdField1), TextOf(IdField2), TextOf(IdField3), TextOf(IdField4)};
    std::string name;
    for (const std::string_view part : parts) {
        if (part.empty())
            return {};
        if (!name.empty())
            name += Keys::TokenSeparator;
        name += part;
    }
    return name;
}

std::string LightFileData::GetFullKeyName() const
{
    std::string name = GetKeyName();
    if (!name.empty() && digitalSigner[0] != 0)
        name.append(Keys::TokenSeparator).append(TextOf(digitalSigner));
    return name;
}

bool LightFileData::IsNamed(const char* fullKeyName) const
{
    return fullKeyName && CompareNoCase(GetFullKeyName().c_str(), fullKeyName) == 0;
}

bool LightFileData::IsSameLightHead(const LightFileData& other) const
{
    return util::EqualsIgnoringCase(TextOf(IdField1), TextOf(other.IdField1)) &&
           util::EqualsIgnoringCase(TextOf(IdField2), TextOf(other.IdField2)) &&
           util::EqualsIgnoringCase(TextOf(IdField4), TextOf(other.IdField4)) &&
           util::EqualsIgnoringCase(TextOf(IdField3), TextOf(other.IdField3)) &&
           util::EqualsIgnoringCase(TextOf(digitalSigner), TextOf(other.digitalSigner));
}

void LightFileData::SetLightingData(const LightingData& limits)
{
    algorithm = limits.algorithm;
    maxCurrentContinuous = limits.maxCurrentContinuous;
    maxDutyCycleStrobed = limits.maxDutyCycleStrobed;
    if (static_cast<const void*>(LightingCurvePoints) != static_cast<const void*>(limits.curve))
        std::memcpy(static_cast<void*>(LightingCurvePoints), limits.curve,
                    CurvePointsInUse(limits.curveCount) * sizeof(LightingCurvePoint));
    // A count above 32 is kept, so that the record fails its check rather than being cut silently.
    PointCount = limits.curveCount;
    binaryBlob[0] = 0;
}

bool LightFileData::VerifyChecksum(int32_t& status) const
{
    if (status < 0 || !AllTextsTerminated(*this))
        return false;
    const std::string_view blob = TextOf(binaryBlob);
    if (blob.empty())
        return algorithm == 0 && PointCount > 0 && PointCount <= kMaxCurvePoints;
    if (blob.size() <= kChecksumDigits)
        return false;
    const std::string digits(blob.substr(blob.size() - kChecksumDigits));
    const unsigned long stored = std::strtoul(digits.c_str(), nullptr, 16);
    return stored == Crc32(blob.substr(0, blob.size() - kChecksumDigits));
}

void LightFileData::ParseLightingCurve(int32_t& status)
{
    if (status < 0 || !HasBinaryBlob())
        return;
    const os::CNumericLocale numbers;
    if (!numbers.Held())
        return SetError(status, IniFile::kOutOfMemory);
    PointCount = 0;
    if (!VerifyChecksum(status))
        return SetError(status, kInvalid);
    const std::string_view blob = TextOf(binaryBlob);
    if (blob.size() % 2 != 0)
        return SetError(status, kInvalid);

    std::string plain;
    for (size_t i = 0; i + kChecksumDigits < blob.size(); i += 2) {
        const char pair[3] = {blob[i], blob[i + 1], 0};
        plain += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }

    const char* text = plain.c_str();
    char* stop = nullptr;
    algorithm = static_cast<uint32_t>(std::strtoul(text, &stop, 0));
    const char* field = std::strchr(stop, ';');
    if (!field)
        return SetError(status, kInvalid);
    maxCurrentContinuous = std::strtod(field + 1, &stop);
    field = std::strchr(stop, ';');
    if (!field)
        return SetError(status, kInvalid);
    maxDutyCycleStrobed = std::strtod(field + 1, &stop);
    field = std::strchr(stop, ';');
    const char* points = field ? std::strchr(field + 1, '(') : nullptr;
    if (!points || std::strlen(points) <= 2 || algorithm != 0)
        return SetError(status, kInvalid);
    if (!ParseCurvePoints(points, *this))
        return SetError(status, kInvalid);
    binaryBlob[0] = 0;
}

void LightFileData::EncodeBinaryBlob(int32_t& status)
{
    if (status < 0 || HasBinaryBlob())
        return;
    const os::CNumericLocale numbers;
    if (!numbers.Held())
        return SetError(status, IniFile::kOutOfMemory);
    if (!VerifyChecksum(status))
        return SetError(status, kInvalid);
    const std::string plain =
        util::Printf("%u;%f;%f;%s", algorithm, maxCurrentContinuous, maxDutyCycleStrobed, CurveText(*this).c_str());
    if (plain.size() >= kPlainTextCapacity)
        return SetError(status, kInvalid);
    std::string blob;
    for (const char byte : plain)
        blob += util::Printf("%02X", static_cast<unsigned char>(byte));
    blob += util::Printf("%08X", Crc32(blob));
    if (blob.size() >= kBinaryBlobSize)
        return SetError(status, kInvalid);
    CopyText(binaryBlob, blob);
}

int SplitToken(const char*& cursor, const char* separator, char* out, size_t outSize)
{
    const char* found = std::strstr(cursor, separator);
    if (!found || found == cursor)
        return 1;
    const size_t length = std::min(static_cast<size_t>(found - cursor), outSize - 1);
    std::memcpy(out, cursor, length);
    out[length] = 0;
    cursor = found + std::strlen(separator);
    return 0;
}

namespace {

bool SplitSectionName(const char* name, LightFileData& record)
{
    if (name[0] != '[')
        return false;
    const char* cursor = name + 1;
    return SplitToken(cursor, Keys::TokenSeparator, record.IdField1, sizeof record.IdField1) == 0 &&
           SplitToken(cursor, Keys::TokenSeparator, record.IdField2, sizeof record.IdField2) == 0 &&
           SplitToken(cursor, Keys::TokenSeparator, record.IdField3, sizeof record.IdField3) == 0 &&
           SplitToken(cursor, "]", record.IdField4, sizeof record.IdField4) == 0;
}

/// Reads the keys of one section by its index: a later section of the same head must not read an earlier one's keys.
class SectionReader
{
public:
    SectionReader(const IniFile& file, uint32_t section) : m_file(file), m_section(section) {}

    /// Like IniFile::FindKey within this section alone.
    void FindKey(const char* key, std::string& value, int32_t& status) const
    {
        if (status < 0)
            return;
        for (uint32_t k = 0; k < m_file.GetNumKeys(m_section); ++k) {
            if (CompareNoCase(m_file.GetKeyName(m_section, k), key) == 0) {
                value = m_file.GetKeyValue(m_section, k);
                return;
            }
        }
        SetError(status, IniFile::kNotFound);
    }

    /// The key's value as a number, or `fallback` when the key cannot be read.
    double ReadLightFileDouble(const char* key, double fallback) const
    {
        int32_t status = 0;
        std::string value;
        FindKey(key, value, status);
        return status < 0 ? fallback : std::strtod(value.c_str(), nullptr);
    }

private:
    const IniFile& m_file;
    uint32_t m_section;
};

/// The limit keys of one head's section, in the signed or the plain form.
void ReadLimits(const SectionReader& section, LightFileData& record)
{
    std::string blob;
    int32_t status = 0;
    section.FindKey(Keys::BinaryBlobKey, blob, status);
    if (status < 0 && status != IniFile::kNotFound)
        return;
    if (!blob.empty()) {
        CopyText(record.binaryBlob, blob);
        std::string text;
        status = 0;
        section.FindKey(Keys::DigitalSignerKey, text, status);
        if (status >= 0)
            CopyText(record.digitalSigner, text);
        status = 0;
        section.FindKey(Keys::DigitalSignatureKey, text, status);
        if (status >= 0)
            CopyText(record.digitalSignature, text);
        return;
    }
    record.algorithm = util::SaturatingCast<uint32_t>(section.ReadLightFileDouble(Keys::AlgorithmKey, 0.0));
    if (record.algorithm != 0)
        return;
    record.maxCurrentContinuous = section.ReadLightFileDouble(Keys::MaximumCurrentContinuousKey, 0.0);
    record.maxDutyCycleStrobed = section.ReadLightFileDouble(Keys::MaximumDutyCycleStrobedKey, 0.0);
    std::string points;
    status = 0;
    section.FindKey(Keys::LightingCurvePointsKey, points, status);
    if (status >= 0 && ParseCurvePoints(points.c_str(), record))
        SortCurve(record);
}

} // namespace

void ReadLightHeadFile(IniFile& file, std::vector<LightFileData>& records, const char* headFilter)
{
    // The file's numbers are in the "C" form; one that cannot be read so gives no records.
    const os::CNumericLocale numbers;
    if (!numbers.Held())
        return;
    int32_t status = 0;
    file.Read(status);
    if (status < 0)
        return;

    std::string keyStore[4];
    const char* const keyStoreKeys[] = {Keys::SignerNameKey, Keys::SignerPublicKeyKey, Keys::MasterSignerNameKey,
                                        Keys::DigitalSignatureKey};
    status = 0;
    for (int i = 0; i < 4; ++i)
        file.FindKey(Keys::KeyStoreEntryLabel, keyStoreKeys[i], keyStore[i], status);

    // The records of earlier files stay when this one runs out of memory; only what it added goes.
    const size_t kept = records.size();
    try {
        for (uint32_t i = 0; i < file.GetNumSections(); ++i) {
            const char* section = file.GetSectionName(i);
            if (!section || section[0] == 0)
                continue;
            LightFileData record;
            if (!SplitSectionName(section, record))
                continue;
            CopyText(record.signerName, keyStore[0]);
            CopyText(record.signerPublicKey, keyStore[1]);
            CopyText(record.masterSignerName, keyStore[2]);
            CopyText(record.keyStoreSignature, keyStore[3]);
            const SectionReader reader(file, i);
            record.version = reader.ReadLightFileDouble(Keys::VersionKey, 0.0);
            ReadLimits(reader, record);
            if (headFilter && CompareNoCase(record.GetFullKeyName().c_str(), headFilter) != 0)
                continue;

            const auto old = std::find_if(records.begin(), records.end(),
                                          [&](const LightFileData& r) { return r.IsSameLightHead(record); });
            if (old == records.end()) {
                records.push_back(record);
                continue;
            }
            int32_t checkStatus = 0;
            if (!record.VerifyChecksum(checkStatus))
                continue;
            checkStatus = 0;
            if (record.version > old->version || !old->VerifyChecksum(checkStatus))
                *old = record;
        }
    } catch (const std::bad_alloc&) {
        records.resize(kept);
    }
}

namespace {

/// A section written anew replaces every section of its name: the reader keeps them all, and the keys of one left
/// behind would read back into the record with those just written.
void RemoveEverySection(IniFile& file, const char* section)
{
    while (file.HasSection(section))
        file.RemoveSection(section);
}

/// Whether `section` names the head of `record`, as the reader takes a section name: the text after its closing
/// bracket is not part of it, and neither is the signer.
bool NamesHeadOf(const char* section, const LightFileData& record)
{
    LightFileData named;
    if (!SplitSectionName(section, named))
        return false;
    std::memcpy(named.digitalSigner, record.digitalSigner, sizeof named.digitalSigner);
    return named.IsSameLightHead(record);
}

/// A record written anew replaces every section that reads as its head.
void RemoveSectionsOfHead(IniFile& file, const LightFileData& record)
{
    for (uint32_t i = 0; i < file.GetNumSections();) {
        const std::string name = file.GetSectionName(i);
        if (!NamesHeadOf(name.c_str(), record)) {
            ++i;
            continue;
        }
        // The first section of that name goes, which names the same head; the scan starts again.
        file.RemoveSection(name.c_str());
        i = 0;
    }
}

} // namespace

void IniFile::WriteLightRecord(IniFile& file, const LightFileData& record, int32_t& status)
{
    if (status < 0)
        return;
    const os::CNumericLocale numbers;
    if (!numbers.Held())
        return SetError(status, kOutOfMemory);
    if (!AllTextsTerminated(record))
        return SetError(status, kInvalid);
    try {
        if (record.signerName[0] || record.signerPublicKey[0] || record.masterSignerName[0] ||
            record.keyStoreSignature[0]) {
            const char* keyStore = Keys::KeyStoreEntryLabel;
            RemoveEverySection(file, keyStore);
            file.SetValue(keyStore, Keys::SignerNameKey, record.signerName, status);
            file.SetValue(keyStore, Keys::SignerPublicKeyKey, record.signerPublicKey, status);
            file.SetValue(keyStore, Keys::MasterSignerNameKey, record.masterSignerName, status);
            file.SetValue(keyStore, Keys::DigitalSignatureKey, record.keyStoreSignature, status);
        }
        const std::string section =
            util::Printf("[%s::%s::%s::%s]", record.IdField1, record.IdField2, record.IdField3, record.IdField4);
        RemoveSectionsOfHead(file, record);
        file.SetValue(section.c_str(), Keys::VersionKey, util::Printf("%.2f", record.version).c_str(), status);
        if (record.HasBinaryBlob()) {
            file.SetValue(section.c_str(), Keys::BinaryBlobKey, record.binaryBlob, status);
            if (record.digitalSigner[0] && record.digitalSignature[0]) {
                file.SetValue(section.c_str(), Keys::DigitalSignerKey, record.digitalSigner, status);
                file.SetValue(section.c_str(), Keys::DigitalSignatureKey, record.digitalSignature, status);
            }
            return;
        }
        file.SetValue(section.c_str(), Keys::AlgorithmKey, util::Printf("%u", record.algorithm).c_str(), status);
        file.SetValue(section.c_str(), Keys::MaximumCurrentContinuousKey,
                      util::Printf("%.3f", record.maxCurrentContinuous).c_str(), status);
        file.SetValue(section.c_str(), Keys::MaximumDutyCycleStrobedKey,
                      util::Printf("%.3f", record.maxDutyCycleStrobed).c_str(), status);
        if (record.algorithm == 0)
            file.SetValue(section.c_str(), Keys::LightingCurvePointsKey, CurveText(record).c_str(), status);
    } catch (const std::bad_alloc&) {
        SetError(status, kOutOfMemory);
    }
}

bool IniFile::WriteLightFile(const char* path, const LightFileData& record, bool merge)
{
    if (!AllTextsTerminated(record) || record.IdField1[0] == 0 || record.IdField2[0] == 0 || record.IdField3[0] == 0 ||
        record.IdField4[0] == 0)
        return false;
    int32_t status = 0;
    IniFile file(path, status);
    if (merge) {
        file.Read(status);
        if (status == kCannotOpen)
            status = 0;
        if (status < 0)
            return false;
    }
    WriteLightRecord(file, record, status);
    if (status >= 0)
        file.Write(status);
    return status >= 0;
}

} // namespace QVVEXAShared
