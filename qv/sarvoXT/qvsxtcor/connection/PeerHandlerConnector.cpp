/*
 * Starts a non-blocking connect and hands the stream to a new handler, either connected or still
 * in progress. The handler's first reference passes to the caller on success and is dropped on
 * failure, which deletes the handler and closes any descriptor it took.
 */
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandlerConnector.h"

#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandler.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <ace/SOCK_Connector.h>

#include <cerrno>
#include <new>

namespace qv::sarvoXT::XTCore {

int PeerHandlerConnector::initiateConnection(PeerHandler*& handler)
{
    static constexpr const char k_Name[] = "PeerHandlerConnector::initiateConnection";
    FunctionTrace trace(k_TagConnectorFn, k_Name);
    PeerHandler* made = new (std::nothrow) PeerHandler(reactor_);
    if (!made) {
        TraceError(k_Name, "Could not allocate PeerHandler");
        return -1;
    }
    const ACE_INET_Addr& address = connection_.dialoutAddr();
    char text[64] = {};
    address.addr_to_string(text, sizeof text);

    // A failure at once reaches the connection as the end of its stream, as a later one does.
    auto fail = [&] {
        made->remove_reference();
        TraceLog(k_TagConnector, k_Name, "Connection attempt to %s failed", text);
        connection_.postEvent(k_Name, PEER_DISCONNECTED);
        return -1;
    };
    ACE_SOCK_Stream stream;
    ACE_SOCK_Connector connector;
    // The zero timeout makes connect() return at once; -1 with EWOULDBLOCK or EINPROGRESS then
    // means still under way.
    const int result = connector.connect(stream, address, &ACE_Time_Value::zero);
    if (result == 0) {
        // With no manager given, open() itself posts INBOUND_PEER_CONNECTED to the connection.
        if (made->open(stream, &connection_, nullptr) != 0)
            return fail();
        TraceLog(k_TagConnector, k_Name, "Connection attempt to %s succeeded", text);
        handler = made;
        return 0;
    }
    if (errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EAGAIN) {
        // The outcome may reach the connection from a reactor thread before this method returns.
        if (made->openDialling(connection_, stream.get_handle()) != 0)
            return fail();
        TraceLog(k_TagConnector, k_Name, "Connection attempt to %s in progress", text);
        handler = made;
        return 1;
    }
    // No handler has taken this descriptor, so it is closed here.
    stream.close();
    return fail();
}

} // namespace qv::sarvoXT::XTCore
