/*
 * Runs one peer connection: its event queue, timers, state changes, stream and outgoing bytes.
 * Posted events are queued and drained in batches on reactor threads, while timer events skip the
 * queue; both are then handled one at a time under the process lock, first by the connection and
 * otherwise by its state. Sends gather bytes in one pooled block under the transmit lock and pass
 * it to the peer handler when it is full, forced or due by a timer. Where locks nest here, the
 * process lock comes first, then the socket, transmit, and queue or timer lock. DESTROY_SELF ends
 * the queue and starts the teardown.
 */
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/ReactorTimer.h"
#include "qv/sarvoXT/qvsxtcor/XmitBufferFactory.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnStates.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandler.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include "qv/bxl/Exception.h"

#include <ace/OS_NS_time.h>
#include <ace/Reactor.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;

constexpr const char k_NoPeerText[] = "Attempt to send while no peer is connected";
/// Control and blocking sends on reactor threads skip the queue limit, but not beyond this.
constexpr uint64_t k_ControlQueueLimit = 16777216;

/// The local wall-clock time of a moment on the monotonic clock, to the millisecond, or "(not set)".
std::string LocalTimeText(MonotonicTime time)
{
    // The clock's zero stands for a time that was never set.
    if (time == MonotonicTime{})
        return "(not set)";
    // The age of the moment is taken from the present wall time: one 5 seconds old, asked for at
    // 12:00:05, gives 12:00:00. If the wall clock was adjusted in between, the result follows the
    // new setting.
    const auto wall =
        std::chrono::system_clock::now() -
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::steady_clock::now() - time);
    const auto since = wall.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const time_t whole = time_t(seconds.count());
    tm local{};
    if (!ACE_OS::localtime_r(&whole, &local))
        return "(not set)";
    char text[64];
    std::snprintf(text, sizeof text, "%4d%02d%02d-%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  int(std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count()));
    return text;
}

void SetNoPeer(StatusChain& status)
{
    TraceLog(k_TagConnection, "Connection::send", "%s", k_NoPeerText);
    status.setStatus(st::k_NotConnected, qv::bxl::AnsiToWide(k_NoPeerText));
}

} // namespace

const char* stateDisplayString(ConnState state)
{
    switch (state) {
    case NEW: return "NEW";
    case DIALING_OUT: return "DIALING_OUT";
    case DIALING_OUT_RETRY_WAIT: return "DIALING_OUT_RETRY_WAIT";
    case AWAIT_AUTH_MESSAGE: return "AWAIT_AUTH_MESSAGE";
    case AWAIT_AUTH_RESPONSE: return "AWAIT_AUTH_RESPONSE";
    case CONNECTED: return "CONNECTED";
    case DESTRUCTO: return "DESTRUCTO";
    }
    // Reached only by a value outside the enumeration.
    return ">> UNKNOWN STATE <<";
}

// The manager is dereferenced and must not be null. The reactor is needed too, since entering NEW
// already schedules a timer on it.
Connection::Connection(ACE_Reactor* reactor, ConnectionManager* manager, uint16_t id)
    : CountedEventHandler(nullptr), reactor_(reactor), connector_(*this, reactor), connectionID_(id),
      createTime_(std::chrono::steady_clock::now()), stateStartTime_(createTime_), connectionManager_(manager),
      socketManager_(*this), xmitBufferFactory_(manager->xmitBufferFactory())
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::Connection");
    this->reactor(reactor);
    xmitFlushInterval_.set_msec(long(Options::integer(Option::Xmitter_FlushTimerMsecs)));
    // The configured bytes become a number of events. With a mark of 65536 and a counted size of
    // 64, the queue is full at 1024 events and drained at 256 or fewer. At least one event is
    // allowed, as a limit of zero would make even an empty queue full.
    highWaterEvents_ = std::max<size_t>(1, size_t(Options::integer(Option::Connection_MsgQueueHighWaterMark)) /
                                               ConnectionEvent::k_CountedSize);
    lowWaterEvents_ = std::min(highWaterEvents_ / 4, k_EventQueueLowWaterMark / ConnectionEvent::k_CountedSize);
    setNewState(NEW);
    receiver_.attach(*this);
    if (receiver_.init() != 0)
        TraceError("Connection::Connection", "No memory for the receive buffer");
    xmitBlock_ = xmitBufferFactory_ ? xmitBufferFactory_->getBuffer() : nullptr;
    // A block counts as full when no more than a header's room is left. The block must be larger
    // than a header, or the unsigned difference would wrap. Without a block the connection exists,
    // but its sends are refused.
    if (xmitBlock_)
        xmitBlockLimit_ = uint32_t(xmitBlock_->size()) - SarvoXTMessage::k_HeaderSize;
    else
        TraceError("Connection::Connection", "XmitBufferFactory failed to return buffer");
    connectionManager_->bumpNumConnections();
}

Connection::~Connection()
{
    // The reactor's last reference went, possibly on another thread than the teardown's. Taking the locks that the
    // teardown released orders its writes before the members go.
    {
        std::scoped_lock guard(processLock_, xmitLock_, eventQueueLock_, timerLock_);
    }
    // Does nothing if DESTROY_SELF has run the teardown already; otherwise the work is done here.
    teardown();
}

