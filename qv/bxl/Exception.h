// The support library's exceptions: each knows where it was thrown, a text and a code. They cross between modules,
// so their type information is visible while the rest of the library stays hidden.
#pragma once

#include "platform/util/Export.h"
#include "qv/bxl/ErrorCodes.h"
#include "qv/bxl/StringBase.h"

#include <exception>

namespace qv::bxl::exception {

/// `file` names the throwing source as a literal of the program; it is not copied.
class QV_EXPORT Exception : public std::exception
{
public:
    explicit Exception(const char* file = nullptr, uint32_t line = 0) noexcept : line(line), file(file) {}
    ~Exception() override;
    const char* what() const noexcept override;
    virtual int32_t getErrorCode() const noexcept;

    uint32_t line;
    const char* file;
};

#define QV_BXL_PLAIN_EXCEPTION(Name, Base)                                                                             \
    class QV_EXPORT Name : public Base                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name(const char* file = nullptr, uint32_t line = 0) noexcept : Base(file, line) {}                    \
        ~Name() override;                                                                                              \
        const char* what() const noexcept override;                                                                    \
        int32_t getErrorCode() const noexcept override;                                                                \
    }

QV_BXL_PLAIN_EXCEPTION(OutOfRange, Exception);
QV_BXL_PLAIN_EXCEPTION(BoundExceeded, Exception);
QV_BXL_PLAIN_EXCEPTION(InvalidArgument, Exception);
QV_BXL_PLAIN_EXCEPTION(NonexistentException, Exception);
QV_BXL_PLAIN_EXCEPTION(ObjectAlreadyExists, Exception);
QV_BXL_PLAIN_EXCEPTION(FileAlreadyExists, Exception);
QV_BXL_PLAIN_EXCEPTION(DeserializationError, Exception);
QV_BXL_PLAIN_EXCEPTION(BufferOverflow, Exception);
QV_BXL_PLAIN_EXCEPTION(BadGuidString, Exception);
QV_BXL_PLAIN_EXCEPTION(InvalidSequence, Exception);
QV_BXL_PLAIN_EXCEPTION(UnableToConvert, Exception);
QV_BXL_PLAIN_EXCEPTION(InvalidLocale, Exception);
QV_BXL_PLAIN_EXCEPTION(NotImplemented, Exception);

#undef QV_BXL_PLAIN_EXCEPTION

/// Its text is a prefix of the class followed by a detail; the code is the base's.
#define QV_BXL_MESSAGE_EXCEPTION(Name, Base)                                                                           \
    class QV_EXPORT Name : public Base                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(const char* file, uint32_t line, const NarrowString& detail);                                             \
        ~Name() override;                                                                                              \
        const char* what() const noexcept override;                                                                    \
                                                                                                                       \
        NarrowString message;                                                                                          \
    }

QV_BXL_MESSAGE_EXCEPTION(OutOfRange2, OutOfRange);
QV_BXL_MESSAGE_EXCEPTION(BoundExceeded2, BoundExceeded);
QV_BXL_MESSAGE_EXCEPTION(InvalidArgument2, InvalidArgument);
QV_BXL_MESSAGE_EXCEPTION(NonexistentException2, NonexistentException);

#undef QV_BXL_MESSAGE_EXCEPTION

class QV_EXPORT AccessDenied : public Exception
{
public:
    AccessDenied(const char* file, uint32_t line, const NarrowString& detail);
    ~AccessDenied() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;

    NarrowString message;
};

/// The detail is wide; the text is its narrow form, '?' for what the narrow side cannot hold.
class QV_EXPORT SyntaxError : public Exception
{
public:
    SyntaxError(const char* file, uint32_t line, const WideString& detail);
    ~SyntaxError() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;

    NarrowString message;
};

} // namespace qv::bxl::exception

namespace qv::bxl::osdep {

/// A failure of the operating system, with its error number.
class QV_EXPORT OSException : public exception::Exception
{
public:
    OSException();
    OSException(const NarrowString& message, int code);
    ~OSException() override;
    const char* what() const noexcept override;
    int32_t getErrorCode() const noexcept override;
    virtual int whatcode() const noexcept;

    NarrowString message;
    int code;
};

class QV_EXPORT PosixError : public OSException
{
public:
    /// From the calling thread's `errno` and the system's text for it.
    PosixError();
    PosixError(const NarrowString& message, int code);
    ~PosixError() override;
    /// 0 for no error, 7 for a missing file, 42 for anything else.
    int32_t getErrorCode() const noexcept override;

private:
    explicit PosixError(int number);
};

} // namespace qv::bxl::osdep
