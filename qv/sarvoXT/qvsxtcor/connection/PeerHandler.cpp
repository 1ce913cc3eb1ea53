/*
 * Moves bytes between one non-blocking TCP stream and its connection. A stream arrives connected
 * through open(), or still connecting through openDialling(), whose first write wake-up settles
 * the outcome; both run the same set-up. Output goes straight to the socket while queue_ is empty;
 * what the socket refuses waits there until handle_output() drains it. The link to the connection
 * is under connectionLock_, the queue and its write registration under the connection's transmit
 * lock. A lost stream reaches the connection as a PEER_DISCONNECTED event; close() cuts the link,
 * but the descriptor lasts until the destructor.
 */
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandler.h"

#include "qv/sarvoXT/qvsxtcor/XmitBufferFactory.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <ace/Log_Msg.h>
#include <ace/Reactor.h>
#include <ace/os_include/sys/os_socket.h>

#include <cerrno>
#include <new>

namespace qv::sarvoXT::XTCore {

namespace {
/// The stream's queue and reactor refusals go to the library's error log, as its own calls' failures do.
void LogFailure(const char* what)
{
    // %p appends the text of the current errno, so a failure has to be logged before another call
    // changes errno.
    ACE_ERROR((LM_ERROR, ACE_TEXT("(%t) %p\n"), ACE_TEXT_CHAR_TO_TCHAR(what)));
}
} // namespace

PeerHandler::PeerHandler(ACE_Reactor* reactor) : CountedEventHandler(reactor) {}

PeerHandler::~PeerHandler()
{
    // The last reference may go on another thread than the close; the lock orders the close's writes first.
    {
        std::lock_guard guard(connectionLock_);
    }
    releaseQueue();
    // This also ends a stream whose set-up failed, since setUp() answers -1 with the descriptor
    // still open.
    stream_.close();
}

int PeerHandler::setUp()
{
    // Descriptors count from 0, so one equal to k_MaxDescriptors is already refused.
    if (stream_.get_handle() == ACE_INVALID_HANDLE ||
        int(stream_.get_handle()) >= ConnectionManager::k_MaxDescriptors) {
        TraceError("PeerHandler::open", "Descriptor %d is beyond the reactor's limit; closing the stream",
                   int(stream_.get_handle()));
        return -1;
    }
    if (stream_.get_remote_addr(peerAddress_) == -1 || peerAddress_.addr_to_string(peerText_, sizeof peerText_) == -1)
        return -1;
    // Without this mode a full socket would hold up the sending thread, and the short counts and
    // EWOULDBLOCK that drive the queue would not come.
    if (stream_.enable(ACE_NONBLOCK) == -1) {
        TraceError("PeerHandler::open", "Failed to enable non-blocking option.  Closing socket. h=%p",
                   static_cast<void*>(this));
        return -1;
    }
    TraceLog(k_TagPeerHandler, "PeerHandler::open", "New socket connection with %s", peerText_);
    int size = k_SocketBufferSize;
    if (stream_.set_option(SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == -1) {
        TraceError("PeerHandler::open", "Set SO_SNDBUF failed.  Closing socket. h=%p", static_cast<void*>(this));
        return -1;
    }
    if (stream_.set_option(SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == -1) {
        TraceError("PeerHandler::open", "Set SO_RCVBUF failed.  Closing socket. h=%p", static_cast<void*>(this));
        return -1;
    }
    return 0;
}

int PeerHandler::open(ACE_SOCK_Stream& stream, Connection* connection, ConnectionManager* manager)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::open");
    // The descriptor moves: the caller's stream is emptied so that only this handler can close it.
    stream_.set_handle(stream.get_handle());
    stream.set_handle(ACE_INVALID_HANDLE);
    if (setUp() != 0)
        return -1;
    // The manager fills in `connection` through its reference, so accepted and dialled streams
    // share the steps below.
    if (!connection) {
        // Accepted: the manager makes the inbound connection, which holds this handler from now on.
        if (!manager || manager->registerInboundPeerHandler(this, connection) != 0 || !connection)
            return -1;
    }
    {
        // close() sets closed_ before it takes this lock. If it came first, nothing is attached
        // here; if it comes later, it waits and then finds both the link and the registration to
        // undo.
        std::lock_guard guard(connectionLock_);
        if (closed_.load())
            return 0; // the connection ended already and closed this handler
        connection->add_reference();
        connection_ = connection;
        pool_ = connection->manager().xmitBufferFactory();
        // A refusal still answers 0 and leaves the link set: the connection learns of it by the
        // event, and close() drops the reference.
        if (reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1) {
            TraceError("PeerHandler::open", "The reactor refused the stream of %s", peerText_);
            connection->postEvent("PeerHandler::open", PEER_DISCONNECTED);
            return 0;
        }
    }
    if (manager == nullptr)
        connection->postEvent("PeerHandler::open", INBOUND_PEER_CONNECTED);
    return 0;
}

int PeerHandler::openDialling(Connection& connection, ACE_HANDLE handle)
{
    stream_.set_handle(handle);
    // Held across the registration, because the write wake-up can come on another thread at once;
    // handle_output() then waits in connectionReference() until this is done.
    std::lock_guard guard(connectionLock_);
    if (int(handle) < ConnectionManager::k_MaxDescriptors) {
        connection.add_reference();
        connection_ = &connection;
        pool_ = connection.manager().xmitBufferFactory();
        // Tells handle_output() that the first wake-up means the end of the connect, not room for
        // queued blocks.
        dialling_.store(true);
        if (reactor()->register_handler(this, ACE_Event_Handler::WRITE_MASK) != -1)
            return 0;
        // Never attached: the connection's reference goes with the attempt, or the connection could never end.
        dialling_.store(false);
        connection_ = nullptr;
        connection.remove_reference();
    }
    TraceError("PeerHandler::openDialling", "The reactor refused the connect of descriptor %d", int(handle));
    return -1;
}

// The reference is taken under the lock that close() needs to clear the link, so the connection
// cannot end between reading the pointer and counting it. A caller that gets a connection must
// give the reference back on every path.
Connection* PeerHandler::connectionReference()
{
    std::lock_guard guard(connectionLock_);
    if (connection_)
        connection_->add_reference();
    return connection_;
}

// A count of 0 with error 0 is the peer's orderly end of the stream; errno is passed on only for a
// negative count.
long PeerHandler::recv(char* buffer, size_t size, int& error)
{
    ssize_t count;
    do
        count = stream_.recv(buffer, size);
    while (count < 0 && errno == EINTR);
    error = count < 0 ? errno : 0;
    return long(count);
}

int PeerHandler::handle_input(ACE_HANDLE)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::handle_input");
    Connection* connection = connectionReference();
    if (!connection)
        return -1;
    // Stays -1 when receiving throws: the reactor then drops the read registration and calls
    // handle_close(), which reports the end.
    int result = -1;
    try {
        // While the connection's events pile up its peer is not read; the queue's drain reads it again.
        if (connection->eventQueueFull()) {
            pauseInput();
            result = 0;
        } else {
            result = connection->receiver().receive(*this);
        }
    } catch (const std::exception& error) {
        TraceError("PeerHandler::handle_input", "Exception while receiving: %s", error.what());
    } catch (...) {
        TraceError("PeerHandler::handle_input", "Unknown exception while receiving");
    }
    connection->remove_reference();
    return result;
}

int PeerHandler::handle_output(ACE_HANDLE)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::handle_output");
    Connection* connection = connectionReference();
    if (!connection)
        return -1;
    // The exchange lets just one wake-up treat itself as the end of the connect; later ones go on
    // to the queue.
    if (dialling_.exchange(false)) {
        // The connect in progress ended: either the stream is set up and read, or the connection hears the end.
        int error = 0;
        int length = sizeof error;
        // A finished connect makes the descriptor writable whether it worked or not; SO_ERROR
        // tells which, 0 for connected or for instance ECONNREFUSED.
        stream_.get_option(SOL_SOCKET, SO_ERROR, &error, &length);
        bool open = error == 0 && setUp() == 0;
        // SET_MASK replaces the write registration as well; an idle stream is nearly always
        // writable and would keep waking the reactor.
        if (open)
            open = reactor()->mask_ops(this, ACE_Event_Handler::READ_MASK, ACE_Reactor::SET_MASK) != -1;
        if (open) {
            connection->postEvent("PeerHandler::handle_output", INBOUND_PEER_CONNECTED);
        } else {
            TraceLog(k_TagConnector, "PeerHandler::handle_output", "Connection attempt failed, errno=%d", error);
            // DONT_CALL keeps handle_close() out of it, so the connection gets one
            // PEER_DISCONNECTED, from the next line.
            reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
            connection->postEvent("PeerHandler::handle_output", PEER_DISCONNECTED);
        }
        connection->remove_reference();
        return 0;
    }

