#include "platform/rpc/Server.h"

#include "platform/rpc/Pdu.h"
#include "platform/rpc/Socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace rpc {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

struct Registration
{
    const ServerInterface* interface = nullptr;
    bool removed = false; // the interface may be gone: never touch it then
    unsigned running = 0;
};

/// A request whose fragments have all arrived, waiting for a thread to run it.
struct PendingCall
{
    uint64_t connection = 0;
    /// Set when nothing else is queued for the connection: the thread of the call may then send its reply itself, which
    /// spares the reply a trip through the leader. The socket stays open while the call holds it.
    std::shared_ptr<Socket> direct;
    pdu::Call reply;
    uint16_t maxTransmit = pdu::kMinimumFragment;
    uint16_t operation = 0;
    std::vector<uint8_t> stub;
    std::shared_ptr<Registration> registration;
};

struct Completion
{
    uint64_t connection = 0;
    std::vector<uint8_t> bytes;
    size_t sent = 0; // by the thread of the call itself
};

/// The fragments of one request received so far.
struct Assembly
{
    uint32_t callId = 0;
    uint16_t contextId = 0;
    uint16_t operation = 0;
    DataRepresentation representation;
    std::vector<uint8_t> stub;
    bool discarding = false; // too large: answered with a fault, the rest is read and dropped
};

struct Connection
{
    std::shared_ptr<Socket> socket;
    uint16_t localPort = 0;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    size_t sent = 0;
    bool bound = false;
    uint8_t minor = 0;
    uint16_t maxTransmit = pdu::kMinimumFragment;
    uint32_t associationGroup = 0;
    std::map<uint16_t, std::shared_ptr<Registration>> contexts;
    std::optional<Assembly> assembly;
    bool busy = false;    // a call of this connection is queued or running
    bool knocked = false; // the next request came while busy: the leader waits for the completion, not the socket
    bool closing = false; // closed once the output has left
    bool dead = false;
};

/// Sends what the socket takes without waiting; the count sent.
size_t SendNow(const Socket& socket, std::span<const uint8_t> bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count =
            send(socket.Descriptor(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count <= 0)
            break; // the leader sends the rest, or finds the connection gone
        sent += static_cast<size_t>(count);
    }
    return sent;
}

uint16_t NegotiatedFragment(uint16_t proposed)
{
    return std::max(proposed, pdu::kMinimumFragment);
}

bool Supports(const Registration& registration, const SyntaxId& asked)
{
    const SyntaxId& offered = registration.interface->id;
    return offered.uuid == asked.uuid && offered.major == asked.major && asked.minor <= offered.minor;
}

} // namespace

class Server::Impl
{
public:
    Impl();
    ~Impl();

    Status AddEndpoint(const std::string& address, uint16_t port, int* systemError);
    uint16_t Port() const;
    Status Register(const ServerInterface& interface);
    Status Unregister(const ServerInterface* interface, bool waitForCalls);
    Status Listen(unsigned maxCalls);
    Status StopListening();
    Status WaitStopped();
    bool Listening() const;

private:
    enum class State
    {
        idle,
        listening,
        stopping,
    };

    void Wake();
    void RunThread();
    void Lead(std::unique_lock<std::mutex>& lock);
    void RunCall(std::unique_lock<std::mutex>& lock, size_t wakeups = 0);
    std::vector<uint8_t> Execute(PendingCall& call);

    // Everything below runs on the leading thread alone.
    void Accept(int listener);
    void TakeCompletions();
    void ReadInput(Connection& connection);
    void Flush(Connection& connection);
    void ProcessInput(uint64_t id, Connection& connection);
    void Handle(uint64_t id, Connection& connection, const pdu::Header& header, std::span<const uint8_t> bytes);
    void HandleBind(Connection& connection, const pdu::Header& header, std::span<const uint8_t> bytes);
    void HandleRequest(uint64_t id, Connection& connection, const pdu::Header& header, std::span<const uint8_t> bytes);
    void Dispatch(uint64_t id, Connection& connection, Assembly call);
    std::shared_ptr<Registration> Find(const SyntaxId& syntax);

