#include "qv/rovova/config/tqs/TQSException.h"

#include "platform/util/Text.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"

namespace qv::tagger::config::tqs {

bxl::NarrowString describeCtqsException(uint32_t code)
{
    return bxl::NarrowString(util::Printf("A CtqsException was encountered (0x%0x)", unsigned(code)).c_str());
}

const char* describeStoreResult(int32_t code)
{
    switch (code) {
    case result::kWriteFault: return "the store could not write the changes";
    case result::kDamaged: return "the stored configuration is damaged";
    case result::kOutOfMemory: return "the store ran out of memory";
    case result::kNotFound: return "no such object in the configuration";
    case result::kTypeMismatch: return "the value is not of the property's kind";
    default: return nullptr;
    }
}

bxl::NarrowString appendResultCode(const bxl::NarrowString& text, uint32_t code)
{
    return text + bxl::NarrowString(util::Printf(": 0x%0x", unsigned(code)).c_str());
}

TQSException::TQSException(const CtqsException& e)
    : ConfigurationException(nullptr, 0, describeCtqsException(e.code), e.code)
{}

TQSException::TQSException(const bxl::NarrowString& text, uint32_t code)
    : ConfigurationException(nullptr, 0, appendResultCode(text, code), code)
{}

TQSException::~TQSException() = default;

int32_t TQSException::getErrorCode() const noexcept
{
    return int32_t(whatcode());
}

TQSException TQSException::at(const char* file, uint32_t line) const
{
    TQSException copy(*this);
    copy.file = file;
    copy.line = line;
    return copy;
}

TQSRovovaObjNotFound::~TQSRovovaObjNotFound() = default;

const char* TQSRovovaObjNotFound::what() const noexcept
{
    return "Not Found: tqs::Rovova not in tqs database";
}

int32_t TQSRovovaObjNotFound::getErrorCode() const noexcept
{
    return kErrorCode;
}

ObjectTypeError::~ObjectTypeError() = default;

const char* ObjectTypeError::what() const noexcept
{
    return "type error";
}

} // namespace qv::tagger::config::tqs
