// Reads a reference array of a store object as model elements, appended to the caller's vector. Objects that offer
// the fast interface filter by the element's class id; the others are read plainly.
#pragma once

#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace qv::tagger::config::tqs {

namespace detail {

/// The references that a read handed over and the caller has not yet taken.
struct HandedReferences
{
    explicit HandedReferences(uint32_t count) : objects(std::make_unique<ItqsObject*[]>(count)), count(count) {}
    ~HandedReferences()
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (objects[i])
                objects[i]->Release();
        }
    }
    std::unique_ptr<ItqsObject*[]> objects;
    uint32_t count;
};

} // namespace detail

template <typename T>
void GetReferenceArray(const ItqsObjectPtr& object, const bxl::Guid& classId, uint32_t property, std::vector<T>& result)
{
    try {
        void* answer = nullptr;
        const bool fast = object->QueryInterface(IID_ItqsFastObject, &answer) >= 0 && answer;
        const ItqsFastObjectPtr fastObject = Adopt(static_cast<ItqsFastObject*>(answer));
        const auto read = [&](uint32_t capacity, ItqsObject** buffer, uint32_t* count) {
            if (fast)
                CallFastGetReferenceArray(fastObject, property, capacity, classId, buffer, count);
            else
                CallGetReferenceArray(object, property, capacity, buffer, count);
        };

        uint32_t count = 0;
        read(0, nullptr, &count);
        if (count == 0)
            return;
        detail::HandedReferences handed(count);
        std::fill_n(handed.objects.get(), count, nullptr);
        uint32_t filled = 0;
        read(count, handed.objects.get(), &filled);
        // The buffer holds no more than it was given room for.
        filled = std::min(filled, count);
        result.reserve(filled);
        for (uint32_t i = 0; i < filled; ++i) {
            const ItqsObjectPtr element = Adopt(std::exchange(handed.objects[i], nullptr));
            result.push_back(T(element));
        }
    } catch (const CtqsException& e) {
        throw TQSException(e).at("qv/rovova/config/tqs/GetReferenceArray", __LINE__);
    }
}

/// The references as a vector of their own.
template <typename T>
std::vector<T> ReadReferenceArray(const ItqsObjectPtr& object, const bxl::Guid& classId, uint32_t property)
{
    std::vector<T> elements;
    GetReferenceArray(object, classId, property, elements);
    return elements;
}

} // namespace qv::tagger::config::tqs