    mutable std::mutex m_mutex;
    std::condition_variable m_work;    // idle threads: nobody leads, a call is queued, or the server stops
    std::condition_variable m_changed; // the last call of a removed interface ended, a stop was asked for or done
    State m_state = State::idle;
    bool m_joining = false;
    std::vector<std::pair<std::string, uint16_t>> m_endpoints;
    std::vector<Socket> m_listeners;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    std::deque<PendingCall> m_queue;
    std::vector<Completion> m_completions;
    std::vector<std::thread> m_threads;
    unsigned m_maxCalls = kDefaultMaxCalls;
    unsigned m_runningCalls = 0;
    bool m_led = false;               // a thread serves the connections; handing this on passes them with the mutex
    bool m_completionAwaited = false; // the leader sleeps until a knocked connection's call completes
    Socket m_wakeRead;
    Socket m_wakeWrite;

    std::map<uint64_t, Connection> m_connections;
    uint64_t m_nextConnection = 1;
    uint32_t m_nextGroup = 1;
    std::vector<uint8_t> m_chunk;
    bool m_acceptPaused = false; // out of descriptors: accept again once a connection has closed
};

Server::Impl::Impl()
{
    int pipe[2];
    if (pipe2(pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = Socket(pipe[0]);
        m_wakeWrite = Socket(pipe[1]);
    }
}

Server::Impl::~Impl()
{
    StopListening();
    WaitStopped();
}

Status Server::Impl::AddEndpoint(const std::string& address, uint16_t port, int* systemError)
{
    const std::lock_guard lock(m_mutex);
    const auto endpoint = std::make_pair(address, port);
    if (port != 0 && std::ranges::find(m_endpoints, endpoint) != m_endpoints.end())
        return status::kOk;
    Status status = status::kOk;
    Socket listener = rpc::Listen(address, port, status, systemError);
    if (status != status::kOk)
        return status;
    m_endpoints.push_back(endpoint);
    m_listeners.push_back(std::move(listener));
    Wake();
    return status::kOk;
}

uint16_t Server::Impl::Port() const
{
    const std::lock_guard lock(m_mutex);
    return m_listeners.empty() ? 0 : LocalPort(m_listeners.front());
}

Status Server::Impl::Register(const ServerInterface& interface)
{
    const std::lock_guard lock(m_mutex);
    for (const auto& registration : m_registrations) {
        if (registration->interface->id == interface.id)
            return registration->interface == &interface ? status::kOk : status::kAlreadyRegistered;
    }
    m_registrations.push_back(std::make_shared<Registration>(Registration{.interface = &interface}));
    return status::kOk;
}

Status Server::Impl::Unregister(const ServerInterface* interface, bool waitForCalls)
{
    std::unique_lock lock(m_mutex);
    std::vector<std::shared_ptr<Registration>> removed;
    std::erase_if(m_registrations, [&](const std::shared_ptr<Registration>& registration) {
        if (interface && registration->interface != interface)
            return false;
        registration->removed = true;
        removed.push_back(registration);
        return true;
    });
    if (removed.empty())
        return status::kUnknownInterface;
    if (waitForCalls) {
        m_changed.wait(lock, [&] {
            return std::ranges::all_of(removed, [](const auto& registration) { return registration->running == 0; });
        });
    }
    return status::kOk;
}

Status Server::Impl::Listen(unsigned maxCalls)
{
    std::unique_lock lock(m_mutex);
    while (m_state == State::stopping) {
        lock.unlock();
        WaitStopped();
        lock.lock();
    }
    if (m_state == State::listening)
        return status::kAlreadyListening;
    if (m_listeners.empty())
        return status::kNoEndpoints;
    if (!m_wakeRead)
        return status::kOutOfResources;

    m_state = State::listening;
    m_maxCalls = std::max(maxCalls, 1u);
    try {
        // One thread more than calls, so that one is always free to serve the connections.
        for (unsigned index = 0; index <= m_maxCalls; ++index)
            m_threads.emplace_back([this] { RunThread(); });
    } catch (const std::system_error&) {
        lock.unlock();
        StopListening();
        WaitStopped();
        return status::kOutOfResources;
    }
    return status::kOk;
}

Status Server::Impl::StopListening()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_state != State::listening)
            return status::kNotListening;
        m_state = State::stopping;
        Wake();
    }
    m_work.notify_all();
    m_changed.notify_all();
    return status::kOk;
}