// Releases in order what the connection holds: its state, timers, unsent bytes, stream, queued
// events, notifications and block. The flag is set first, so that events and timers arriving from
// now on are turned away.
void Connection::teardown()
{
    if (tornDown_.exchange(true))
        return;
    FunctionTrace trace(k_TagConnectionFn, "Connection::~Connection");
    connectionManager_->destroyConnectionByID(connectionID_);
    {
        // Waits for an event in progress. A later one finds the flag set under the same lock and
        // never touches the missing state.
        std::lock_guard guard(processLock_);
        if (state_) {
            // The answer is ignored, as the state goes in any case; the call is made so that it
            // stops its timers.
            state_->onExit(state_->state());
            state_.reset();
        }
    }
    cancelAllTimers();
    // Nothing waits here: the handler is detached by DESTRUCTO, and a reactor thread must not wait for itself.
    flushXmitBuffer(0);
    // Must follow the flush, which leaves the bytes where they are when there is no handler.
    detachPeerHandler();
    emptyMessageQueue();
    if (reactor_)
        reactor_->purge_pending_notifications(this, ACE_Event_Handler::ALL_EVENTS_MASK);
    {
        std::lock_guard guard(xmitLock_);
        // Leaves null behind, so that a late send is refused. The pool accepts null for a
        // connection that never had a block.
        if (xmitBufferFactory_)
            xmitBufferFactory_->returnBuffer(std::exchange(xmitBlock_, nullptr));
    }
    connectionManager_->decrementNumConnections();
}

// ---- events -----------------------------------------------------------------------------------------------------

int32_t Connection::postEvent(const char* origin, EventType type, EventRecord record)
{
    std::unique_ptr<ConnectionEvent> event;
    try {
        // A lack of memory for the event becomes a status here and does not reach the poster as an
        // exception.
        event = std::make_unique<ConnectionEvent>(type, std::move(record));
    } catch (const std::bad_alloc&) {
        return st::k_QueueFailure;
    }
    // An event that putq drops gives 0 and therefore also counts as success; posters need not know
    // that the connection is ending.
    return putq(std::move(event), origin) < 0 ? st::k_QueueFailure : st::k_Success;
}

int32_t Connection::putq(std::unique_ptr<ConnectionEvent> event, const char* origin)
{
    bool notify = false;
    size_t count = 0;
    {
        std::lock_guard guard(eventQueueLock_);
        // DESTROY_SELF is thus the last event in the queue, and posts after it vanish.
        if (destroySelfQueued_)
            return 0;
        if (event->getType() == DESTROY_SELF)
            destroySelfQueued_ = true;
        // The stream and several failing sends may each report the loss; the first report is kept
        // and repeats are dropped.
        if (event->getType() == PEER_DISCONNECTED) {
            if (peerDisconnectedPosted_)
                return 0;
            peerDisconnectedPosted_ = true;
            TraceLog(k_TagConnection, "Connection::putq", "Generated PEER_DISCONNECTED event from %s", origin);
        }
        traceEvent(event.get(), k_TagConnectionEvents, origin, connectionID_, k_EventPosted);
        if (traceEnabled(k_TagConnection) && eventQueue_.size() >= highWaterEvents_)
            TraceLog(k_TagConnection, "Connection::putq",
                     "Putting message in full queue (%u messages for %u bytes).Originating function is %s",
                     unsigned(eventQueue_.size()), unsigned(eventQueue_.size() * ConnectionEvent::k_CountedSize),
                     origin);
        // The queue never makes a poster wait: posts come from reactor threads, which alone drain it, and from
        // under the table and socket locks. A full queue instead stops the peer's input (`eventQueueFull`).
        eventQueue_.push_back(std::move(event));
        count = eventQueue_.size();
        // Only the post that finds no notification pending sends one. Later posts rely on the
        // dispatch that is already on its way.
        if (!notifyPending_) {
            notifyPending_ = true;
            notify = true;
        }
    }
    // Done after the queue lock is released, because a failed notification takes that lock again.
    if (notify)
        notifyReactor();
    return int32_t(count);
}

void Connection::notifyReactor()
{
    // One notification per connection is pending at most, so the reactor's notification pipe never fills.
    if (reactor_ && reactor_->notify(this, ACE_Event_Handler::WRITE_MASK) == -1) {
        TraceError("Connection::putq", "Failed to notify the reactor of a queued event");
        // The event stays queued. Clearing the flag lets the next post try to notify again;
        // otherwise the queue would never be drained.
        std::lock_guard guard(eventQueueLock_);
        notifyPending_ = false;
    }
}

// Works with two thresholds, so that input does not flap. With marks of 1024 and 256, it turns
// true at 1024 events, stays true at 600 and ends once the drain has reached 256.
bool Connection::eventQueueFull()
{
    std::lock_guard guard(eventQueueLock_);
    if (eventQueue_.size() >= highWaterEvents_)
        inputPaused_.store(true);
    return inputPaused_.load();
}

