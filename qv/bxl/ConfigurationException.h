// The tag-engine plug-in's configuration failure: a message and the code of the store or model that failed.
#pragma once

#include "qv/bxl/Exception.h"

namespace qv::tagger::config {

class QV_EXPORT ConfigurationException : public bxl::exception::Exception
{
public:
    /// The code that every configuration failure answers through `getErrorCode`; `whatcode` gives the cause's.
    static constexpr int32_t kErrorCode = 42;

    ConfigurationException(const char* file, uint32_t line, const bxl::NarrowString& message, uint32_t code);
    ~ConfigurationException() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
    virtual uint32_t whatcode() const noexcept;

    bxl::NarrowString message;
    uint32_t code;
};

} // namespace qv::tagger::config
