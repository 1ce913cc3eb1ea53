/*
 * Gives the exception classes their texts and numeric codes. Two macros produce the regular ones:
 * plain exceptions answer a fixed text and code, and their detailed variants derive from them, put
 * a prefix before the caller's detail and inherit the code. `AccessDenied` and `SyntaxError` are
 * written out, as they have both a message and a code of their own. The operating-system
 * exceptions keep the system's number apart from the code they answer: `whatcode` gives the
 * former, `getErrorCode` the latter.
 */
#include "qv/bxl/Exception.h"
#include "qv/bxl/OperationExceptions.h"

#include <cerrno>
#include <cstring>

namespace qv::bxl::exception {

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return "unspecified exception";
}

int32_t Exception::getErrorCode() const noexcept
{
    // A derived class that does not override this answers -1, whatever its text says.
    return error::kUnspecified;
}

// Defines the destructor, `what` and `getErrorCode` of a class whose header declares all three.
// The text must be a literal or otherwise outlive every exception, since `what` hands out the bare
// pointer.
#define QV_BXL_PLAIN_EXCEPTION(Name, text, code)                                                                       \
    Name::~Name() = default;                                                                                           \
    const char* Name::what() const noexcept                                                                            \
    {                                                                                                                  \
        return text;                                                                                                   \
    }                                                                                                                  \
    int32_t Name::getErrorCode() const noexcept                                                                        \
    {                                                                                                                  \
        return code;                                                                                                   \
    }

// Codes do not identify a class: `OutOfRange` and `BoundExceeded` share one, and so do
// `NonexistentException` and `NotFound`. Callers that must tell them apart have to catch by type.
QV_BXL_PLAIN_EXCEPTION(OutOfRange, "Out of range", error::kOutOfRange)
QV_BXL_PLAIN_EXCEPTION(BoundExceeded, "A request was made that would exceed the bounds", error::kOutOfRange)
QV_BXL_PLAIN_EXCEPTION(InvalidArgument, "Invalid argument(s)", error::kInvalidArgument)
QV_BXL_PLAIN_EXCEPTION(NonexistentException, "The object does not exist", error::kNonexistent)
QV_BXL_PLAIN_EXCEPTION(ObjectAlreadyExists, "Object already exists", error::kObjectAlreadyExists)
QV_BXL_PLAIN_EXCEPTION(FileAlreadyExists, "File already exists", error::kFileAlreadyExists)
QV_BXL_PLAIN_EXCEPTION(DeserializationError, "Failed to deserialize", error::kDeserializationError)
QV_BXL_PLAIN_EXCEPTION(BufferOverflow, "Buffer overflowed", error::kBufferOverflow)
QV_BXL_PLAIN_EXCEPTION(BadGuidString, "Badly formatted Guid string.", error::kBadGuidString)
QV_BXL_PLAIN_EXCEPTION(InvalidSequence, "Invalid UTF8 encoding sequence", error::kInvalidSequence)
QV_BXL_PLAIN_EXCEPTION(UnableToConvert, "Unable to convert.", error::kUnspecified)
QV_BXL_PLAIN_EXCEPTION(InvalidLocale, "Invalid locale", error::kInvalidLocale)
QV_BXL_PLAIN_EXCEPTION(NotImplemented, "Not implemented", error::kNotImplemented)
QV_BXL_PLAIN_EXCEPTION(InvalidOperation, "Invalid operation", error::kInvalidOperation)
QV_BXL_PLAIN_EXCEPTION(NotFound, "Not found", error::kNotFound)
QV_BXL_PLAIN_EXCEPTION(Timeout, "Operation timed out", error::kTimeout)

#undef QV_BXL_PLAIN_EXCEPTION

#define QV_BXL_MESSAGE_EXCEPTION(Name, Base, prefix)                                                                   \
    Name::Name(const char* file, uint32_t line, const NarrowString& detail)                                            \
        : Base(file, line), message(NarrowString(prefix) + detail)                                                     \
    {}                                                                                                                 \
    Name::~Name() = default;                                                                                           \
    const char* Name::what() const noexcept                                                                            \
    {                                                                                                                  \
        return message.c_str();                                                                                        \
    }

