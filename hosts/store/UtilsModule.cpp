// The store's utility module: identifier and number texts, and the free function for every buffer of the store.
#include "hosts/store/StoreText.h"
#include "platform/util/Export.h"
#include "qv/bxl/Guid.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {

QV_EXPORT char16_t* tqsU32ToString(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return store::HandOut(std::u16string(digits.begin(), digits.end()));
}

/// All-zero fields for a text that is not an identifier.
QV_EXPORT qv::bxl::Guid tqsGuidFromString(const char16_t* text)
{
    const qv::bxl::Guid zero{0, 0, 0, {}};
    if (!text)
        return zero;
    try {
        return qv::bxl::Guid(text);
    } catch (const std::exception&) {
        return zero;
    }
}

QV_EXPORT char16_t* tqsGuidToString(qv::bxl::Guid id)
{
    try {
        qv::bxl::WideString text;
        id.toString(text);
        return store::HandOut(std::u16string(text.c_str()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

QV_EXPORT void tqsFree(void* buffer)
{
    std::free(buffer);
}
}
