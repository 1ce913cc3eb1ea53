// Reads one reference of a store object as a model element: T is built from a holder and takes its own reference.
#pragma once

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/TQSException.h"

namespace qv::tagger::config::tqs {

template <typename T>
T GetReference(const ItqsObjectPtr& object, uint32_t property)
{
    constexpr const char* kSource = "qv/rovova/config/tqs/_GetReference";
    ItqsObjectPtr referenced;
    try {
        ItqsObject* answer = nullptr;
        const int32_t result = object->GetReference(property, &answer);
        referenced = Adopt(answer);
        CheckStoreResult(result, "ItqsObject::GetReference", object.get(), IID_ItqsObject);
    } catch (const CtqsException& e) {
        throw TQSException(e).at(kSource, __LINE__);
    }
    if (!referenced)
        throw bxl::exception::NotFound(kSource, __LINE__);
    return T(referenced);
}

} // namespace qv::tagger::config::tqs
