// Exceptions of lookups and waits: a thing that is not there, an operation the object cannot do, a time-out.
#pragma once

#include "qv/bxl/Exception.h"

namespace qv::bxl::error {
inline constexpr int32_t kTimeout = int32_t(0x8ABC7003);
inline constexpr int32_t kInvalidOperation = int32_t(0x8ABC700E);
/// A missing object answers the code of one that does not exist.
inline constexpr int32_t kNotFound = kNonexistent;
} // namespace qv::bxl::error

namespace qv::bxl::exception {

class QV_EXPORT InvalidOperation : public Exception
{
public:
    explicit InvalidOperation(const char* file = nullptr, uint32_t line = 0) noexcept : Exception(file, line) {}
    ~InvalidOperation() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
};

/// "Invalid operation: " and the detail.
class QV_EXPORT InvalidOperation2 : public InvalidOperation
{
public:
    InvalidOperation2(const char* file, uint32_t line, const NarrowString& detail);
    ~InvalidOperation2() override;
    const char* what() const noexcept override;

    NarrowString message;
};

class QV_EXPORT NotFound : public Exception
{
public:
    explicit NotFound(const char* file = nullptr, uint32_t line = 0) noexcept : Exception(file, line) {}
    ~NotFound() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
};

/// "Not found: " and the detail.
class QV_EXPORT NotFound2 : public NotFound
{
public:
    NotFound2(const char* file, uint32_t line, const NarrowString& detail);
    ~NotFound2() override;
    const char* what() const noexcept override;

    NarrowString message;
};

class QV_EXPORT Timeout : public Exception
{
public:
    explicit Timeout(const char* file = nullptr, uint32_t line = 0) noexcept : Exception(file, line) {}
    ~Timeout() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
};

} // namespace qv::bxl::exception