    int result = 0;
    bool failed = false;
    {
        // Held over the whole drain. Once the last block is popped the queue looks empty, and a
        // sender let in then would write its block into the middle of a half-sent one.
        std::lock_guard guard(connection->xmitLock());
        if (queue_.empty()) {
            // Woken with nothing to write: the registration goes, or every wake-up would find the queue empty.
            LogFailure("dequeue_head - handle_output called by reactor but nothing in Q");
            cancelWriteWakeup();
            connection->remove_reference();
            return 0;
        }
        // Block after block while the socket takes them whole, rather than one per wake-up.
        while (!queue_.empty()) {
            XmitBuffer* block = queue_.front();
            queue_.pop_front();
            // With 1500 bytes queued and a first block of 1000, this leaves 500; if the socket
            // takes 400, nonblk_put() puts the other 600 back at the head and the total is 1100.
            queuedBytes_ -= block->length();
            const int put = nonblk_put(block, true);
            if (put == -1) {
                TraceLog(k_TagFlowControl, "PeerHandler::handle_output",
                         "fatal socket error while sending message to peer. errno=%X", unsigned(errno));
                failed = true;
                break;
            }
            if (put == 0) {
                TraceLog(k_TagFlowControl, "PeerHandler::handle_output",
                         "PeerHandler::handle_output(): still flow controlled\n");
                break;
            }
            if (!queue_.empty())
                TraceLog(k_TagFlowControl, "PeerHandler::handle_output",
                         "PeerHandler::handle_output(): sent, more buffers\n");
        }
        if (!failed && queue_.empty()) {
            TraceLog(k_TagFlowControl, "PeerHandler::handle_output", "Flow control abated. h=%p, cid=%d",
                     static_cast<void*>(this), int(connection->connectionID()));
            // Only an empty queue ends the wake-ups. The transmit timer, cancelled when a block
            // was queued, may run again from here.
            cancelWriteWakeup();
            qv::bxl::StatusChain status;
            connection->startXmitTimerIfNeeded(status);
        }
    }
    // Posted after the transmit lock is released. The -1 makes the reactor call handle_close() for
    // the write mask, which stays silent, so this is the one report; blocks still queued wait for
    // close().
    if (failed) {
        connection->postEvent("PeerHandler::handle_output", PEER_DISCONNECTED);
        result = -1;
    }
    connection->remove_reference();
    return result;
}

