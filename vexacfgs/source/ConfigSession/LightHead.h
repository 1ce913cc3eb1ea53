// One light-head entry of a lighting file as it travels between the server and the remote tool, and lists of them.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"

#include "vexa/shared/LightingFile.h"

#include <vector>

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

    /// Set to 0 everywhere in the server; never carried.
    uint8_t flags[3] = {};
    /// What the driver receives; its first word never travels. Aligned as its words need: the record is packed,
    /// and the flags before it would leave it at an odd place.
    alignas(8) QVVEXAShared::LightFileData record;
};

/// A count, then the records.
class LightHeadDataList : public std::vector<LightHeadData>
{
public:
    ConfigStatus Save(ByteStream_struct& stream) const;
    /// The records before a failing one stay.
    ConfigStatus Load(ByteStream_struct& stream);
};