Status Server::Impl::WaitStopped()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::idle)
        return status::kNotListening;
    m_changed.wait(lock, [this] { return m_state != State::listening; });
    if (m_joining) {
        m_changed.wait(lock, [this] { return m_state == State::idle; });
        return status::kOk;
    }
    m_joining = true;
    lock.unlock();

    for (std::thread& thread : m_threads)
        thread.join();
    m_connections.clear(); // no thread is left to lead

    lock.lock();
    m_threads.clear();
    m_led = false;
    m_completionAwaited = false;
    m_runningCalls = 0;
    m_listeners.clear();
    m_endpoints.clear();
    m_queue.clear();
    m_completions.clear();
    m_state = State::idle;
    m_joining = false;
    lock.unlock();
    m_changed.notify_all();
    return status::kOk;
}

bool Server::Impl::Listening() const
{
    const std::lock_guard lock(m_mutex);
    return m_state == State::listening;
}

void Server::Impl::Wake()
{
    const uint8_t byte = 0;
    [[maybe_unused]] const auto ignored = write(m_wakeWrite.Descriptor(), &byte, 1); // a full pipe wakes already
}

// Leader and followers: the thread that finds a whole request runs it itself and leaves the connections to an idle
// thread, so that a call costs no hand-off between receiving it and answering it. Only the leader touches the
// connections, and leadership passes under the mutex.
void Server::Impl::RunThread()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] {
            return m_state != State::listening || !m_led || (!m_queue.empty() && m_runningCalls < m_maxCalls);
        });
        if (m_state != State::listening)
            return;
        if (!m_led)
            Lead(lock);
        else
            RunCall(lock);
    }
}

/// Runs the front call of the queue with the lock released, after waking `wakeups` idle threads; returns with the
/// lock held.
void Server::Impl::RunCall(std::unique_lock<std::mutex>& lock, size_t wakeups)
{
    PendingCall call = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_runningCalls;
    const bool admitted = !call.registration->removed;
    if (admitted)
        ++call.registration->running;
    lock.unlock();
    // Woken once the mutex is free, so that they do not wake only to wait for it.
    for (; wakeups > 0; --wakeups)
        m_work.notify_one();

    std::vector<uint8_t> reply;
    if (!admitted) {
        reply = pdu::EncodeFault(call.reply.callId, call.reply.contextId, fault::kUnknownInterface, true,
                                 call.reply.representation, call.reply.minor);
    } else {
        reply = Execute(call);
    }
    const size_t sent = call.direct ? SendNow(*call.direct, reply) : 0;
    call.direct.reset();

    lock.lock();
    // Only an unregistering thread waits for calls to end; waking the waiters of a stop for every call would cost
    // each call a further thread wake-up.
    if (admitted && --call.registration->running == 0 && call.registration->removed)
        m_changed.notify_all();
    --m_runningCalls;
    // The leader watches the connection again by itself: it needs waking only for what is left to send, or when the
    // next request came before this completion.
    const bool unsent = sent < reply.size();
    if (unsent)
        m_completions.push_back({call.connection, std::move(reply), sent});
    else
        m_completions.push_back({call.connection}); // the reply has left; only the connection's turn is news
    if (unsent || m_completionAwaited)
        Wake();
}

std::vector<uint8_t> Server::Impl::Execute(PendingCall& call)
{
    NdrReader in(call.stub, call.reply.representation.integers);
    NdrWriter out(call.reply.representation.integers);
    uint32_t faultStatus = 0;
    try {
        call.registration->interface->procedures[call.operation](in, out);
        if (out.Size() > pdu::kMaxMessageSize)
            faultStatus = fault::kResultTooBig;
    } catch (const Fault& fault) {
        faultStatus = fault.GetStatus();
    } catch (const std::bad_alloc&) {
        faultStatus = fault::kRemoteNoMemory;
    } catch (...) {
        faultStatus = fault::kCallFailed;
    }
    if (faultStatus != 0) {
        return pdu::EncodeFault(call.reply.callId, call.reply.contextId, faultStatus,
                                faultStatus == fault::kBadStubData, call.reply.representation, call.reply.minor);
    }
    return pdu::EncodeFragments(call.reply, out.Bytes(), call.maxTransmit);
}

