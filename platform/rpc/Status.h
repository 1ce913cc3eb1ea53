// The statuses of the RPC runtime: what its calls return, and the fault codes that travel in fault PDUs.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace rpc {

using Status = int32_t;

/// What the runtime's calls return. The numbers are those that peers and callers of this runtime know.
namespace status {
inline constexpr Status kOk = 0;
inline constexpr Status kInvalidStringBinding = 1700;
inline constexpr Status kInvalidBinding = 1702;
inline constexpr Status kProtocolSequenceNotSupported = 1703;
inline constexpr Status kInvalidEndpoint = 1706;
inline constexpr Status kInvalidNetworkAddress = 1707;
inline constexpr Status kAlreadyRegistered = 1711;
inline constexpr Status kAlreadyListening = 1713;
inline constexpr Status kNoEndpoints = 1714;
inline constexpr Status kNotListening = 1715;
inline constexpr Status kUnknownInterface = 1717;
inline constexpr Status kCannotCreateEndpoint = 1720;
inline constexpr Status kOutOfResources = 1721;
inline constexpr Status kServerUnavailable = 1722;
inline constexpr Status kCallFailed = 1726;
inline constexpr Status kProtocolError = 1728;
inline constexpr Status kUnsupportedTransferSyntax = 1730;
inline constexpr Status kDuplicateEndpoint = 1740;
inline constexpr Status kProcedureOutOfRange = 1745;
inline constexpr Status kBadStubData = 1783;
inline constexpr Status kCallTimedOut = 1818;
} // namespace status

/// The status field of a fault PDU. A manager's own failure travels as kCallFailed, which peers expect.
namespace fault {
inline constexpr uint32_t kBadStubData = 0x000006f7; // the request's stub data could not be read
inline constexpr uint32_t kCallFailed = 0x000006be;  // the manager routine ended with an exception
inline constexpr uint32_t kRemoteNoMemory = 0x1c00001b;
inline constexpr uint32_t kOperationOutOfRange = 0x1c010002;
inline constexpr uint32_t kUnknownInterface = 0x1c010003;
inline constexpr uint32_t kProtocolError = 0x1c01000b;
inline constexpr uint32_t kResultTooBig = 0x1c010013;
inline constexpr uint32_t kUnsupportedType = 0x1c010017;
} // namespace fault

/// Raised by a client call that did not complete: a fault from the server, a time-out, a lost connection.
class CallFailed : public std::runtime_error
{
public:
    CallFailed(Status status, const char* what) : std::runtime_error(what), m_status(status) {}
    Status GetStatus() const { return m_status; }

private:
    Status m_status;
};

/// Thrown by a server stub to answer its call with a fault PDU of this status.
class Fault : public std::runtime_error
{
public:
    explicit Fault(uint32_t status) : std::runtime_error("rpc fault"), m_status(status) {}
    uint32_t GetStatus() const { return m_status; }

private:
    uint32_t m_status;
};

} // namespace rpc
