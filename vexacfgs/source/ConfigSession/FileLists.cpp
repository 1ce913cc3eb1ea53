#include "vexacfgs/source/ConfigSession/FileLists.h"

#include "vexacfgs/source/ConfigSession/ListStream.h"

#include <algorithm>
#include <cstring>

namespace {

template <size_t N>
void WriteText(uint8_t*& place, const char (&text)[N])
{
    std::memcpy(place, text, N);
    place += N;
}

template <size_t N>
void ReadText(util::ByteReader& reader, char (&text)[N])
{
    const auto bytes = reader.ReadBytes(N);
    if (!reader.Ok())
        return;
    std::memcpy(text, bytes.data(), N);
    text[N - 1] = '\0';
}

template <size_t N>
void WriteReversedText(uint8_t*& place, const char (&text)[N])
{
    std::reverse_copy(std::begin(text), std::end(text), reinterpret_cast<char*>(place));
    place += N;
}

template <size_t N>
void ReadReversedText(util::ByteReader& reader, char (&text)[N])
{
    const auto bytes = reader.ReadBytes(N);
    if (!reader.Ok())
        return;
    std::reverse_copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(text));
    text[N - 1] = '\0';
}

template <util::Scalar T>
void WriteNumber(uint8_t*& place, T value)
{
    util::Store(place, value, kStreamOrder);
    place += sizeof(T);
}

// One function per record: its wire size, and writing and reading it field by field.

constexpr size_t WireSize(const CameraFileData*)
{
    return kCameraFileDataWireSize;
}
constexpr size_t WireSize(const InterfaceFileData*)
{
    return kInterfaceFileDataWireSize;
}
constexpr size_t WireSize(const CameraAttribute*)
{
    return kCameraAttributeWireSize;
}

/// The three words that open both file records.
template <typename Record>
void WriteWords(uint8_t*& place, const Record& record)
{
    WriteNumber(place, record.reserved1);
    WriteNumber(place, record.reserved2);
    WriteNumber(place, record.flags);
}

template <typename Record>
void ReadWords(util::ByteReader& reader, Record& record)
{
    record.reserved1 = reader.Read<uint32_t>();
    record.reserved2 = reader.Read<uint32_t>();
    record.flags = reader.Read<uint32_t>();
}

void WriteRecord(uint8_t* place, const CameraFileData& record)
{
    WriteWords(place, record);
    WriteText(place, record.fileName);
    WriteText(place, record.manufacturer);
    WriteText(place, record.model);
}

void ReadRecord(util::ByteReader& reader, CameraFileData& record)
{
    ReadWords(reader, record);
    ReadText(reader, record.fileName);
    ReadText(reader, record.manufacturer);
    ReadText(reader, record.model);
}

void WriteRecord(uint8_t* place, const InterfaceFileData& record)
{
    WriteWords(place, record);
    WriteText(place, record.name);
}

void ReadRecord(util::ByteReader& reader, InterfaceFileData& record)
{
    ReadWords(reader, record);
    ReadText(reader, record.name);
}

// The camera attribute travels from its last field to its first.
void WriteRecord(uint8_t* place, const CameraAttribute& record)
{
    WriteNumber(place, record.alignment2);
    WriteReversedText(place, record.units);
    WriteNumber(place, record.precision);
    WriteNumber(place, record.increment);
    WriteNumber(place, record.maximum);
    WriteNumber(place, record.minimum);
    WriteNumber(place, record.currentNumber);
    WriteNumber(place, record.alignment1);
    WriteReversedText(place, record.currentText);
    WriteNumber(place, record.numberOfValues);
    WriteReversedText(place, record.name);
    WriteNumber(place, record.kind);
    WriteNumber(place, record.level);
    WriteNumber(place, record.owner);
    WriteNumber(place, record.id);
}

void ReadRecord(util::ByteReader& reader, CameraAttribute& record)
{
    record.alignment2 = reader.Read<uint32_t>();
    ReadReversedText(reader, record.units);
    record.precision = reader.Read<uint32_t>();
    record.increment = reader.Read<double>();
    record.maximum = reader.Read<double>();
    record.minimum = reader.Read<double>();
    record.currentNumber = reader.Read<double>();
    record.alignment1 = reader.Read<uint32_t>();
    ReadReversedText(reader, record.currentText);
    record.numberOfValues = reader.Read<uint32_t>();
    ReadReversedText(reader, record.name);
    record.kind = reader.Read<uint32_t>();
    record.level = reader.Read<uint32_t>();
    record.owner = reader.Read<uint32_t>();
    record.id = reader.Read<uint32_t>();
}

} // namespace

template <typename Record>
ConfigStatus RecordList<Record>::Save(ByteStream_struct& stream) const
{
    ConfigStatus status = ByteStreamWrite<uint32_t>(stream, static_cast<uint32_t>(this->size()));
    for (auto it = this->begin(); status == kCfgOk && it != this->end(); ++it) {
        uint8_t* place = nullptr;
        status = ByteStreamAppend(stream, WireSize(&*it), place);
        if (status == kCfgOk)
            WriteRecord(place, *it);
    }
    if (status == kCfgOk)
        status = ByteStreamWrite<uint32_t>(stream, extraValue);
    return status;
}

template <typename Record>
ConfigStatus RecordList<Record>::Load(ByteStream_struct& stream)
{
    this->clear();
    this->shrink_to_fit();
    uint32_t count = 0;
    ConfigStatus status = ByteStreamRead(count, stream);
    for (uint32_t i = 0; status == kCfgOk && i < count; ++i) {
        auto reader = ByteStreamReader(stream);
        Record record;
        ReadRecord(reader, record);
        if (!reader.Ok()) {
            status = kCfgErrLoadStream;
            break;
        }
        ByteStreamConsume(stream, reader);
        this->push_back(record);
    }
    if (status == kCfgOk)
        status = ByteStreamRead(extraValue, stream);
    return status;
}

template <typename Record>
ConfigStatus RecordList<Record>::Save(Record* records, uint32_t* count, uint32_t* extra) const
{
    if (count == nullptr)
        return kCfgErrBadPointer;
    if (records == nullptr) {
        *count = static_cast<uint32_t>(this->size());
    } else {
        const size_t copied = std::min<size_t>(*count, this->size());
        std::copy_n(this->begin(), copied, records);
        *count = static_cast<uint32_t>(copied);
    }
    if (extra != nullptr)
        *extra = extraValue;
    return kCfgOk;
}

template class RecordList<CameraFileData>;
template class RecordList<InterfaceFileData>;
template class RecordList<CameraAttribute>;

ConfigStatus StringList::Save(ByteStream_struct& stream) const
{
    return SaveEach(*this, stream);
}

ConfigStatus StringList::Load(ByteStream_struct& stream)
{
    return LoadEach(*this, stream);
}

ConfigStatus EmptyList::Save(ByteStream_struct& stream) const
{
    return ByteStreamWrite<uint32_t>(stream, 0);
}

ConfigStatus EmptyList::Load(ByteStream_struct& stream)
{
    auto reader = ByteStreamReader(stream);
    if (reader.Read<uint32_t>() != 0)
        reader.Fail();
    if (!reader.Ok())
        return kCfgErrLoadStream;
    ByteStreamConsume(stream, reader);
    return kCfgOk;
}
