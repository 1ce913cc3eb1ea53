// The reactor handler of one TCP stream: sets the socket up, feeds input to the receiver, writes transmit blocks
// without ever blocking and queues what the socket cannot take at once.
#pragma once

#include "qv/sarvoXT/qvsxtcor/protocol/Receiver.h"

#include "qv/sarvoXT/qvsxtcor/connection/CountedEventHandler.h"

#include <ace/Event_Handler.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Stream.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace qv::sarvoXT::XTCore {

class Connection;
class ConnectionManager;
class XmitBuffer;
class XmitBufferFactory;

/// Counted by the reactor: registrations and dispatches hold references, and so does the connection it is attached
/// to. It holds a reference to its connection in turn, dropped when it is closed.
class PeerHandler : public CountedEventHandler, public ReceiveSource
{
public:
    static constexpr int k_SocketBufferSize = 32768;
    static constexpr uint32_t k_MaxOutOfBufferRetries = 100;

    explicit PeerHandler(ACE_Reactor* reactor);
    ~PeerHandler() override;

    /// Takes over a connected stream. An accepted stream makes its inbound connection through `manager`; a dialled
    /// one reports INBOUND_PEER_CONNECTED to `connection`. -1 when the stream cannot be set up.
    int open(ACE_SOCK_Stream& stream, Connection* connection, ConnectionManager* manager);
    /// Follows a connect that was in progress: the stream takes the descriptor that the reactor reports.
    int openDialling(Connection& connection, ACE_HANDLE handle);

    ACE_HANDLE get_handle() const override { return stream_.get_handle(); }
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override;
    /// No timer is scheduled for a stream handler; a call is reported and ignored.
    int handle_timeout(const ACE_Time_Value&, const void*) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask mask) override;

    /// Under the connection's transmit lock: the bytes written when the block went out completely (it is back in
    /// the pool), 0 when it was queued, -1 on failure (it is back in the pool, unwritten).
    int nonblk_put_with_queue_check(XmitBuffer* block);
    /// Under the transmit lock; the data sizes of the queued blocks.
    uint64_t bytesAlreadyEnqueuedForSending() const { return queuedBytes_; }
    /// Stops or resumes reading, for the connection's event queue.
    void pauseInput();
    void resumeInput();
    /// Ends the stream: leaves the reactor and returns queued blocks. Under the transmit lock.
    void close();

    long recv(char* buffer, size_t size, int& error) override;
    const ACE_INET_Addr& peerAddress() const { return peerAddress_; }
    const char* peerText() const { return peerText_; }

private:
    /// Addresses, non-blocking mode and buffer sizes of the stream: 0 or -1.
    int setUp();
    int nonblk_put(XmitBuffer* block, bool toHead);
    int sendBlock(XmitBuffer* block);
    int addBufferToFlowControlQueue(XmitBuffer* block, bool toHead);
    void releaseQueue();
    /// Ends the write registration, if there is one. Under the transmit lock.
    void cancelWriteWakeup();
    /// The connection, with a reference for the caller; null once closed.
    Connection* connectionReference();

    ACE_SOCK_Stream stream_;
    std::mutex connectionLock_;
    Connection* connection_ = nullptr; // holds a reactor reference while set
    XmitBufferFactory* pool_ = nullptr;
    char peerText_[128] = {};
    ACE_INET_Addr peerAddress_;
    uint32_t outOfBufferRetries_ = 0;
    std::deque<XmitBuffer*> queue_;
    uint64_t queuedBytes_ = 0;
    bool writeRegistered_ = false;
    std::atomic<bool> closed_{false};
    std::atomic<bool> dialling_{false};
};

} // namespace qv::sarvoXT::XTCore
