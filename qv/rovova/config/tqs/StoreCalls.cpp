#include "qv/rovova/config/tqs/StoreCalls.h"

#include "qv/rovova/config/tqs/QexLoader.h"

namespace qv::tagger::config::tqs {

namespace {

int32_t Checked(int32_t result, const char* operation, const void* interface, const bxl::Guid& id)
{
    return CheckStoreResult(result, operation, interface, id);
}

} // namespace

int32_t SetString(const ItqsObjectPtr& object, uint32_t property, const char16_t* text)
{
    return Checked(object->SetString(property, text), "ItqsObject::SetString", object.get(), IID_ItqsObject);
}

uint32_t GetU32(const ItqsObjectPtr& object, uint32_t property)
{
    uint32_t value = 0;
    Checked(object->GetU32(property, &value), "ItqsObject::GetU32", object.get(), IID_ItqsObject);
    return value;
}

int32_t SetU32(const ItqsObjectPtr& object, uint32_t property, uint32_t value)
{
    return Checked(object->SetU32(property, value), "ItqsObject::SetU32", object.get(), IID_ItqsObject);
}

int32_t GetI32(const ItqsObjectPtr& object, uint32_t property)
{
    int32_t value = 0;
    Checked(object->GetI32(property, &value), "ItqsObject::GetI32", object.get(), IID_ItqsObject);
    return value;
}

int32_t SetI32(const ItqsObjectPtr& object, uint32_t property, int32_t value)
{
    return Checked(object->SetI32(property, value), "ItqsObject::SetI32", object.get(), IID_ItqsObject);
}

bxl::Guid GetID(const ItqsObjectPtr& object)
{
    bxl::Guid id;
    Checked(object->GetID(&id), "ItqsObject::GetID", object.get(), IID_ItqsObject);
    return id;
}

ItqsObjectPtr GetObject(const ItqsStoragePtr& storage, bxl::Guid id)
{
    ItqsObject* found = nullptr;
    const int32_t result = storage->GetObject(id, &found);
    ItqsObjectPtr holder = Adopt(found);
    Checked(result, "ItqsStorage::GetObject", storage.get(), IID_ItqsStorage);
    return holder;
}

ItqsBlobPtr GetBlob(const ItqsObjectPtr& object, uint32_t property)
{
    ItqsBlob* blob = nullptr;
    const int32_t result = object->GetBlob(property, &blob);
    ItqsBlobPtr holder = Adopt(blob);
    Checked(result, "ItqsObject::GetBlob", object.get(), IID_ItqsObject);
    return holder;
}

int32_t CallGetStringArray(const ItqsObjectPtr& object, uint32_t property, uint32_t capacity, char16_t** texts,
                           uint32_t* count)
{
    return Checked(object->GetStringArray(property, capacity, texts, count), "ItqsObject::GetStringArray", object.get(),
                   IID_ItqsObject);
}

int32_t CallGetReferenceArray(const ItqsObjectPtr& object, uint32_t property, uint32_t capacity, ItqsObject** objects,
                              uint32_t* count)
{
    return Checked(object->GetReferenceArray(property, capacity, objects, count), "ItqsObject::GetReferenceArray",
                   object.get(), IID_ItqsObject);
}

int32_t CallFastGetReferenceArray(const ItqsFastObjectPtr& object, uint32_t property, uint32_t capacity,
                                  bxl::Guid classId, ItqsObject** objects, uint32_t* count)
{
    return Checked(object->GetReferenceArray(property, capacity, classId, objects, count),
                   "ItqsFastObject::GetReferenceArray", object.get(), IID_ItqsFastObject);
}

int32_t CallSetReferenceArray(const ItqsObjectPtr& object, uint32_t property, uint32_t count,
                              ItqsObject* const* objects)
{
    return Checked(object->SetReferenceArray(property, count, objects), "ItqsObject::SetReferenceArray", object.get(),
                   IID_ItqsObject);
}

int32_t CanClientTransact(const ItqsSynchronizedConfigurationPtr& configuration)
{
    int32_t allowed = 0;
    Checked(configuration->CanClientTransact(&allowed), "ItqsSynchronizedConfiguration::CanClientTransact",
            configuration.get(), IID_ItqsSynchronizedConfiguration);
    return allowed;
}

int32_t ClientTransactionComplete(const ItqsSynchronizedConfigurationPtr& configuration)
{
    return Checked(configuration->ClientTransactionComplete(),
                   "ItqsSynchronizedConfiguration::ClientTransactionComplete", configuration.get(),
                   IID_ItqsSynchronizedConfiguration);
}

void TQSFree(void* buffer)
{
    QexFree(buffer);
}

} // namespace qv::tagger::config::tqs
