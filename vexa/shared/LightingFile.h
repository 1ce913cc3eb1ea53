// The lighting limits of a light head, as a lighting file (".vlf") holds them and as the driver and the
// configuration server pass them to each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/shared/LightingIniFile.h"

namespace QVVEXAShared {

namespace LightFileConstants {
inline constexpr const char* LightConfigFileExtension = "vlf";
inline constexpr const char* TokenSeparator = "::";
inline constexpr const char* KeyStoreEntryLabel = "[KeyStoreEntry]";
inline constexpr const char* VersionKey = "Version";
inline constexpr const char* AlgorithmKey = "Algorithm";
inline constexpr const char* MaximumCurrentContinuousKey = "MaximumCurrentContinuous";
inline constexpr const char* MaximumDutyCycleStrobedKey = "MaximumDutyCycleStrobed";
inline constexpr const char* LightingCurvePointsKey = "LightingCurvePoints";
inline constexpr const char* BinaryBlobKey = "BinaryBlob";
inline constexpr const char* DigitalSignerKey = "DigitalSigner";
inline constexpr const char* DigitalSignatureKey = "DigitalSignature";
inline constexpr const char* SignerNameKey = "SignerName";
inline constexpr const char* SignerPublicKeyKey = "SignerPublicKey";
inline constexpr const char* MasterSignerNameKey = "MasterSignerName";
} // namespace LightFileConstants

/// The most points a lighting curve holds, and the size of the encoded blob field.
inline constexpr uint32_t kMaxCurvePoints = 32;
inline constexpr size_t kBinaryBlobSize = 2048;

/// The curve points in use of a record that holds `curveCount`. The records below are packed, so a field that may be
/// misaligned is passed by value: std::min itself would bind a reference to it.
constexpr uint32_t CurvePointsInUse(uint32_t curveCount)
{
    return curveCount < kMaxCurvePoints ? curveCount : kMaxCurvePoints;
}

#pragma pack(push, 1)

struct LightingCurvePoint
{
    double strobeTime;
    double current;
};

/// The plain limits: an explicit curve (algorithm 0) of current against strobe time.
struct LightingData
{
    uint32_t algorithm;
    double maxCurrentContinuous;
    double maxDutyCycleStrobed; // percent
    LightingCurvePoint curve[kMaxCurvePoints];
    uint32_t curveCount;
};

/// One light head's record. Its layout is fixed: the configuration server hands it to the driver as it is.
/// Texts are NUL-terminated and zero-filled. The signer and signature fields are carried, never verified;
/// only the blob's CRC-32 is checked.
struct LightFileData
{
    LightFileData();
    LightFileData(const LightFileData&) = default;
    /// Copies every field; of the curve only the points in use.
    LightFileData& operator=(const LightFileData& other);

    uint32_t reserved;
    double version;
    char IdField1[64];
    char IdField2[64];
    char IdField3[32];
    char IdField4[32];
    char signerName[64];
    char signerPublicKey[1024];
    char masterSignerName[64];
    char keyStoreSignature[1024];
    char digitalSigner[64];
    char digitalSignature[1024];
    /// Hex text of the encoded limits closed by its CRC-32; empty once decoded into the plain fields.
    char binaryBlob[kBinaryBlobSize];
    uint32_t algorithm;
    double maxCurrentContinuous;
    double maxDutyCycleStrobed;
    LightingCurvePoint LightingCurvePoints[kMaxCurvePoints];
    uint32_t PointCount;

    bool HasBinaryBlob() const;
    void GetBinaryBlob(char (&out)[kBinaryBlobSize]) const;
    /// Copies the whole block, unchanged.
    void SetBinaryBlob(const char (&blob)[kBinaryBlobSize]);

    /// IdField1 "::" IdField2 "::" IdField3 "::" IdField4 when all four are set, else "".
    std::string GetKeyName() const;
    /// The key name, then "::" and digitalSigner when both are set: the name a light head is shown and chosen by.
    std::string GetFullKeyName() const;
    bool IsNamed(const char* fullKeyName) const;
    /// The four identity fields and the signer equal without regard to case.
    bool IsSameLightHead(const LightFileData& other) const;

    /// Takes plain limits and empties the blob.
    void SetLightingData(const LightingData& limits);

    /// A record with a blob is valid when its CRC-32 matches; one without when it has an explicit curve of at least
    /// one point. A record with an unterminated text or more than 32 points is never valid.
    bool VerifyChecksum(int32_t& status) const;
    /// Decodes the blob into the plain fields and empties it; -1 when it does not check or parse.
    void ParseLightingCurve(int32_t& status);
    /// Encodes valid plain limits into the blob; -1, record unchanged, when they are not valid or too long.
    void EncodeBinaryBlob(int32_t& status);
};

#pragma pack(pop)

static_assert(sizeof(LightingData) == 536);
static_assert(sizeof(LightFileData) == 6052);
static_assert(offsetof(LightFileData, binaryBlob) == 3468);
static_assert(offsetof(LightFileData, algorithm) == 5516);

/// Finds `separator` from `cursor`: 1 when it is missing or stands at the cursor itself, else copies the text before
/// it into `out` (cut to outSize - 1 characters), moves the cursor behind the separator and gives 0.
int SplitToken(const char*& cursor, const char* separator, char* out, size_t outSize);

/// Reads a lighting file and appends its records, one per light head, in the order of their first sections. With
/// `headFilter`, only the head of that full key name. A file that cannot be read gives no records.
void ReadLightHeadFile(IniFile& file, std::vector<LightFileData>& records, const char* headFilter);

} // namespace QVVEXAShared
