// The store's calls answer with result codes: no exception of the store's own reaches a client.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <exception>
#include <new>

namespace store {

template <typename Work>
int32_t Guarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return qv::tagger::config::tqs::result::kOutOfMemory;
    } catch (const std::exception&) {
        return qv::tagger::config::tqs::result::kFail;
    }
}

} // namespace store
