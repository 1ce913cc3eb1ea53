// The copy of the sub-objects that a model object owns: each duplicated into the configuration, in stored order.
#pragma once

#include "qv/rovova/plugin/tqs/model/Object.h"

#include <vector>

namespace qv::tagger::config::tqs {

/// New store objects for `items`, viewed as T, each handed to `link` (which points it at its new owner) as it is made.
template <typename T, typename Link>
std::vector<T> CopyEach(const std::vector<T>& items, Configuration& configuration, Link&& link)
{
    std::vector<T> copies;
    copies.reserve(items.size());
    for (const T& item : items) {
        T duplicate(Object::copy(item, configuration));
        link(duplicate);
        copies.push_back(duplicate);
    }
    return copies;
}

template <typename T>
std::vector<T> CopyEach(const std::vector<T>& items, Configuration& configuration)
{
    return CopyEach(items, configuration, [](T&) {});
}

} // namespace qv::tagger::config::tqs
