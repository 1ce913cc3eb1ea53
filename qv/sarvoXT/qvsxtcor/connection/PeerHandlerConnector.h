// Dials the TCP stream of an outbound connection without blocking; the stream's handler reports the outcome.
#pragma once

#include <ace/Reactor.h>

namespace qv::sarvoXT::XTCore {

class Connection;
class PeerHandler;

class PeerHandlerConnector
{
public:
    PeerHandlerConnector(Connection& connection, ACE_Reactor* reactor) : connection_(connection), reactor_(reactor) {}

    /// -1 when the attempt failed at once, 0 when connected at once, 1 when in progress. For 0 and 1 `handler` is
    /// the new stream handler, holding one reference for the caller.
    int initiateConnection(PeerHandler*& handler);

private:
    Connection& connection_;
    ACE_Reactor* reactor_;
};

} // namespace qv::sarvoXT::XTCore
