// Exceptions of lookups and waits: a thing that is not there, an operation the object cannot do, a time-out.
#pragma once

#include "qv/bxl/Exception.h"

namespace qv::bxl::exception {

/// A plain class and its detailed form, whose text is the plain text, ": " and the detail.
#define QV_BXL_DETAILED_EXCEPTION(Name)                                                                                \
    class QV_EXPORT Name : public Exception                                                                            \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name(const char* file = nullptr, uint32_t line = 0) noexcept : Exception(file, line) {}               \
        ~Name() override;                                                                                              \
        const char* what() const noexcept override;                                                                    \
        int32_t getErrorCode() const noexcept override;                                                                \
    };                                                                                                                 \
                                                                                                                       \
    class QV_EXPORT Name##2 : public Name                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        Name##2(const char* file, uint32_t line, const NarrowString& detail);                                          \
        ~Name##2() override;                                                                                           \
        const char* what() const noexcept override;                                                                    \
                                                                                                                       \
        NarrowString message;                                                                                          \
    }

QV_BXL_DETAILED_EXCEPTION(InvalidOperation);
QV_BXL_DETAILED_EXCEPTION(NotFound);

#undef QV_BXL_DETAILED_EXCEPTION

class QV_EXPORT Timeout : public Exception
{
public:
    explicit Timeout(const char* file = nullptr, uint32_t line = 0) noexcept : Exception(file, line) {}
    ~Timeout() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
};

} // namespace qv::bxl::exception
