// Makes model elements, in order, the references of a store object's property, in one store call.
#pragma once

#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <memory>
#include <vector>

namespace qv::tagger::config::tqs {

/// T hands out its holder through `getInterface()`; the store takes its own references.
template <typename T>
void SetReferenceArray(const ItqsObjectPtr& object, uint32_t property, const std::vector<T>& elements)
{
    // One slot per element, and an array of its own also for no elements: the store is never handed a null array.
    const auto objects = std::make_unique<ItqsObject*[]>(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        objects[i] = elements[i].getInterface().get();
    try {
        CallSetReferenceArray(object, property, uint32_t(elements.size()), objects.get());
    } catch (const CtqsException& e) {
        throw TQSException(e).at("qv/rovova/config/tqs/_SetReferenceArray", __LINE__);
    }
}

} // namespace qv::tagger::config::tqs
