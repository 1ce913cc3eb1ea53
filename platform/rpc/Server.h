// The server side of the runtime: endpoints, registered interfaces and a pool of threads that serve them.
#pragma once

#include "platform/rpc/Interface.h"

#include <memory>
#include <string>

namespace rpc {

/// One thread at a time, the leader, reads and writes every connection without blocking, so a slow or silent peer
/// holds no thread: a call starts only when all of its fragments have arrived. The leader runs that call itself and
/// an idle thread leads in its place; the reply leaves from the thread that ran the call when nothing waits before it.
/// A connection carries one call at a time; the next request on it is read when the reply is queued.
class Server
{
public:
    /// Concurrent calls when Listen is given none.
    static constexpr unsigned kDefaultMaxCalls = 10;

    Server();
    ~Server(); // stops listening and waits for the threads
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Opens a TCP endpoint at once, so that a port in use shows here. Port 0 takes a free one (see Port). An endpoint
    /// that is already open answers kOk. `systemError`, when given, gets the errno of a socket call that failed.
    Status AddEndpoint(const std::string& address, uint16_t port, int* systemError = nullptr);
    /// The port of the first open endpoint, 0 when there is none.
    uint16_t Port() const;

    /// The interface must outlive its registration.
    Status Register(const ServerInterface& interface);
    /// Refuses new calls to the interface (null: to all of them) and, when asked, waits for its running calls.
    Status Unregister(const ServerInterface* interface, bool waitForCalls);

    /// Starts serving the endpoints with at most `maxCalls` calls at once; kAlreadyListening when it does.
    Status Listen(unsigned maxCalls = kDefaultMaxCalls);
    /// Asks the server to stop, from any thread: it accepts nothing more, lets the running calls end, closes its
    /// connections and endpoints. kNotListening when it does not listen.
    Status StopListening();
    /// Waits until a stop has completed. kNotListening when the server neither listens nor stops.
    Status WaitStopped();
    bool Listening() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace rpc