int PeerHandler::handle_timeout(const ACE_Time_Value&, const void*)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::handle_timeout");
    TraceError("PeerHandler::handle_timeout", "THIS METHOD SHOULD NEVER BE CALLED !!");
    return 0;
}

void PeerHandler::cancelWriteWakeup()
{
    if (!writeRegistered_)
        return;
    // Cleared even if the cancel fails, so that the next queued block asks for a wake-up again.
    writeRegistered_ = false;
    if (reactor()->cancel_wakeup(this, ACE_Event_Handler::WRITE_MASK) == -1)
        LogFailure("cancel_wakeup");
}

int PeerHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask mask)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::handle_close");
    // Follows a failed handle_output(), which has told the connection itself where there was one.
    if (mask == ACE_Event_Handler::WRITE_MASK)
        return 0;
    Connection* connection = connectionReference();
    if (!connection)
        return 0;
    connection->postEvent("PeerHandler::handle_close", PEER_DISCONNECTED);
    connection->remove_reference();
    return 0;
}

void PeerHandler::close()
{
    // Later calls do nothing, so the connection's reference is dropped once.
    if (closed_.exchange(true))
        return;
    Connection* connection = nullptr;
    {
        std::lock_guard guard(connectionLock_);
        // From here the handler's callbacks find no connection and return without touching it.
        connection = std::exchange(connection_, nullptr);
    }
    if (reactor())
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    // The descriptor stays ours until the handler goes, so that no new stream can take its number while a worker
    // may still be inside a call on it.
    stream_.close_reader();
    stream_.close_writer();
    releaseQueue();
    if (connection)
        connection->remove_reference();
}

void PeerHandler::releaseQueue()
{
    while (!queue_.empty()) {
        XmitBuffer* block = queue_.front();
        queue_.pop_front();
        // pool_ is set together with the link and is not cleared by close(), so it is null only
        // for a handler that was never attached.
        if (pool_)
            pool_->returnBuffer(block);
        else
            delete block;
    }
    queuedBytes_ = 0;
}

void PeerHandler::pauseInput()
{
    // close() takes this lock before it leaves the reactor, so the mask cannot be changed on a
    // handler already removed.
    std::lock_guard guard(connectionLock_);
    if (connection_ && !closed_.load())
        reactor()->mask_ops(this, ACE_Event_Handler::READ_MASK, ACE_Reactor::CLR_MASK);
}

void PeerHandler::resumeInput()
{
    std::lock_guard guard(connectionLock_);
    if (connection_ && !closed_.load())
        reactor()->mask_ops(this, ACE_Event_Handler::READ_MASK, ACE_Reactor::ADD_MASK);
}

