// Typed access to the properties of store objects: one store operation per value kind, its value converted, and a
// store failure raised as `TQSException` with the store's code. Also the attribute that a changed property reports.
#pragma once

#include "qv/bxl/VarData.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/security/ACL.h"

#include <vector>

namespace qv::tagger::config::tqs {

bxl::WideString GetString(const ItqsObjectPtr& object, uint32_t property);
/// Appends the texts in the store's order.
void GetStringArray(const ItqsObjectPtr& object, uint32_t property, std::vector<bxl::WideString>& texts);
void SetStringArray(const ItqsObjectPtr& object, uint32_t property, const std::vector<bxl::WideString>& texts);
/// True only for a stored 1.
bool GetBoolean(const ItqsObjectPtr& object, uint32_t property);
void SetBoolean(const ItqsObjectPtr& object, uint32_t property, bool value);
/// An empty blob reads as the empty value.
VarData GetVarData(const ItqsObjectPtr& object, uint32_t property);
void SetVarData(const ItqsObjectPtr& object, uint32_t property, const VarData& value);
/// An empty blob reads as the list that lets every host and user do everything: objects never given a list rely on it.
security::ACL GetACL(const ItqsObjectPtr& object, uint32_t property);
void SetACL(const ItqsObjectPtr& object, uint32_t property, const security::ACL& acl);
/// A copy of `prototype` holding the stored record, or its default credentials when none is stored.
bxl::SmartPtr<security::ICredentials> GetCredentials(const ItqsObjectPtr& object, uint32_t property,
                                                     const bxl::SmartPtr<security::ICredentials>& prototype);
void SetCredentials(const ItqsObjectPtr& object, uint32_t property,
                    const bxl::SmartPtr<security::ICredentials>& credentials);
/// An empty source leaves the destination as it is.
void CopyBlobData(const ItqsObjectPtr& source, const ItqsObjectPtr& destination, uint32_t property);

/// The attribute number that a change of `property` on an object of `objectType` reports; 0 for none.
uint32_t attributeForProperty(uint32_t objectType, uint32_t property);

} // namespace qv::tagger::config::tqs