/// Serves the connections until a whole request is there and a call may start, or the server stops; returns with the
/// lock held, having given up the lead.
void Server::Impl::Lead(std::unique_lock<std::mutex>& lock)
{
    m_led = true;
    lock.unlock();
    m_chunk.resize(kReadChunk);
    std::vector<pollfd> entries;
    std::vector<uint64_t> ids;
    for (;;) {
        entries.assign(1, pollfd{.fd = m_wakeRead.Descriptor(), .events = POLLIN});
        size_t listeners = 0;
        {
            lock.lock();
            if (m_state != State::listening) {
                // Closed with the mutex held, so that no later leader finds them half gone.
                m_connections.clear();
                m_led = false;
                return;
            }
            if (!m_queue.empty() && m_runningCalls < m_maxCalls) {
                m_led = false;
                // One idle thread leads next; any other may take what else is queued.
                return RunCall(lock, m_queue.size());
            }
            for (const Socket& listener : m_listeners)
                entries.push_back({.fd = listener.Descriptor(), .events = m_acceptPaused ? short{0} : short{POLLIN}});
            listeners = m_listeners.size();
            lock.unlock();
        }
        ids.clear();
        bool knocked = false;
        for (const auto& [id, connection] : m_connections) {
            short events = 0;
            // A busy connection is watched, not read, so that its next request wakes this thread; once that came, its
            // call's completion does.
            if (!connection.closing && !connection.knocked)
                events |= POLLIN;
            if (connection.sent < connection.output.size())
                events |= POLLOUT;
            knocked = knocked || connection.knocked;
            entries.push_back({.fd = connection.socket->Descriptor(), .events = events});
            ids.push_back(id);
        }
        int timeout = -1;
        {
            const std::lock_guard guard(m_mutex);
            m_completionAwaited = knocked;
            if (!m_completions.empty())
                timeout = 0;
        }

        if (poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) {
            // The connections cannot be watched any more; the lead stays taken, so nobody tries again.
            lock.lock();
            return;
        }
        if (entries[0].revents) {
            uint8_t drained[64];
            while (read(m_wakeRead.Descriptor(), drained, sizeof drained) > 0) {
            }
        }
        TakeCompletions();
        for (size_t index = 1; index <= listeners; ++index) {
            if (entries[index].revents & POLLIN)
                Accept(entries[index].fd);
        }
        for (size_t index = 0; index < ids.size(); ++index) {
            const auto found = m_connections.find(ids[index]);
            const short events = entries[1 + listeners + index].revents;
            if (found == m_connections.end() || events == 0)
                continue;
            Connection& connection = found->second;
            if (events & POLLOUT)
                Flush(connection);
            if ((events & POLLIN) && connection.busy)
                connection.knocked = true;
            else if (events & POLLIN)
                ReadInput(connection);
            else if (events & (POLLERR | POLLHUP | POLLNVAL))
                connection.dead = true;
            ProcessInput(found->first, connection);
        }
        if (std::erase_if(m_connections, [](const auto& entry) {
                const Connection& connection = entry.second;
                return connection.dead || (connection.closing && connection.sent == connection.output.size());
            }) > 0)
            m_acceptPaused = false;
    }
}

void Server::Impl::Accept(int listener)
{
    for (;;) {
        Socket socket(accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket) {
            // A waiting connection that cannot be taken would wake the loop at once, again and again.
            m_acceptPaused = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            return;
        }
        PrepareConnection(socket);
        Connection connection;
        connection.localPort = LocalPort(socket);
        connection.socket = std::make_shared<Socket>(std::move(socket));
        m_connections.emplace(m_nextConnection++, std::move(connection));
    }
}

void Server::Impl::TakeCompletions()
{
    std::vector<Completion> completions;
    {
        const std::lock_guard lock(m_mutex);
        completions.swap(m_completions);
    }
    for (Completion& completion : completions) {
        const auto found = m_connections.find(completion.connection);
        if (found == m_connections.end())
            continue; // the peer went away during its call
        Connection& connection = found->second;
        connection.busy = false;
        connection.knocked = false;
        connection.output.insert(connection.output.end(), completion.bytes.begin() + completion.sent,
                                 completion.bytes.end());
        Flush(connection);
        ProcessInput(found->first, connection);
    }
}

void Server::Impl::ReadInput(Connection& connection)
{
    const ssize_t received = recv(connection.socket->Descriptor(), m_chunk.data(), m_chunk.size(), 0);
    if (received > 0)
        connection.input.insert(connection.input.end(), m_chunk.begin(), m_chunk.begin() + received);
    else if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        connection.dead = true;
}