// Result and errno go together: a count with errno 0 is a whole block, already back in the pool; a
// count or 0 with EWOULDBLOCK or EAGAIN leaves bytes to queue; -1 is an error, with the block
// still the caller's.
int PeerHandler::sendBlock(XmitBuffer* block)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::send");
    if (connection_)
        connection_->noteWriteAttempt();
    const uint32_t unsent = uint32_t(block->length());
    ssize_t count;
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; otherwise SIGPIPE could end the
    // process.
    do
        count = stream_.send(block->rd_ptr(), unsent, MSG_NOSIGNAL);
    while (count < 0 && errno == EINTR);
    // Of 1000 bytes with 400 taken, the read pointer moves by 400 and the rest is reported as if
    // the socket had refused it, so nonblk_put() queues it.
    if (count > 0 && uint32_t(count) < unsent) {
        block->rd_ptr(size_t(count));
        errno = EWOULDBLOCK;
        return int(count);
    }
    if (count >= 0 && uint32_t(count) >= unsent) {
        block->rd_ptr(size_t(count));
        pool_->returnBuffer(block);
        // A leftover EWOULDBLOCK would make nonblk_put() queue a block that is already back in the
        // pool.
        errno = 0;
        return int(count);
    }
    return (errno == EWOULDBLOCK || errno == EAGAIN) ? 0 : -1;
}

// Takes the block over whatever the outcome: the caller must not touch it afterwards.
int PeerHandler::nonblk_put(XmitBuffer* block, bool toHead)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::nonblk_put");
    const int written = sendBlock(block);
    if (written != -1 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
        outOfBufferRetries_ = 0;
        return addBufferToFlowControlQueue(block, toHead);
    }
    if (written != -1) {
        outOfBufferRetries_ = 0;
        return written == 0 ? 1 : written; // an empty block went out completely
    }
    if (errno == ENOBUFS) {
        // Counts failures in a row, since any other successful or refused write sets it back to 0.
        // The first 100 queue the block for another try; the 101st gives up.
        if (outOfBufferRetries_ >= k_MaxOutOfBufferRetries) {
            TraceError("PeerHandler::nonblk_put", "Unable to obtain mbuf in %u retries, terminating connection\n",
                       outOfBufferRetries_);
            pool_->returnBuffer(block);
            return -1;
        }
        ++outOfBufferRetries_;
        TraceLog(k_TagFlowControl, "PeerHandler::nonblk_put", "System is out of mbufs, retrying...");
        return addBufferToFlowControlQueue(block, toHead);
    }
    TraceLog(k_TagPeerHandler, "PeerHandler::nonblk_put", "Fatal Socket Error. h=%p, cid=%d", static_cast<void*>(this),
             connection_ ? int(connection_->connectionID()) : 0);
    pool_->returnBuffer(block);
    return -1;
}

int PeerHandler::nonblk_put_with_queue_check(XmitBuffer* block)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::nonblk_put_with_queue_check");
    // connection_ is read without its own lock here: close(), which clears it, runs under the same
    // transmit lock.
    if (closed_.load() || !connection_) {
        if (pool_)
            pool_->returnBuffer(block);
        else
            delete block;
        return -1;
    }
    if (queue_.empty())
        return nonblk_put(block, false);
    // Behind what waits already, so that blocks keep their order.
    return addBufferToFlowControlQueue(block, false);
}

int PeerHandler::addBufferToFlowControlQueue(XmitBuffer* block, bool toHead)
{
    FunctionTrace trace(k_TagPeerHandlerFn, "PeerHandler::addMessageToFlowControlQueue");
    // While blocks wait, the write wake-up drives sending; handle_output() starts the timer again
    // once the queue is empty.
    if (connection_)
        connection_->cancelXmitTimer();
    try {
        if (toHead)
            queue_.push_front(block);
        else
            queue_.push_back(block);
    } catch (const std::bad_alloc&) {
        LogFailure(toHead ? "enqueue_head" : "enqueue_tail");
        pool_->returnBuffer(block); // neither written nor queued
        return -1;
    }
    queuedBytes_ += block->length();
    // One registration serves the whole queue, so only the first waiting block asks for it.
    if (!writeRegistered_) {
        if (reactor()->schedule_wakeup(this, ACE_Event_Handler::WRITE_MASK) == -1) {
            LogFailure("schedule_wakeup");
            return -1; // the block stays queued; the end of the handler returns it
        }
        writeRegistered_ = true;
    }
    return 0;
}

} // namespace qv::sarvoXT::XTCore