// The pending flag stays set during the batch, so posts made meanwhile start no second dispatch
// and the events keep their order.
int Connection::handle_output(ACE_HANDLE)
{
    // A dispatch takes a batch of events: a reactor notification for each one would cost a burst several times what
    // its events do. The batch is bounded, so that a worker turns to other connections in between.
    for (uint32_t taken = 0; taken < k_EventsPerDispatch; ++taken) {
        std::unique_ptr<ConnectionEvent> event;
        {
            std::lock_guard guard(eventQueueLock_);
            // The test and the clearing of the flag share one lock. A post just before is seen
            // here, and one just after finds the flag clear and notifies, so no event is left
            // behind unnoticed.
            if (eventQueue_.empty()) {
                notifyPending_ = false;
                return 0;
            }
            event = std::move(eventQueue_.front());
            eventQueue_.pop_front();
        }
        traceEvent(event.get(), k_TagConnectionEvents, "Connection::handle_output", connectionID_, k_EventProcessed);
        // Handled here and not in processEvent, because the teardown removes the state and drops a
        // reference to this object. Nothing can follow in the queue, so the batch ends.
        if (event->getType() == DESTROY_SELF) {
            event.reset();
            teardown();
            // The manager's reference; the reactor holds its own until this dispatch returns.
            remove_reference();
            return 0;
        }
        // An exception costs only its event: it is traced, and the batch goes on instead of
        // unwinding into the reactor.
        try {
            processEvent(*event);
        } catch (const std::exception& error) {
            TraceError("Connection::handle_output", "Exception while processing %s: %s",
                       typeDisplayString(event->getType()), error.what());
        } catch (...) {
            TraceError("Connection::handle_output", "Unknown exception while processing %s",
                       typeDisplayString(event->getType()));
        }
        event.reset();
        resumeInputIfDrained();
    }

    // The batch is used up. With 70 events and batches of 32, three dispatches take 32, 32 and 6.
    // The flag is renewed under the lock, so posters know whether another dispatch is coming.
    bool again = false;
    {
        std::lock_guard guard(eventQueueLock_);
        again = !eventQueue_.empty();
        notifyPending_ = again;
    }
    if (again)
        notifyReactor();
    return 0;
}

void Connection::resumeInputIfDrained()
{
    {
        std::lock_guard guard(eventQueueLock_);
        if (!inputPaused_.load() || eventQueue_.size() > lowWaterEvents_)
            return;
        inputPaused_.store(false);
    }
    // Taken only after the queue lock is released: senders post events while holding the transmit
    // lock, so nesting the two the other way round could deadlock.
    std::lock_guard guard(xmitLock_);
    // Tested again, since the queue may have filled up between the two locks; the input then stays
    // paused.
    if (peerHandler_ && !inputPaused_.load())
        peerHandler_->resumeInput();
}

// The argument serves only as a key until it is found in the map, because a cancelled timer's
// event may have been freed. The entry is removed before the event is processed, so a cancel with
// the same id finds nothing. The event does not pass through the queue and may overtake queued
// ones.
int Connection::handle_timeout(const ACE_Time_Value&, const void* act)
{
    std::unique_ptr<ConnectionEvent> event;
    {
        std::lock_guard guard(timerLock_);
        auto found = timers_.find(static_cast<const ConnectionEvent*>(act));
        if (found == timers_.end())
            return 0;
        event = std::move(found->second.second);
        timers_.erase(found);
    }
    traceEvent(event.get(), k_TagConnectionEvents, "Connection::handle_timeout", connectionID_, k_EventProcessed);
    try {
        processEvent(*event);
    } catch (const std::exception& error) {
        TraceError("Connection::handle_timeout", "Exception while processing a timer: %s", error.what());
    } catch (...) {
        TraceError("Connection::handle_timeout", "Unknown exception while processing a timer");
    }
    return 0;
}

int Connection::handle_close(ACE_HANDLE, ACE_Reactor_Mask)
{
    // The reactor knows this object by its notifications and timers, so there is no handle to
    // close.
    return 0;
}

void Connection::processEvent(ConnectionEvent& event)
{
    std::lock_guard guard(processLock_);
    // A timer or event that waited for the lock during the teardown ends here.
    if (tornDown_)
        return;
    // A result of -1 means that the event is not the connection's own; it then goes to the current
    // state, if there is one.
    if (processStateChangeEvents(event) == -1 && state_) {
        if (state_->processEvent(event) != 0)
            TraceLog(k_TagConnection, "Connection::processEvent", "Unprocessed Event: %s while in state %s",
                     typeDisplayString(event.getType()), state_->name());
    }
}

int Connection::processStateChangeEvents(ConnectionEvent& event)
{
    switch (event.getType()) {
    case XMITBUFF_FLUSH_TIMEOUT: {
        // The flag is cleared before the flush, which cancels a running timer by its id and might
        // hit another timer that now has it. The inner block gives the lock back first.
        std::lock_guard guard(xmitLock_);
        xmitTimerRunning_ = false; // it fired: its id may belong to another timer now
    }
        flushXmitBuffer(0);
        return 0;
    // These requests may be refused: a connection in DESTRUCTO ignores a NEW_STATE_CONNECTED that
    // was queued earlier.
    case NEW_STATE_DESTRUCTO: setNewState(DESTRUCTO); return 0;
    case NEW_STATE_DIALING_OUT: setNewState(DIALING_OUT); return 0;
    case NEW_STATE_AWAIT_AUTH_RESPONSE: setNewState(AWAIT_AUTH_RESPONSE); return 0;
    case NEW_STATE_AWAIT_AUTH_MESSAGE: setNewState(AWAIT_AUTH_MESSAGE); return 0;
    case NEW_STATE_CONNECTED: setNewState(CONNECTED); return 0;
    case INITIATE_SHUTDOWN: initiateShutdown(); return 0;
    default: return -1;
    }
}