void Server::Impl::Flush(Connection& connection)
{
    while (connection.sent < connection.output.size()) {
        const ssize_t sent = send(connection.socket->Descriptor(), connection.output.data() + connection.sent,
                                  connection.output.size() - connection.sent, MSG_NOSIGNAL);
        if (sent > 0) {
            connection.sent += static_cast<size_t>(sent);
        } else {
            if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                connection.dead = true;
            return;
        }
    }
    connection.output.clear();
    connection.sent = 0;
}

void Server::Impl::ProcessInput(uint64_t id, Connection& connection)
{
    while (!connection.busy && !connection.closing && !connection.dead) {
        if (connection.input.size() < pdu::kHeaderSize)
            return;
        const auto header = pdu::ReadHeader(connection.input);
        if (!header) {
            if (!connection.bound && pdu::PeekVersion(connection.input) != pdu::kVersion) {
                const auto nak = pdu::EncodeBindNak(0, pdu::NakReason::protocolVersionNotSupported, {}, 0);
                connection.output.insert(connection.output.end(), nak.begin(), nak.end());
                Flush(connection);
            }
            connection.closing = true;
            return;
        }
        if (connection.input.size() < header->fragmentLength)
            return;
        Handle(id, connection, *header, std::span(connection.input).first(header->fragmentLength));
        connection.input.erase(connection.input.begin(), connection.input.begin() + header->fragmentLength);
    }
}

void Server::Impl::Handle(uint64_t id, Connection& connection, const pdu::Header& header,
                          std::span<const uint8_t> bytes)
{
    switch (header.type) {
    case pdu::Type::bind:
    case pdu::Type::alterContext: HandleBind(connection, header, bytes); break;
    case pdu::Type::request: HandleRequest(id, connection, header, bytes); break;
    case pdu::Type::orphaned:
        if (connection.assembly && connection.assembly->callId == header.callId)
            connection.assembly.reset();
        break;
    case pdu::Type::cancel: break; // a call that has reached its thread runs to its end
    default: connection.closing = true; break;
    }
    Flush(connection);
}

void Server::Impl::HandleBind(Connection& connection, const pdu::Header& header, std::span<const uint8_t> bytes)
{
    const bool alter = header.type == pdu::Type::alterContext;
    const auto refuse = [&](pdu::NakReason reason) {
        // An alter_context that cannot be answered ends the association; a bind is refused in its own words.
        if (!alter) {
            const auto nak = pdu::EncodeBindNak(header.callId, reason, header.representation, header.minor);
            connection.output.insert(connection.output.end(), nak.begin(), nak.end());
        }
        connection.closing = alter || connection.bound;
    };
    if (alter != connection.bound)
        return refuse(pdu::NakReason::notSpecified);
    if (header.authLength != 0)
        return refuse(pdu::NakReason::authenticationNotRecognized);
    const auto bind = pdu::ReadBind(bytes, header);
    if (!bind) {
        refuse(pdu::NakReason::notSpecified);
        connection.closing = true;
        return;
    }

    pdu::BindAck ack;
    if (!alter) {
        connection.bound = true;
        connection.minor = header.minor;
        connection.maxTransmit = NegotiatedFragment(bind->maxReceive);
        connection.associationGroup = bind->associationGroup != 0 ? bind->associationGroup : m_nextGroup++;
        ack.secondaryAddress = std::to_string(connection.localPort);
    }
    ack.maxTransmit = connection.maxTransmit;
    ack.maxReceive = NegotiatedFragment(bind->maxTransmit);
    ack.associationGroup = connection.associationGroup;
    for (const pdu::ContextElement& element : bind->contexts) {
        pdu::ContextAnswer answer{.result = pdu::ContextResult::providerRejection};
        const auto registration = Find(element.abstract);
        if (!registration) {
            answer.reason = pdu::RejectReason::abstractSyntaxNotSupported;
        } else if (std::ranges::find(element.transfers, NdrSyntax()) == element.transfers.end()) {
            answer.reason = pdu::RejectReason::transferSyntaxesNotSupported;
        } else {
            answer.result = pdu::ContextResult::accepted;
            answer.transfer = NdrSyntax();
            connection.contexts[element.id] = registration;
        }
        ack.answers.push_back(answer);
    }
    const auto type = alter ? pdu::Type::alterContextResponse : pdu::Type::bindAck;
    const auto reply = pdu::EncodeBindAck(type, header.callId, ack, header.representation, connection.minor);
    connection.output.insert(connection.output.end(), reply.begin(), reply.end());
}

