/*
 * Runs single store calls inside `ConvertStoreFailure`, passing on the caller's file and line so
 * that a failure points at the model accessor and not at this code. Strings and 32-bit numbers go
 * through the shared property helpers, while doubles and references call the store object here and
 * check the status themselves.
 */
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"

#include "qv/rovova/config/tqs/StoreCalls.h"

namespace qv::tagger::config::tqs::direct {

void SetString(const Object& object, uint32_t property, const bxl::WideString& text, Site site)
{
    // The `tqs::` prefix is needed to name the outer helper, since this namespace has a
    // `SetString` of its own that hides it.
    ConvertStoreFailure(site.file, site.line, [&] { tqs::SetString(object.getInterface(), property, text.c_str()); });
}

uint32_t GetU32(const Object& object, uint32_t property, Site site)
{
    return ConvertStoreFailure(site.file, site.line, [&] { return tqs::GetU32(object.getInterface(), property); });
}

void SetU32(const Object& object, uint32_t property, uint32_t value, Site site)
{
    ConvertStoreFailure(site.file, site.line, [&] { tqs::SetU32(object.getInterface(), property, value); });
}

double GetF64(const Object& object, uint32_t property, Site site)
{
    return ConvertStoreFailure(site.file, site.line, [&] {
        // The starting 0 is never an answer for a failed read: the check raises before the return
        // is reached.
        double value = 0;
        const ItqsObjectPtr& store = object.getInterface();
        CheckStoreResult(store->GetF64(property, &value), "ItqsObject::GetF64", store.get(), IID_ItqsObject);
        return value;
    });
}

void SetF64(const Object& object, uint32_t property, double value, Site site)
{
    ConvertStoreFailure(site.file, site.line, [&] {
        const ItqsObjectPtr& store = object.getInterface();
        CheckStoreResult(store->SetF64(property, value), "ItqsObject::SetF64", store.get(), IID_ItqsObject);
    });
}

void SetReference(const Object& object, uint32_t property, const Object* target, Site site)
{
    ConvertStoreFailure(site.file, site.line, [&] {
        const ItqsObjectPtr& store = object.getInterface();
        // The target is a pointer so that "no object" can be passed; `Node::clearParent` uses this
        // to empty the parent reference.
        ItqsObject* referenced = target ? target->getInterface().get() : nullptr;
        CheckStoreResult(store->SetReference(property, referenced), "ItqsObject::SetReference", store.get(),
                         IID_ItqsObject);
    });
}

} // namespace qv::tagger::config::tqs::direct
