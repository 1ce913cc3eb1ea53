// The plug-in's store failure, and the model's failures that belong with it.
#pragma once

#include "qv/bxl/ConfigurationException.h"
#include "qv/rovova/config/tqs/CtqsException.h"

namespace qv::tagger::config::tqs {

/// "A CtqsException was encountered (0x%0x)" with the code.
bxl::NarrowString describeCtqsException(uint32_t code);
/// What a store result names, for the store's results that say more than that a call failed: "the store could not
/// write the changes" for result::kWriteFault; null for any other.
const char* describeStoreResult(int32_t code);
/// `text` followed by ": 0x%0x" with the code.
bxl::NarrowString appendResultCode(const bxl::NarrowString& text, uint32_t code);

/// Its `getErrorCode` is the store's result code. The throwing site sets the source name and line.
class QV_EXPORT TQSException : public ConfigurationException
{
public:
    explicit TQSException(const CtqsException& e);
    TQSException(const bxl::NarrowString& text, uint32_t code);
    ~TQSException() override;
    int32_t getErrorCode() const noexcept override;

    /// The copy to throw, with the throwing site recorded.
    TQSException at(const char* file, uint32_t line) const;
};

/// Runs `body`; a store failure that it raises leaves as `TQSException` with the given site recorded.
template <typename Body>
auto ConvertStoreFailure(const char* file, uint32_t line, Body&& body)
{
    try {
        return body();
    } catch (const CtqsException& e) {
        throw TQSException(e).at(file, line);
    }
}

/// The tagger root object is not in the store.
class QV_EXPORT TQSRovovaObjNotFound : public bxl::exception::Exception
{
public:
    static constexpr int32_t kErrorCode = int32_t(0x8ABC8001);

    using Exception::Exception;
    ~TQSRovovaObjNotFound() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
};

/// An object's type is not one that the operation handles. The store object names it `Object::TypeError`; its code
/// is the base's.
class QV_EXPORT ObjectTypeError : public bxl::exception::Exception
{
public:
    using Exception::Exception;
    ~ObjectTypeError() override;
    const char* what() const noexcept override;
};

} // namespace qv::tagger::config::tqs
