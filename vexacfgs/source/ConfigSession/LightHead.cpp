#include "vexacfgs/source/ConfigSession/LightHead.h"

#include "vexacfgs/source/ConfigSession/ListStream.h"

#include <algorithm>
#include <cstring>

namespace {

template <size_t N>
ConfigStatus WriteField(ByteStream_struct& stream, const char (&field)[N])
{
    return ByteStreamWriteBytes(stream, field, N);
}

/// The field's bytes as they are; refused unless a NUL ends the text within the field.
template <size_t N>
void ReadField(util::ByteReader& reader, char (&field)[N])
{
    const auto bytes = reader.ReadBytes(N);
    if (!reader.Ok())
        return;
    if (std::find(bytes.begin(), bytes.end(), 0) == bytes.end())
        return reader.Fail();
    std::memcpy(field, bytes.data(), N);
}

/// The ten text fields, in record order.
template <typename Record, typename Action>
void ForEachTextField(Record& record, Action&& action)
{
    action(record.IdField1);
    action(record.IdField2);
    action(record.IdField3);
    action(record.IdField4);
    action(record.signerName);
    action(record.signerPublicKey);
    action(record.masterSignerName);
    action(record.keyStoreSignature);
    action(record.digitalSigner);
    action(record.digitalSignature);
}

} // namespace

ConfigStatus LightHeadData::Save(ByteStream_struct& stream) const
{
    ConfigStatus status = ByteStreamWrite<double>(stream, record.version);
    ForEachTextField(record, [&](const auto& field) {
        if (status == kCfgOk)
            status = WriteField(stream, field);
    });
    if (status == kCfgOk)
        status = ByteStreamWrite(stream, record.HasBinaryBlob());
    if (status != kCfgOk)
        return status;
    if (record.HasBinaryBlob())
        return WriteField(stream, record.binaryBlob);

    status = ByteStreamWrite<uint32_t>(stream, record.algorithm);
    if (status == kCfgOk)
        status = ByteStreamWrite<double>(stream, record.maxCurrentContinuous);
    if (status == kCfgOk)
        status = ByteStreamWrite<double>(stream, record.maxDutyCycleStrobed);
    if (status != kCfgOk)
        return status;
    // Only the curve algorithm has a curve to send, and the record holds no more than 32 points.
    if (record.algorithm != kCurveAlgorithm || record.PointCount > QVVEXAShared::kMaxCurvePoints)
        return kCfgErrConfigureFailed;

    status = ByteStreamWrite<uint32_t>(stream, record.PointCount);
    for (uint32_t i = 0; status == kCfgOk && i < record.PointCount; ++i) {
        status = ByteStreamWrite<double>(stream, record.LightingCurvePoints[i].strobeTime);
        if (status == kCfgOk)
            status = ByteStreamWrite<double>(stream, record.LightingCurvePoints[i].current);
    }
    return status;
}

ConfigStatus LightHeadData::Load(ByteStream_struct& stream)
{
    auto reader = ByteStreamReader(stream);
    QVVEXAShared::LightFileData loaded = record;
    loaded.version = reader.Read<double>();
    ForEachTextField(loaded, [&](auto& field) { ReadField(reader, field); });
    const bool hasBlob = reader.Read<uint8_t>() != 0;
    if (hasBlob) {
        char blob[QVVEXAShared::kBinaryBlobSize] = {};
        ReadField(reader, blob);
        if (reader.Ok())
            loaded.SetBinaryBlob(blob);
    } else {
        QVVEXAShared::LightingData limits{};
        limits.algorithm = reader.Read<uint32_t>();
        limits.maxCurrentContinuous = reader.Read<double>();
        limits.maxDutyCycleStrobed = reader.Read<double>();
        if (reader.Ok() && limits.algorithm != kCurveAlgorithm)
            return kCfgErrConfigureFailed;
        limits.curveCount = reader.Read<uint32_t>();
        if (reader.Ok() && limits.curveCount > QVVEXAShared::kMaxCurvePoints)
            return kCfgErrConfigureFailed;
        for (uint32_t i = 0; reader.Ok() && i < limits.curveCount; ++i) {
            limits.curve[i].strobeTime = reader.Read<double>();
            limits.curve[i].current = reader.Read<double>();
        }
        if (reader.Ok())
            loaded.SetLightingData(limits);
    }
    if (!reader.Ok())
        return kCfgErrLoadStream;
    ByteStreamConsume(stream, reader);
    record = loaded;
    return kCfgOk;
}

ConfigStatus LightHeadDataList::Save(ByteStream_struct& stream) const
{
    return SaveEach(*this, stream);
}

ConfigStatus LightHeadDataList::Load(ByteStream_struct& stream)
{
    return LoadEach(*this, stream);
}