QV_BXL_MESSAGE_EXCEPTION(OutOfRange2, OutOfRange, "Out of range: ")
QV_BXL_MESSAGE_EXCEPTION(BoundExceeded2, BoundExceeded, "A request was made that would exceed the bounds: ")
QV_BXL_MESSAGE_EXCEPTION(InvalidArgument2, InvalidArgument, "Invalid argument(s): ")
QV_BXL_MESSAGE_EXCEPTION(NonexistentException2, NonexistentException, "The object does not exist: ")
QV_BXL_MESSAGE_EXCEPTION(InvalidOperation2, InvalidOperation, "Invalid operation: ")
QV_BXL_MESSAGE_EXCEPTION(NotFound2, NotFound, "Not found: ")

#undef QV_BXL_MESSAGE_EXCEPTION

AccessDenied::AccessDenied(const char* file, uint32_t line, const NarrowString& detail)
    : Exception(file, line), message(NarrowString("Access denied: ") + detail)
{}

AccessDenied::~AccessDenied() = default;

const char* AccessDenied::what() const noexcept
{
    // Composed in the constructor, so that nothing has to be built in this `noexcept` method; the
    // pointer is good while the exception lives.
    return message.c_str();
}

int32_t AccessDenied::getErrorCode() const noexcept
{
    return error::kAccessDenied;
}

// An empty detail gives the bare "SyntaxError" without a colon. Otherwise prefix and detail are
// joined as wide text and converted to narrow once, so a detail of "x" reads "SyntaxError: x".
SyntaxError::SyntaxError(const char* file, uint32_t line, const WideString& detail)
    : Exception(file, line),
      message(detail.empty() ? NarrowString("SyntaxError") : NarrowString(WideString(u"SyntaxError: ") + detail))
{}

SyntaxError::~SyntaxError() = default;

const char* SyntaxError::what() const noexcept
{
    return message.c_str();
}

int32_t SyntaxError::getErrorCode() const noexcept
{
    return error::kSyntaxError;
}

} // namespace qv::bxl::exception

namespace qv::bxl::osdep {

// The number is 0 here, yet `getErrorCode` still answers `kOSFailure`; only `PosixError` gives 0 a
// meaning of its own.
OSException::OSException() : message("Unknown error"), code(0) {}

// The parameters hide the members of the same names: inside the parentheses the parameter is
// meant, outside them the member.
OSException::OSException(const NarrowString& message, int code) : message(message), code(code) {}

OSException::~OSException() = default;

const char* OSException::what() const noexcept
{
    return message.c_str();
}

int32_t OSException::getErrorCode() const noexcept
{
    // The same for every system failure; the number that tells them apart comes from `whatcode`.
    return error::kOSFailure;
}

int OSException::whatcode() const noexcept
{
    return code;
}

namespace {

NarrowString ErrnoText(int number)
{
    return NarrowString(std::strerror(number));
}

} // namespace

// Reads `errno` at the moment of construction, so create the exception before any other call that
// could change it, clean-up included.
PosixError::PosixError() : PosixError(errno) {}

PosixError::PosixError(int number) : OSException(ErrnoText(number), number) {}

// Takes the caller's text in place of the system's, but the code is still read as an `errno` value
// by `getErrorCode`.
PosixError::PosixError(const NarrowString& message, int code) : OSException(message, code) {}

PosixError::~PosixError() = default;

// Maps the stored number to one of three answers: 0 stays 0, `ENOENT` becomes `kOSFileNotFound`,
// and the rest fall to the base class. `EACCES`, for example, answers `kOSFailure`, and only
// `whatcode` still shows which error it was.
int32_t PosixError::getErrorCode() const noexcept
{
    if (code == 0)
        return 0;
    if (code == ENOENT)
        return error::kOSFileNotFound;
    return OSException::getErrorCode();
}

} // namespace qv::bxl::osdep
