// Makes model elements, in order, the references of a store object's property, in one store call.
#pragma once

#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <vector>

namespace qv::tagger::config::tqs {

/// T hands out its holder through `getInterface()`; the store takes its own references.
template <typename T>
void SetReferenceArray(const ItqsObjectPtr& object, uint32_t property, const std::vector<T>& elements)
{
    std::vector<ItqsObject*> objects;
    objects.reserve(elements.size());
    for (const T& element : elements)
        objects.push_back(element.getInterface().get());
    try {
        CallSetReferenceArray(object, property, uint32_t(objects.size()), objects.data());
    } catch (const CtqsException& e) {
        throw TQSException(e).at("qv/rovova/config/tqs/_SetReferenceArray", __LINE__);
    }
}

} // namespace qv::tagger::config::tqs
