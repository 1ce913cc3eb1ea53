// A lighting file as the driver and the configuration server read it: every record found, its check and its curve,
// for all heads and for the first head alone, then merged back into the file as the configuration tool deploys it.
// Merging what was read back in again must leave the file as the first merge wrote it.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "vexa/shared/LightingFile.h"
#include "vexa/shared/LightingIniFile.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kPath = "/c/lights/head.ini";
constexpr const char* kDiskPath = "disk/c/lights/head.ini";

std::vector<QVVEXAShared::LightFileData> Read(const char* headFilter)
{
    std::vector<QVVEXAShared::LightFileData> records;
    int32_t status = 0;
    QVVEXAShared::IniFile file(kPath, status);
    if (status == 0)
        QVVEXAShared::ReadLightHeadFile(file, records, headFilter);
    return records;
}

std::string ReadSaved()
{
    std::ifstream in(fuzz::Root::Path() / kDiskPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Merges every record back into the file; a record that the writer refuses leaves the file as it is.
void WriteBack(std::vector<QVVEXAShared::LightFileData>& records)
{
    for (QVVEXAShared::LightFileData& record : records) {
        int32_t status = 0;
        record.EncodeBinaryBlob(status);
        QVVEXAShared::IniFile::WriteLightFile(kPath, record, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput(kDiskPath, data, size);
    std::vector<QVVEXAShared::LightFileData> records = Read(nullptr);
    if (records.empty())
        return 0;
    Read(records.front().GetFullKeyName().c_str());
    for (QVVEXAShared::LightFileData& record : records) {
        int32_t status = 0;
        if (record.HasBinaryBlob())
            record.ParseLightingCurve(status);
        record.VerifyChecksum(status);
    }
    WriteBack(records);
    const std::string first = ReadSaved();
    std::vector<QVVEXAShared::LightFileData> again = Read(nullptr);
    WriteBack(again);
    fuzz::Check(ReadSaved() == first, "a written lighting file is written again to the same bytes");
    return 0;
}