// Leaves the old state, builds the new one and enters it under the process lock. The lock is taken
// again here when an event caused the change, so it has to be recursive.
void Connection::setNewState(ConnState next)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::setNewState");
    std::lock_guard guard(processLock_);
    if (state_) {
        // A change to the same state does nothing and restarts no timer. Any answer but 1 keeps
        // the old state; DESTRUCTO always gives 0, which makes it final.
        if (state_->state() == next || state_->onExit(next) != 1)
            return;
    }
    std::unique_ptr<ConnStateBase> made;
    switch (next) {
    case NEW: made = std::make_unique<ConnStateNew>(this); break;
    case DIALING_OUT: made = std::make_unique<ConnStateDialingOut>(this); break;
    case DIALING_OUT_RETRY_WAIT: made = std::make_unique<ConnStateDialingOutRetryWait>(this); break;
    case AWAIT_AUTH_MESSAGE: made = std::make_unique<ConnStateAwaitAuthMessage>(this); break;
    case AWAIT_AUTH_RESPONSE: made = std::make_unique<ConnStateAwaitAuthResponse>(this); break;
    case CONNECTED: made = std::make_unique<ConnStateConnected>(this); break;
    case DESTRUCTO: made = std::make_unique<ConnStateDestructo>(this); break;
    default: TraceError("Connection::setNewState", "Attempted to change to unknown state %d", int(next)); break;
    }
    if (!made) {
        // The connection cannot go on without a state: it ends instead.
        TraceError("Connection::setNewState", "FATAL: Could not allocate new Connection State");
        // The old state's onExit runs a second time on this path. That does no harm, as its timer
        // id is already -1. The test keeps a failing DESTRUCTO from recursing without end.
        if (next != DESTRUCTO)
            setNewState(DESTRUCTO);
        return;
    }
    // Destroys the old state, which is why states post their changes. The new one is in place
    // before onEnter, whose calls may lead back to the connection.
    state_ = std::move(made);
    stateStartTime_ = std::chrono::steady_clock::now();
    state_->onEnter();
    dumpState();
    // The sockets hear of the change last. For CONNECTED, onEnter has set the connected flag by
    // then, so a socket made in between has seen the flag already.
    socketManager_.connectionStateChange(next);
}

ConnState Connection::currentState()
{
    std::lock_guard guard(processLock_);
    // A connection that was torn down has no state and reports DESTRUCTO.
    return state_ ? state_->state() : DESTRUCTO;
}

void Connection::initiateShutdown()
{
    // Posting lets any thread ask for the end without taking the process lock or replacing a state
    // that is in use.
    postEvent("Connection::initiateShutdown", NEW_STATE_DESTRUCTO);
}

void Connection::emptyMessageQueue()
{
    // Declared before the guard and so destroyed after it: the events are freed once the queue
    // lock is released.
    std::deque<std::unique_ptr<ConnectionEvent>> taken;
    std::lock_guard guard(eventQueueLock_);
    taken.swap(eventQueue_);
}

// Registers a one-shot timer whose event is owned by the map until it fires or is cancelled.
// Returns the reactor's id, or -1 when there is no memory, the connection is torn down or the
// reactor refuses.
long Connection::schedule_timer(const char* origin, EventType type, const ACE_Time_Value& delay)
{
    std::unique_ptr<ConnectionEvent> event;
    try {
        event = std::make_unique<ConnectionEvent>(type);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    traceEvent(event.get(), k_TagConnectionEvents, origin, connectionID_, k_EventScheduled);
    const ConnectionEvent* key = event.get();
    {
        std::lock_guard guard(timerLock_);
        if (tornDown_)
            return -1;
        // Entered before the reactor knows the timer: it may fire on another thread at once, and
        // handle_timeout drops a timer that it cannot find. The id is -1 until it is known.
        timers_.emplace(key, std::make_pair(-1L, std::move(event)));
    }
    const long id = reactor_->schedule_timer(this, key, delay);
    std::lock_guard guard(timerLock_);
    // Looked up again, as the timer may have fired and removed its entry in the meantime. The id
    // is returned all the same.
    auto found = timers_.find(key);
    if (id == -1) {
        if (found != timers_.end())
            timers_.erase(found);
    } else if (found != timers_.end()) {
        found->second.first = id;
    }
    return id;
}

void Connection::cancel_timer(long timerID)
{
    if (timerID == -1)
        return;
    const ConnectionEvent* key = nullptr;
    {
        std::lock_guard guard(timerLock_);
        for (auto& [event, entry] : timers_)
            if (entry.first == timerID)
                key = event;
    }
    if (!key)
        return; // fired already, and the id may be another timer's by now
    // Only a result of 1 means that the timer will not fire, so only then is its event freed here.
    // Otherwise a dispatch is under way, and handle_timeout takes the entry.
    if (reactor_->cancel_timer(timerID, nullptr, k_DontCallHandleClose) == 1) {
        std::lock_guard guard(timerLock_);
        timers_.erase(key);
    }
}

void Connection::cancelAllTimers()
{
    // The ids are copied first, because cancel_timer takes the timer lock itself and erases from
    // the map being walked.
    std::vector<long> ids;
    {
        std::lock_guard guard(timerLock_);
        for (auto& [event, entry] : timers_)
            if (entry.first != -1)
                ids.push_back(entry.first);
    }
    for (long id : ids)
        cancel_timer(id);
}

// ---- the stream -------------------------------------------------------------------------------------------------

void Connection::attachPeerHandler(PeerHandler* handler)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::attachPeerHandler");
    PeerHandler* old = nullptr;
    {
        std::lock_guard guard(xmitLock_);
        // The connection's own reference is added before the pointer is stored; the caller keeps
        // its reference and drops it separately.
        handler->add_reference();
        old = std::exchange(peerHandler_, handler);
        peerConnectionTime_ = std::chrono::steady_clock::now();
        peerIsSet_ = true;
        ++numPeerConnects_;
        // Closed while the transmit lock is held, so no send can be using the old stream at that
        // moment.
        if (old)
            old->close();
    }
    // Dropped outside the lock, since the last reference may run the handler's destructor.
    if (old)
        old->remove_reference();
}

