// One store call each: the result is checked and a failure raises `CtqsException` named after the operation.
// The holders passed must not be empty.
#pragma once

#include "qv/rovova/config/tqs/CtqsException.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"

namespace qv::tagger::config::tqs {

int32_t SetString(const ItqsObjectPtr& object, uint32_t property, const char16_t* text);
uint32_t GetU32(const ItqsObjectPtr& object, uint32_t property);
int32_t SetU32(const ItqsObjectPtr& object, uint32_t property, uint32_t value);
int32_t GetI32(const ItqsObjectPtr& object, uint32_t property);
int32_t SetI32(const ItqsObjectPtr& object, uint32_t property, int32_t value);
bxl::Guid GetID(const ItqsObjectPtr& object);
ItqsObjectPtr GetObject(const ItqsStoragePtr& storage, bxl::Guid id);
ItqsBlobPtr GetBlob(const ItqsObjectPtr& object, uint32_t property);

int32_t CallGetStringArray(const ItqsObjectPtr& object, uint32_t property, uint32_t capacity, char16_t** texts,
                           uint32_t* count);
int32_t CallGetReferenceArray(const ItqsObjectPtr& object, uint32_t property, uint32_t capacity, ItqsObject** objects,
                              uint32_t* count);
int32_t CallFastGetReferenceArray(const ItqsFastObjectPtr& object, uint32_t property, uint32_t capacity,
                                  bxl::Guid classId, ItqsObject** objects, uint32_t* count);
int32_t CallSetReferenceArray(const ItqsObjectPtr& object, uint32_t property, uint32_t count,
                              ItqsObject* const* objects);

/// Non-zero when this client may transact now.
int32_t CanClientTransact(const ItqsSynchronizedConfigurationPtr& configuration);
int32_t ClientTransactionComplete(const ItqsSynchronizedConfigurationPtr& configuration);

/// Gives back a text or array that the store handed out.
void TQSFree(void* buffer);

} // namespace qv::tagger::config::tqs
