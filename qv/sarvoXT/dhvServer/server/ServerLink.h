// What a server shares with its connections, service and timers, which may outlive it: its two locks and the
// pointer to the server while it lives.
#pragma once

#include "qv/bxl/osdep/RecursiveMutex.h"

#include <mutex>

namespace qv::sarvoXT::dhvServer {

class DHVXTServer;

/// Lock order: `requestLock` before `dataLock`. `server` is written under both and read under either; it is null once
/// the server's destruction has begun.
struct ServerLink
{
    bxl::osdep::CriticalSection requestLock;
    bxl::osdep::CriticalSection dataLock;
    DHVXTServer* server = nullptr;
};

/// Both locks, in order, for a scope.
class BothLocks
{
public:
    explicit BothLocks(ServerLink& link) : m_request(link.requestLock), m_data(link.dataLock) {}

private:
    std::lock_guard<bxl::osdep::CriticalSection> m_request;
    std::lock_guard<bxl::osdep::CriticalSection> m_data;
};

} // namespace qv::sarvoXT::dhvServer