void Connection::detachPeerHandler()
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::detachPeerHandler");
    PeerHandler* old = nullptr;
    {
        std::lock_guard guard(xmitLock_);
        // Makes a repeated detach harmless: a lost stream is detached by the state that hears of
        // it, then by DESTRUCTO and by the teardown.
        if (!peerIsSet_)
            return;
        old = std::exchange(peerHandler_, nullptr);
        peerIsSet_ = false;
        if (old)
            old->close();
    }
    if (old)
        old->remove_reference();
}

// Returns 1 with the stream's address, or 0 with an empty address when no stream is attached.
int Connection::getPeerAddress(ACE_INET_Addr& address)
{
    std::lock_guard guard(xmitLock_);
    if (!peerHandler_) {
        address = ACE_INET_Addr();
        return 0;
    }
    address = peerHandler_->peerAddress();
    return 1;
}

// Compares address and port with the stored peer address, which setDialoutAddr fills, and not with
// the attached stream's.
int32_t Connection::matchPeer(const ACE_INET_Addr& address) const
{
    return (address.get_ip_address() == peerAddr_.get_ip_address() &&
            address.get_port_number() == peerAddr_.get_port_number())
               ? st::k_Success
               : st::k_NotFound;
}

void Connection::setDialoutAddr(const ServiceInfo& service)
{
    peerAddr_ = serviceToACE_INET_Addr(service);
}

void Connection::setDirection(Direction direction)
{
    if (direction_ != NOT_SET)
        TraceError("Connection::setDirection", "direction_ == NOT_SET");
    direction_ = direction;
}

const char* Connection::directionDisplayString() const
{
    switch (direction_) {
    case NOT_SET: return "NOT_SET";
    case INBOUND: return "INBOUND";
    case OUTBOUND: return "OUTBOUND";
    }
    return "<< UNKNOWN DIRECTION >>";
}

void Connection::dispatchMessage(SarvoXTMessage& message)
{
    socketManager_.dispatchMessage(message);
}

void Connection::refreshLastPing()
{
    std::lock_guard guard(xmitLock_);
    lastPingTime_ = std::chrono::steady_clock::now();
}

void Connection::markConnected()
{
    {
        // Under the socket lock, so that a socket being created either sees the flag or is told of the change.
        std::lock_guard guard(connectionManager_->socketLock());
        connected_.store(true);
    }
    // The silence of the peer is counted from here; otherwise the first heartbeat check might
    // measure from an unset or old time.
    refreshLastPing();
}

MonotonicTime Connection::lastPingTime()
{
    std::lock_guard guard(xmitLock_);
    return lastPingTime_;
}

MonotonicTime Connection::heartbeatSentTime()
{
    std::lock_guard guard(xmitLock_);
    return heartbeatSentTime_;
}

void Connection::dumpState()
{
    if (!traceEnabled(k_TagConnectionDump))
        return;
    // The state is the process lock's, the stream and its times the transmit lock's; a received heartbeat dumps
    // from the stream's thread while another may be processing an event.
    std::lock_guard process(processLock_);
    // Second, as in event handling, where sends happen under the process lock; the reverse order
    // could deadlock.
    std::lock_guard xmit(xmitLock_);
    const char* function = "Connection::dumpState";
    TraceLog(k_TagConnectionDump, function, "Connection..............%p", static_cast<void*>(this));
    TraceLog(k_TagConnectionDump, function, "id......................%d", int(connectionID_));
    TraceLog(k_TagConnectionDump, function, "state...................%s",
             state_ ? state_->name() : ">> UNKNOWN STATE <<");
    TraceLog(k_TagConnectionDump, function, "peer_is_set.............%s", peerIsSet_ ? "yes" : "no");
    TraceLog(k_TagConnectionDump, function, "direction...............%s", directionDisplayString());
    TraceLog(k_TagConnectionDump, function, "num_peer_connects.......%d", int(numPeerConnects_));
    TraceLog(k_TagConnectionDump, function, "create_time.............%s", LocalTimeText(createTime_).c_str());
    TraceLog(k_TagConnectionDump, function, "state_start_time........%s", LocalTimeText(stateStartTime_).c_str());
    TraceLog(k_TagConnectionDump, function, "peer_connection_time....%s", LocalTimeText(peerConnectionTime_).c_str());
    TraceLog(k_TagConnectionDump, function, "last_ping_time..........%s", LocalTimeText(lastPingTime_).c_str());
}

