#include "qv/rovova/config/tqs/PropertyAccess.h"

#include "qv/rovova/config/tqs/ObjectType.h"

#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <algorithm>
#include <array>
#include <span>

namespace qv::tagger::config::tqs {

namespace {

constexpr int32_t kTrue = 1;
constexpr int32_t kFalse = 0;
/// A value's serialised size counts what follows its type word.
constexpr uint32_t kVarDataTypeWordSize = 4;

/// A blob the store handed out; success without one breaks the store's contract and is a failure.
ItqsBlobPtr Blob(const ItqsObjectPtr& object, uint32_t property)
{
    ItqsBlobPtr blob = GetBlob(object, property);
    if (!blob)
        throw CtqsException("ItqsObject::GetBlob", object.get(), IID_ItqsObject, result::kPointer);
    return blob;
}

/// The blob's bytes; a failed read is a store failure, and no more bytes are used than the buffer holds.
std::vector<uint8_t> ReadBytes(const ItqsBlobPtr& blob)
{
    uint32_t size = 0;
    CheckStoreResult(blob->GetBytes(0, nullptr, &size), "ItqsBlob::GetBytes", blob.get(), IID_ItqsBlob);
    if (size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    uint32_t count = 0;
    CheckStoreResult(blob->GetBytes(size, bytes.data(), &count), "ItqsBlob::GetBytes", blob.get(), IID_ItqsBlob);
    bytes.resize(std::min(count, size));
    return bytes;
}

void WriteBytes(const ItqsBlobPtr& blob, std::span<const uint8_t> bytes)
{
    CheckStoreResult(blob->SetBytes(uint32_t(bytes.size()), bytes.data()), "ItqsBlob::SetBytes", blob.get(),
                     IID_ItqsBlob);
}

/// Frees the store's texts that the caller has not taken over.
struct StoreTexts
{
    explicit StoreTexts(uint32_t count) : texts(count, nullptr) {}
    ~StoreTexts()
    {
        for (char16_t* text : texts)
            TQSFree(text);
    }
    std::vector<char16_t*> texts;
};

} // namespace

bxl::WideString GetString(const ItqsObjectPtr& object, uint32_t property)
{
    return ConvertStoreFailure("qv/rovova/config/tqs/GetString", 38, [&] {
        char16_t* text = nullptr;
        CheckStoreResult(object->GetString(property, &text), "ItqsObject::GetString", object.get(), IID_ItqsObject);
        bxl::WideString copy(text);
        TQSFree(text);
        return copy;
    });
}

void GetStringArray(const ItqsObjectPtr& object, uint32_t property, std::vector<bxl::WideString>& texts)
{
    ConvertStoreFailure("qv/rovova/config/tqs/GetStringArray", 49, [&] {
        uint32_t count = 0;
        CallGetStringArray(object, property, 0, nullptr, &count);
        StoreTexts buffer(count);
        uint32_t filled = 0;
        CallGetStringArray(object, property, count, buffer.texts.data(), &filled);
        filled = std::min(filled, count);
        texts.reserve(texts.size() + filled);
        for (uint32_t i = 0; i < filled; ++i)
            texts.emplace_back(buffer.texts[i]);
    });
}

void SetStringArray(const ItqsObjectPtr& object, uint32_t property, const std::vector<bxl::WideString>& texts)
{
    ConvertStoreFailure("qv/rovova/config/tqs/SetStringArray", 51, [&] {
        std::vector<const char16_t*> pointers;
        pointers.reserve(texts.size());
        for (const bxl::WideString& text : texts)
            pointers.push_back(text.c_str());
        CheckStoreResult(
            object->SetStringArray(property, uint32_t(pointers.size()), pointers.empty() ? nullptr : pointers.data()),
            "ItqsObject::SetStringArray", object.get(), IID_ItqsObject);
    });
}

bool GetBoolean(const ItqsObjectPtr& object, uint32_t property)
{
    return ConvertStoreFailure("qv/rovova/config/tqs/GetBoolean", 34,
                               [&] { return GetI32(object, property) == kTrue; });
}

void SetBoolean(const ItqsObjectPtr& object, uint32_t property, bool value)
{
    ConvertStoreFailure("qv/rovova/config/tqs/SetBoolean", 35,
                        [&] { SetI32(object, property, value ? kTrue : kFalse); });
}

VarData GetVarData(const ItqsObjectPtr& object, uint32_t property)
{
    return ConvertStoreFailure("qv/rovova/config/tqs/GetVarData", 54, [&] {
        const std::vector<uint8_t> bytes = ReadBytes(Blob(object, property));
        VarData value;
        if (!bytes.empty()) {
            const char* cursor = reinterpret_cast<const char*>(bytes.data());
            value.deserialize(cursor, cursor + bytes.size(), false);
        }
        return value;
    });
}

void SetVarData(const ItqsObjectPtr& object, uint32_t property, const VarData& value)
{
    ConvertStoreFailure("qv/rovova/config/tqs/SetVarData", 38, [&] {
        const ItqsBlobPtr blob = Blob(object, property);
        std::vector<uint8_t> bytes(kVarDataTypeWordSize + value.serializedSize(false));
        char* const start = reinterpret_cast<char*>(bytes.data());
        char* cursor = start;
        value.serialize(cursor, start + bytes.size(), false);
        bytes.resize(size_t(cursor - start));
        WriteBytes(blob, bytes);
    });
}

security::ACL GetACL(const ItqsObjectPtr& object, uint32_t property)
{
    return ConvertStoreFailure("qv/rovova/config/tqs/GetACL", 39, [&] {
        const std::vector<uint8_t> bytes = ReadBytes(Blob(object, property));
        if (bytes.empty())
            return security::ACL(false, true);
        const unsigned char* cursor = bytes.data();
        return security::ACL(cursor, cursor + bytes.size());
    });
}

void SetACL(const ItqsObjectPtr& object, uint32_t property, const security::ACL& acl)
{
    ConvertStoreFailure("qv/rovova/config/tqs/SetACL", 34, [&] {
        const ItqsBlobPtr blob = Blob(object, property);
        std::vector<uint8_t> bytes(acl.serializationSize());
        unsigned char* cursor = bytes.data();
        acl.serialize(cursor, cursor + bytes.size());
        WriteBytes(blob, bytes);
    });
}

bxl::SmartPtr<security::ICredentials> GetCredentials(const ItqsObjectPtr& object, uint32_t property,
                                                     const bxl::SmartPtr<security::ICredentials>& prototype)
{
    return ConvertStoreFailure("qv/rovova/config/tqs/GetCredentials", 42, [&] {
        const std::vector<uint8_t> bytes = ReadBytes(Blob(object, property));
        if (bytes.empty())
            return prototype->defaultCredentials(0)->copy();
        bxl::SmartPtr<security::ICredentials> credentials = prototype->copy();
        const unsigned char* cursor = bytes.data();
        credentials->deserialize(cursor, cursor + bytes.size());
        return credentials;
    });
}

void SetCredentials(const ItqsObjectPtr& object, uint32_t property,
                    const bxl::SmartPtr<security::ICredentials>& credentials)
{
    ConvertStoreFailure("qv/rovova/config/tqs/SetCredentials", 34, [&] {
        const ItqsBlobPtr blob = Blob(object, property);
        std::vector<uint8_t> bytes(credentials->serializedSize());
        char* cursor = reinterpret_cast<char*>(bytes.data());
        credentials->serialize(cursor, cursor + bytes.size());
        WriteBytes(blob, bytes);
    });
}

void CopyBlobData(const ItqsObjectPtr& source, const ItqsObjectPtr& destination, uint32_t property)
{
    ConvertStoreFailure("qv/rovova/config/tqs/CopyBlobData", 37, [&] {
        const std::vector<uint8_t> bytes = ReadBytes(Blob(source, property));
        if (!bytes.empty())
            WriteBytes(Blob(destination, property), bytes);
    });
}

namespace {

struct AttributeRow
{
    uint32_t property;
    uint32_t attribute;
};

struct TypeRows
{
    uint32_t objectType;
    std::span<const AttributeRow> rows;
    /// Node's rows answer what these rows do not list.
    bool fallsBackToNode;
};

constexpr AttributeRow kNodeRows[] = {
    {0x20C00007, 1}, {0xEEC00008, 2}, {0xB8C00006, 3}, {0xE2C0000A, 4}, {0xB8C00009, 5}};
constexpr AttributeRow kProcessRows[] = {{0xB8C0000B, 6},  {0xB8C00012, 7},  {0xB8C0000C, 8},  {0x68C00017, 9},
                                         {0xB8C00013, 10}, {0xB8C00014, 11}, {0xB8C00015, 12}, {0xB8C00011, 13},
                                         {0x58C0000D, 14}, {0xB8C0000E, 15}, {0x5AC0000F, 16}, {0x5AC00010, 17},
                                         {0x5AC00016, 18}};
constexpr AttributeRow kConnectionRows[] = {{0xB8C00006, 19}, {0xB8C00007, 20}, {0x20C00008, 21}};
constexpr AttributeRow kRovovaRows[] = {{0xEEC00006, 22}, {0xEEC00007, 23}, {0xEEC00008, 24}, {0xE2C00009, 25}};
constexpr AttributeRow kClassRows[] = {
    {0xB8C00006, 26}, {0xE2C08007, 27}, {0xB8C00008, 28}, {0x58C00009, 29}, {0xB8C0000A, 30}};
constexpr AttributeRow kMonadRows[] = {{0xB8C0000B, 31}, {0xEEC0000C, 32}, {0xE2C0000D, 33}, {0xE2C0000E, 34}};
constexpr AttributeRow kSerialPortRows[] = {{0x58C00006, 36}, {0xB8C00007, 37}, {0xB8C00008, 38}, {0xB8C00009, 39},
                                            {0x58C0000A, 40}, {0x58C0000B, 41}, {0x58C0000C, 42}, {0x58C0000D, 43},
                                            {0x5AC0000E, 44}, {0x58C0000F, 45}, {0xB8C00010, 46}, {0xB8C00011, 47},
                                            {0x58C00012, 48}, {0x5AC00013, 49}, {0x58C00014, 50}, {0x58C00015, 51},
                                            {0xB8C00016, 52}, {0x5AC00017, 53}, {0x58C00018, 54}, {0x58C00019, 55}};
constexpr AttributeRow kClassConfigurationRows[] = {{0xB8C00006, 56}, {0xE2C00007, 57}};
constexpr AttributeRow kProjectRows[] = {{0xEEC00006, 58}, {0xB8C00007, 59}, {0xB8C00011, 60}, {0xB8C00008, 61},
                                         {0xB8C00010, 62}, {0xEEC00009, 63}, {0x5AC0000A, 64}, {0xEEC0000B, 65},
                                         {0x5AC0000C, 66}, {0xB8C0000D, 67}, {0xE2C0000E, 68}, {0xE2C0000F, 69},
                                         {0xE2C00012, 70}};

constexpr TypeRows kTypes[] = {
    {k_Node, kNodeRows, false},
    {k_Process, kProcessRows, true},
    {k_Connection, kConnectionRows, false},
    {k_Rovova, kRovovaRows, false},
    {k_Class, kClassRows, false},
    {k_Monad, kMonadRows, true},
    {k_SerialPort, kSerialPortRows, false},
    {k_ClassConfiguration, kClassConfigurationRows, false},
    {k_Project, kProjectRows, false},
    {k_Folder, kNodeRows, false},
};

uint32_t Lookup(std::span<const AttributeRow> rows, uint32_t property)
{
    for (const AttributeRow& row : rows) {
        if (row.property == property)
            return row.attribute;
    }
    return 0;
}

} // namespace

uint32_t attributeForProperty(uint32_t objectType, uint32_t property)
{
    for (const TypeRows& type : kTypes) {
        if (type.objectType != objectType)
            continue;
        const uint32_t attribute = Lookup(type.rows, property);
        return attribute || !type.fallsBackToNode ? attribute : Lookup(kNodeRows, property);
    }
    return 0;
}

} // namespace qv::tagger::config::tqs