void Server::Impl::HandleRequest(uint64_t id, Connection& connection, const pdu::Header& header,
                                 std::span<const uint8_t> bytes)
{
    const auto answerFault = [&](uint16_t contextId, uint32_t status) {
        const auto fault =
            pdu::EncodeFault(header.callId, contextId, status, true, header.representation, connection.minor);
        connection.output.insert(connection.output.end(), fault.begin(), fault.end());
    };
    const auto request = pdu::ReadRequest(bytes, header);
    if (!connection.bound || header.authLength != 0 || !request) {
        answerFault(request ? request->contextId : 0, fault::kProtocolError);
        connection.closing = true;
        return;
    }
    if (header.flags & pdu::flag::kFirstFragment) {
        if (connection.assembly) {
            connection.closing = true;
            return;
        }
        connection.assembly = Assembly{.callId = header.callId,
                                       .contextId = request->contextId,
                                       .operation = request->operation,
                                       .representation = header.representation};
    } else if (!connection.assembly || connection.assembly->callId != header.callId) {
        connection.closing = true;
        return;
    }

    Assembly& assembly = *connection.assembly;
    if (!assembly.discarding) {
        if (assembly.stub.size() + request->stub.size() > pdu::kMaxMessageSize) {
            assembly.discarding = true;
            assembly.stub = {};
            answerFault(assembly.contextId, fault::kRemoteNoMemory);
        } else {
            assembly.stub.insert(assembly.stub.end(), request->stub.begin(), request->stub.end());
        }
    }
    if (!(header.flags & pdu::flag::kLastFragment))
        return;
    Assembly call = std::move(assembly);
    connection.assembly.reset();
    if (!call.discarding)
        Dispatch(id, connection, std::move(call));
}

void Server::Impl::Dispatch(uint64_t id, Connection& connection, Assembly call)
{
    const auto answerFault = [&](uint32_t status) {
        const auto fault =
            pdu::EncodeFault(call.callId, call.contextId, status, true, call.representation, connection.minor);
        connection.output.insert(connection.output.end(), fault.begin(), fault.end());
    };
    if (!call.representation.Supported())
        return answerFault(fault::kUnsupportedType);
    const auto context = connection.contexts.find(call.contextId);
    if (context == connection.contexts.end())
        return answerFault(fault::kUnknownInterface);

    PendingCall pending{.connection = id,
                        .reply = {.type = pdu::Type::response,
                                  .callId = call.callId,
                                  .contextId = call.contextId,
                                  .representation = call.representation,
                                  .minor = connection.minor},
                        .maxTransmit = connection.maxTransmit,
                        .operation = call.operation,
                        .stub = std::move(call.stub),
                        .registration = context->second};
    if (connection.sent == connection.output.size())
        pending.direct = connection.socket;
    {
        const std::lock_guard lock(m_mutex);
        const Registration& registration = *pending.registration;
        if (registration.removed)
            return answerFault(fault::kUnknownInterface);
        if (call.operation >= registration.interface->procedures.size())
            return answerFault(fault::kOperationOutOfRange);
        m_queue.push_back(std::move(pending));
    }
    connection.busy = true; // the leader runs it, or hands it on, once this round of the connections is done
}

std::shared_ptr<Registration> Server::Impl::Find(const SyntaxId& syntax)
{
    const std::lock_guard lock(m_mutex);
    for (const auto& registration : m_registrations) {
        if (Supports(*registration, syntax))
            return registration;
    }
    return nullptr;
}

Server::Server() : m_impl(std::make_unique<Impl>()) {}
Server::~Server() = default;

Status Server::AddEndpoint(const std::string& address, uint16_t port, int* systemError)
{
    return m_impl->AddEndpoint(address, port, systemError);
}

uint16_t Server::Port() const
{
    return m_impl->Port();
}

Status Server::Register(const ServerInterface& interface)
{
    return m_impl->Register(interface);
}

Status Server::Unregister(const ServerInterface* interface, bool waitForCalls)
{
    return m_impl->Unregister(interface, waitForCalls);
}

Status Server::Listen(unsigned maxCalls)
{
    return m_impl->Listen(maxCalls);
}

Status Server::StopListening()
{
    return m_impl->StopListening();
}

Status Server::WaitStopped()
{
    return m_impl->WaitStopped();
}

bool Server::Listening() const
{
    return m_impl->Listening();
}

} // namespace rpc