void Connection::readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                 const unsigned char*& position, const unsigned char* end)
{
    SocketAuthenticator* authenticator = connectionManager_->authenticator();
    // Without an authenticator nothing here can read the credentials, so the message is given up
    // as one that cannot be decoded.
    if (!authenticator)
        throw qv::bxl::exception::DeserializationError();
    authenticator->readCredentials(credentials, position, end);
}

// Each overload ties a record type to its event type. The states rely on this pairing when they
// fetch the record by type, so a new message needs both sides to match.
int32_t Connection::post(const char* origin, AuthMessageRecord&& record)
{
    return postEvent(origin, RECVD_AUTH_MESSAGE, std::move(record));
}
int32_t Connection::post(const char* origin, AuthResponseRecord&& record)
{
    return postEvent(origin, RECV_AUTH_RESPONSE, std::move(record));
}
int32_t Connection::post(const char* origin, ServiceConnectRequestRecord&& record)
{
    return postEvent(origin, RECVD_SVC_CONNECT_REQUEST, std::move(record));
}
int32_t Connection::post(const char* origin, ServiceConnectResponseRecord&& record)
{
    return postEvent(origin, RECVD_SVC_CONNECT_RESPONSE, std::move(record));
}
int32_t Connection::post(const char* origin, ServiceDisconnectRecord&& record)
{
    return postEvent(origin, RECVD_SVC_DISCONNECT_REQUEST, std::move(record));
}
int32_t Connection::post(const char* origin, UserChangeRecord&& record)
{
    return postEvent(origin, RECVD_USER_CHANGE_NOTIFICATION, std::move(record));
}

// ---- sockets ----------------------------------------------------------------------------------------------------

void Connection::createOutboundSocket(const ServiceInfo& service, uint8_t version, const ComPtr<ISarvoSession>& session,
                                      const qv::bxl::SmartPtr<ISocketOwner>& owner, qv::bxl::SmartPtr<ISocket>& socket,
                                      StatusChain& status)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::createOutboundSocket");
    status.setCode(st::k_GenericFailure);
    SocketPtr made;
    // The connected flag is read, the socket entered and its request sent in one step under the socket lock, which
    // the entry to CONNECTED takes to set the flag before it tells the sockets.
    std::lock_guard guard(connectionManager_->socketLock());
    // A request may be sent from here, so the transmit lock is taken inside the socket lock and
    // must not be held by a thread that then asks for the socket lock.
    socketManager_.createOutboundSocket(connected_.load(), service, version, session, owner, socket, made, status);
}

// Opens a service for the peer in stages: the directory accepts, the peer is authenticated, and
// the socket is entered in the table. The local id is written only when all have passed; each
// failure leaves a failing status for the answer.
void Connection::connectRemotePeerToService(const qv::bxl::WideString& serviceName, uint16_t requestingSocketID,
                                            uint16_t& localSocketID, uint8_t requestedVersion, uint8_t& serviceVersion,
                                            const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                            StatusChain& status)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::connectRemotePeerToService");
    status.setCode(st::k_GenericFailure);
    SocketPtr socket;

    ServiceDirectory* directory = connectionManager_->directory();
    if (!directory)
        return;
    // The directory decides whether and when a socket is made. The counted pointer outside the
    // lambda owns it, and the directory receives a plain pointer, or null on failure.
    const auto makeSocket = [&](StatusChain& made) -> SarvoXTSocket* {
        socketManager_.createInboundSocket(requestingSocketID, requestedVersion, socket, made);
        return made.failed() ? nullptr : socket.get();
    };
    const bool taken = directory->connectToService(serviceName, makeSocket, requestedVersion, serviceVersion, status);
    if (status.failed() || !taken) {
        // A refusal without a code of its own gets the generic one, so that the peer is never told
        // of success.
        if (!status.failed())
            status.setCode(st::k_GenericFailure);
        if (socket)
            socket->shutdown(status.code());
        return;
    }

    SocketAuthenticator* authenticator = connectionManager_->authenticator();
    // With credentials the peer is judged by them, without them by its host address, which is
    // given as 0 if the stream is gone. With no authenticator every peer is accepted.
    if (authenticator) {
        if (credentials) {
            authenticator->authenticate(*socket, credentials, status);
        } else {
            ACE_INET_Addr peer;
            const uint32_t address = getPeerAddress(peer) ? peer.get_ip_address() : 0;
            authenticator->authenticateHost(*socket, address, status);
        }
    } else {
        status.setCode(st::k_Success);
    }
    // Entered only once the authentication call has not failed, so a refused socket never gets
    // into the table.
    if (!status.failed() && socketManager_.addSocket(*socket) != 0)
        status.setCode(st::k_AddSocketFailed);
    if (status.failed()) {
        // The service accepted already: its owner hears the end, and the socket leaves with no request behind it.
        if (authenticator)
            authenticator->cancelRequest(*socket);
        socket->shutdown(status.code());
        return;
    }
    socket->setState(k_SocketConnected);
    localSocketID = socket->localSocketID();
}

