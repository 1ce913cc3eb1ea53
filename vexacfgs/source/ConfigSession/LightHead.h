// One light-head entry of a lighting file as it travels between the server and the remote tool, and lists of them.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"

#include <vector>

/// The fields of a lighting-file entry, in the order of the lighting-file record.
struct LightFileRecord
{
    /// Neither read nor written here.
    uint32_t unstored = 0;
    double version = 0;
    char idField1[64] = {};
    char idField2[64] = {};
    char idField3[32] = {};
    char idField4[32] = {};
    char signerName[64] = {};
    char signerPublicKey[1024] = {};
    char masterSignerName[64] = {};
    char keyStoreSignature[1024] = {};
    char digitalSigner[64] = {};
    char digitalSignature[1024] = {};
    /// The protected text block; empty when the entry has limits and a curve instead.
    char binaryBlob[2048] = {};
    uint32_t algorithm = 0;
    double maximumCurrentContinuous = 0;
    double maximumDutyCycleStrobed = 0;
    struct Point
    {
        double x = 0;
        double y = 0;
    };
    Point lightingCurvePoints[32] = {};
    uint32_t pointCount = 0;
};

inline constexpr uint32_t kMaxCurvePoints = 32;
/// The one algorithm whose limits and curve travel.
inline constexpr uint32_t kCurveAlgorithm = 0;

/// The record: version, the ten text fields at their full widths, a flag byte, then either the text block (5513 bytes
/// in all) or algorithm, the two limits, the point count and the points (3489 + 16 per point).
class LightHeadData
{
public:
    /// kCfgErrConfigureFailed, after the algorithm and limits, for an entry without a text block whose algorithm is
    /// not 0 or whose curve has more than 32 points.
    ConfigStatus Save(ByteStream_struct& stream) const;
    /// A text field without a NUL within its width gives kCfgErrLoadStream; an algorithm other than 0 or more than 32
    /// points gives kCfgErrConfigureFailed. A failed load leaves the record as it was.
    ConfigStatus Load(ByteStream_struct& stream);

    bool HasBinaryBlob() const { return record.binaryBlob[0] != '\0'; }

    /// Set to 0 everywhere in the server; never carried.
    uint8_t flags[3] = {};
    LightFileRecord record;
};

/// A count, then the records.
class LightHeadDataList : public std::vector<LightHeadData>
{
public:
    ConfigStatus Save(ByteStream_struct& stream) const;
    /// The records before a failing one stay.
    ConfigStatus Load(ByteStream_struct& stream);
};