// ---- transmit path ----------------------------------------------------------------------------------------------

bool Connection::controlQueueExceeded()
{
    // Other threads pass this check at once. Reactor threads must not wait for the queue to
    // shrink, so for them an excess is treated by both sends as a lost peer. The caller holds the
    // transmit lock.
    if (!onReactorThread() || !peerHandler_)
        return false;
    // The larger value counts: with an option of 1 MiB the limit is 16 MiB, with one of 64 MiB it
    // is 64 MiB.
    const uint64_t limit =
        std::max<uint64_t>(k_ControlQueueLimit, uint64_t(Options::integer(Option::Xmitter_MaxBytesToEnqueue)));
    return peerHandler_->bytesAlreadyEnqueuedForSending() > limit;
}

// Passes the current block on if it is forced or full, and otherwise leaves it to the flush timer.
// The caller must hold the transmit lock exactly once if a wait is possible. The current block may
// be another one, or null, afterwards.
void Connection::trySendXmitBlock(bool force, uint32_t timeoutMs, StatusChain& status)
{
    status.setCode(st::k_Success);
    if (!xmitBlock_)
        return status.setCode(st::k_NotConnected);
    // A reactor thread never waits for a block that only a reactor thread writes.
    const bool wait = force && timeoutMs != 0 && !onReactorThread();
    // With a block of 4096 bytes and a header of 32, the limit is 4064: 4000 bytes wait for more
    // or for the timer, while 4070 go out at once.
    if (!force && xmitBlock_->length() < xmitBlockLimit_) {
        startXmitTimerIfNeeded(status);
        return;
    }
    // This call's reference; the block takes one of its own.
    std::unique_ptr<BlockOnSendEvent, void (*)(BlockOnSendEvent*)> completion(
        wait ? new BlockOnSendEvent : nullptr, [](BlockOnSendEvent* event) { event->release(); });
    // Attached before the block is handed over, because it may be written and returned to the pool
    // right away.
    if (completion)
        xmitBlock_->completion(completion.get());
    // The replacement comes first. If none can be had, this block still goes out, and later sends
    // find null and report no connection.
    XmitBuffer* block = std::exchange(xmitBlock_, xmitBufferFactory_->getBuffer());
    // From here on the block belongs to the handler, also when the put fails. Only when there is
    // no handler does it go back to the pool here, which signals its completion.
    const int put = peerHandler_ ? peerHandler_->nonblk_put_with_queue_check(block) : -1;
    if (!peerHandler_)
        xmitBufferFactory_->returnBuffer(block);
    if (put == -1) {
        TraceLog(k_TagConnection, "Connection::trySendXmitBlock",
                 "trySendXmitBlock failed due to socket error. errno=%X", unsigned(errno));
        status.setCode(st::k_NotConnected);
        postEvent("Connection::trySendXmitBlock", PEER_DISCONNECTED); // a post never waits
        return;
    }
    if (!wait)
        return;
    // The transmit lock is held once by the caller; it is given up while waiting.
    xmitLock_.unlock();
    const bool done = completion->wait(timeoutMs);
    xmitLock_.lock();
    // After a time-out the block still has its own reference to the completion, so a later signal
    // reaches a live object. The bytes may still go out.
    if (!done)
        status.setCode(st::k_Timeout);
    else if (!completion->written())
        status.setCode(st::k_NotConnected);
}

void Connection::send(const char* data, uint32_t length, bool flush, StatusChain& status)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::send(char, len)");
    status.setCode(st::k_GenericFailure);
    // Held for the whole message, so that the pieces of two messages never mix.
    std::lock_guard guard(xmitLock_);
    if (!peerIsSet_ || !xmitBlock_)
        return SetNoPeer(status);
    if (controlQueueExceeded()) {
        status.setCode(st::k_NotConnected);
        postEvent("Connection::send(char, len)", PEER_DISCONNECTED);
        return;
    }
    // A message split over blocks has its last block go out at once, whatever `flush` says.
    const bool split = length > uint32_t(xmitBlock_->space());
    uint32_t remaining = length;
    const char* from = data;
    while (true) {
        if (!xmitBlock_)
            return status.setCode(st::k_NotConnected);
        // With 1000 bytes of space, 2500 to send and blocks of 2048, the pieces are 1000 and 1500.
        // A full block gives a piece of 0, is sent, and the loop goes on with a fresh one.
        const uint32_t chunk = std::min(remaining, uint32_t(xmitBlock_->space()));
        std::copy_n(from, chunk, xmitBlock_->wr_ptr());
        xmitBlock_->wr_ptr(chunk);
        from += chunk;
        remaining -= chunk;
        // The time-out of 0 means that this send never waits, even when it flushes.
        trySendXmitBlock(remaining == 0 ? (flush || split) : true, 0, status);
        if (remaining == 0 || status.failed())
            return;
    }
}

void Connection::send(SarvoXTMessage& message, bool blocking, uint32_t timeoutMs, StatusChain& status)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::send(msg)");
    status.setCode(st::k_Success);
    std::lock_guard guard(xmitLock_);
    if (!peerIsSet_ || !xmitBlock_ || !peerHandler_)
        return SetNoPeer(status);
    const uint64_t queued = peerHandler_->bytesAlreadyEnqueuedForSending();
    // Refused before anything is written, so the caller can repeat the whole message. With a limit
    // of 1000000 and 990000 queued, a body of 20000 is refused and one of 10000 still passes.
    if (!blocking && queued + message.bodyLength() > uint64_t(Options::integer(Option::Xmitter_MaxBytesToEnqueue))) {
        TraceLog(k_TagFlowControl, "Connection::send(msg)", "Too much data already enqueued for sending");
        return status.setCode(st::k_SendQueueFull);
    }
    if (blocking && controlQueueExceeded()) {
        status.setCode(st::k_NotConnected);
        postEvent("Connection::send(msg)", PEER_DISCONNECTED);
        return;
    }
    const uint32_t header = SarvoXTMessage::k_HeaderSize;
    // A message split over blocks has its last block go out at once, whatever `blocking` says.
    const bool split = uint64_t(header) + message.bodyLength() > uint64_t(xmitBlock_->space());
    // The header is written in one piece, so a block without room for it goes out first.
    while (!status.failed() && xmitBlock_ && uint32_t(xmitBlock_->space()) < header)
        trySendXmitBlock(true, 0, status);
    if (status.failed())
        return;
    if (!xmitBlock_)
        return status.setCode(st::k_NotConnected);
    message.writeHeader(reinterpret_cast<uint8_t*>(xmitBlock_->wr_ptr()));
    xmitBlock_->wr_ptr(header);

    uint32_t left = message.bodyLength();
    uint32_t written = 0;
    // A message without a body ends with its header, and a blocking sender waits on that block.
    if (left == 0)
        return trySendXmitBlock(blocking, timeoutMs, status);
    while (!status.failed()) {
        if (!xmitBlock_)
            return status.setCode(st::k_NotConnected);
        const uint32_t chunk = std::min(left, uint32_t(xmitBlock_->space()));
        // The header may have filled the block exactly; the body then starts in the next one.
        if (chunk == 0) {
            trySendXmitBlock(true, 0, status);
            continue;
        }
        std::copy_n(message.body_ + written, chunk, xmitBlock_->wr_ptr());
        xmitBlock_->wr_ptr(chunk);
        const bool last = chunk == left;
        // Only the last piece can wait. Its block is queued behind the others, and since the
        // earlier calls do not give up the lock, no other message gets between them. With 1000
        // bytes of space, a header of 16, blocks of 2048 and a body of 5000, the pieces are 984,
        // 2048 and 1968.
        trySendXmitBlock(last ? (blocking || split) : true, last && blocking ? timeoutMs : 0, status);
        if (!status.failed()) {
            left -= chunk;
            written += chunk;
            if (last)
                break;
        }
    }
}

uint64_t Connection::queuedBytes()
{
    std::lock_guard guard(xmitLock_);
    // Counts what the handler holds; bytes still gathering in the current block are not included.
    return peerHandler_ ? peerHandler_->bytesAlreadyEnqueuedForSending() : 0;
}

void Connection::flushXmitBuffer(uint32_t timeoutMs)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::flushXmitBuffer");
    std::lock_guard guard(xmitLock_);
    // The block goes out now, so its timer is no longer needed. If the bytes have to stay, the
    // next unforced send starts a new one.
    cancelXmitTimer();
    if (!xmitBlock_ || xmitBlock_->length() == 0)
        return;
    TraceLog(k_TagConnection, "Connection::flushXmitBuffer", "flushing xmit buffer");
    // Without a stream handler the data stays in the block: nobody could write it now.
    if (!peerHandler_)
        return;
    StatusChain status;
    // The status is dropped: a failed put has already posted PEER_DISCONNECTED.
    trySendXmitBlock(true, timeoutMs, status);
}

void Connection::startXmitTimerIfNeeded(StatusChain& status)
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::startTimerIfNeeded");
    std::lock_guard guard(xmitLock_);
    // A running timer is not restarted, so a steady trickle of small sends cannot postpone the
    // flush. A forced send leaves the timer running, and it may then flush the next block early.
    if (xmitTimerRunning_ || !xmitBlock_ || xmitBlock_->length() == 0)
        return;
    // The transmit lock is held until the flag is set below. A timer that fires at once must take
    // it to clear the flag, so the two cannot happen in the wrong order.
    const long id = schedule_timer("Connection::startTimerIfNeeded", XMITBUFF_FLUSH_TIMEOUT, xmitFlushInterval_);
    if (id == -1) {
        status.setCode(st::k_QueueFailure);
        TraceError("Connection::startTimerIfNeeded", "Failed to schedule xmitTimer");
        return;
    }
    xmitTimerRunning_ = true;
    xmitTimerID_ = id;
}

void Connection::cancelXmitTimer()
{
    FunctionTrace trace(k_TagConnectionFn, "Connection::cancelXmitTimer");
    std::lock_guard guard(xmitLock_);
    if (!xmitTimerRunning_)
        return;
    // Cancels by id, which is valid only while the flag is set; the flag is therefore tested first
    // and cleared afterwards.
    cancel_timer(xmitTimerID_);
    xmitTimerRunning_ = false;
}

} // namespace qv::sarvoXT::XTCore
