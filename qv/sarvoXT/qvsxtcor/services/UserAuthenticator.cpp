#include "qv/sarvoXT/qvsxtcor/services/UserAuthenticator.h"

#include "qv/bxl/CompareText.h"
#include "qv/bxl/Exception.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/TaskName.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "qv/security/AccessToken.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using qv::security::IAccessToken;
using qv::security::ICredentials;
namespace st = qv::sarvoXT::status;
namespace thinauth = qv::security::domain::client::thinauth;
using Guard = std::lock_guard<qv::bxl::osdep::RecursiveMutex>;

constexpr uint32_t k_ThinAuthVersion = 2;
constexpr uint32_t k_Reserved = 0;

bool HasUser(const SmartPtr<ICredentials>& credentials)
{
    return credentials && credentials->userName().size() != 0;
}

bool SameBytes(const qv::bxl::BufferWrapper& a, const qv::bxl::BufferWrapper& b)
{
    return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

/// Equal credentials share a cache entry; direct ones are told apart only by the flag and the machine.
bool SameCredentials(const SmartPtr<ICredentials>& a, const SmartPtr<ICredentials>& b)
{
    if (!a || !b)
        return a.get() == b.get();
    if (!a->isDirect() && !b->isDirect()) {
        if (a->serializedSize() != b->serializedSize())
            return false;
        const qv::bxl::WideString nameA = a->userName();
        const qv::bxl::WideString nameB = b->userName();
        return qv::bxl::osdep::CompareNoCase(nameA.begin(), nameA.end(), nameB.begin(), nameB.end()) == 0 &&
               a->domain() == b->domain() && SameBytes(a->proof(), b->proof()) &&
               a->machineAddress() == b->machineAddress();
    }
    return a->isDirect() == b->isDirect() && a->machineAddress() == b->machineAddress();
}

/// The address of the stream the socket's connection reads, host order; 0 without one.
uint32_t PeerAddressOf(SarvoXTSocket& socket)
{
    ACE_INET_Addr peer;
    return socket.connection().getPeerAddress(peer) ? peer.get_ip_address() : 0;
}

/// A user's token names the machine the user's client claimed; the owner learns the one the peer really is.
SmartPtr<IAccessToken> ForMachine(const SmartPtr<IAccessToken>& token, uint32_t peerAddress)
{
    if (!token || token->getClientMachine() == peerAddress)
        return token;
    qv::security::AccessToken* copy = nullptr;
    try {
        std::vector<unsigned char> form(token->serializationSize());
        unsigned char* writer = form.data();
        token->serialize(writer, form.data() + form.size());
        const unsigned char* reader = form.data();
        copy = new qv::security::AccessToken(reader, form.data() + form.size());
    } catch (const std::exception&) {
        delete copy;
        copy = new qv::security::AccessToken(token->getDomainID(), token->getUserID(), token->getUserName(),
                                             token->getParentGroups(), peerAddress, token->getPasswordExpiration());
    }
    copy->setClientMachine(peerAddress);
    return SmartPtr<IAccessToken>(copy);
}

} // namespace

// ---- the thread -------------------------------------------------------------------------------------------------

int AuthenticatorThread::svc()
{
    nameCurrentTask(k_AuthenticationThreadName);
    while (!stopEvent_.wait(UserAuthenticator::k_PassWaitMs)) {
        if (!owner_->beginPass(*this))
            continue;
        bool stopped = false;
        while (!stopped && owner_->processNextRequest(*this) != 0)
            stopped = stopEvent_.wait(UserAuthenticator::k_RequestGapMs);
        if (stopped)
            break;
    }
    finished_.store(true);
    return 0;
}

// ---- the authenticator ------------------------------------------------------------------------------------------

UserAuthenticator::UserAuthenticator(ConnectionManager& connectionManager)
    : connectionManager_(connectionManager), thinAuth_(thinauth::GetThinAuthInterface(k_ThinAuthVersion)),
      current_(requests_.end()), next_(requests_.end())
{
    if (!thinAuth_)
        TraceError("UserAuthenticator::UserAuthenticator", "No thin authentication: only known machines connect");
}

UserAuthenticator::~UserAuthenticator()
{
    std::vector<std::unique_ptr<AuthenticatorThread>> threads;
    {
        Guard guard(connectionManager_.socketLock());
        retireThread();
        threads.swap(retired_);
    }
    // Joined without the lock, which the threads take to pick a request.
    for (auto& thread : threads)
        thread->wait();
}

void UserAuthenticator::authenticate(SarvoXTSocket& socket, const SmartPtr<ICredentials>& credentials,
                                     StatusChain& status)
{
    status.setCode(st::k_GenericFailure);
    const uint32_t peerAddress = PeerAddressOf(socket);
    SmartPtr<IAccessToken> token;
    uint64_t generation = 0;
    std::vector<std::unique_ptr<AuthenticatorThread>> finished;
    {
        Guard guard(connectionManager_.socketLock());
        generation = nextGeneration(socket);
        if (HasUser(credentials))
            token = findCachedToken(credentials);
        if (token || !HasUser(credentials)) {
            // The earlier user's request must not finish over this answer.
            removeRequest(findRequest(socket));
            if (!token)
                token = machineToken(peerAddress);
        } else {
            queueRequest(socket, credentials, peerAddress, generation);
            startThreadIfNeeded();
            token = machineToken(peerAddress);
        }
        finished = takeFinishedThreads();
    }
    for (auto& thread : finished)
        thread->wait();
    if (!token)
        return status.setCode(st::k_NoAccessToken);
    deliverToken(socket, token, peerAddress, generation, status);
}

void UserAuthenticator::authenticateHost(SarvoXTSocket& socket, uint32_t peerAddress, StatusChain& status)
{
    status.setCode(st::k_GenericFailure);
    SmartPtr<IAccessToken> token;
    uint64_t generation = 0;
    {
        Guard guard(connectionManager_.socketLock());
        generation = nextGeneration(socket);
        token = machineToken(peerAddress);
    }
    if (!token)
        return status.setCode(st::k_NoAccessToken);
    deliverToken(socket, token, peerAddress, generation, status);
}

void UserAuthenticator::cancelRequest(SarvoXTSocket& socket)
{
    // Runs in every socket's end, under the socket lock, and may run on the authentication thread itself: it only
    // signals the thread to stop, and finished threads are joined, which waits for nothing.
    std::vector<std::unique_ptr<AuthenticatorThread>> finished;
    {
        Guard guard(connectionManager_.socketLock());
        generations_.erase(&socket);
        removeRequest(findRequest(socket));
        if (requests_.empty())
            retireThread();
        finished = takeFinishedThreads();
    }
    for (auto& thread : finished)
        thread->wait();
}

void UserAuthenticator::readCredentials(SmartPtr<ICredentials>& credentials, const unsigned char*& position,
                                        const unsigned char* end)
{
    Guard guard(connectionManager_.socketLock());
    if (!thinAuth_)
        throw qv::bxl::exception::DeserializationError();
    SmartPtr<ICredentials> made = thinAuth_->createCredentials();
    if (!made)
        throw qv::bxl::exception::DeserializationError();
    made->deserialize(position, end);
    credentials = made;
}

bool UserAuthenticator::beginPass(AuthenticatorThread& thread)
{
    Guard guard(connectionManager_.socketLock());
    if (thread_.get() != &thread || requests_.empty())
        return false;
    current_ = requests_.end();
    next_ = requests_.begin();
    return true;
}

bool UserAuthenticator::getNextRequest(AuthenticatorThread& thread, SocketPtr& socket, Request& picked,
                                       SmartPtr<IAccessToken>& token)
{
    Guard guard(connectionManager_.socketLock());
    if (thread_.get() != &thread || next_ == requests_.end()) {
        current_ = requests_.end();
        return false;
    }
    current_ = next_++;
    Request& request = *current_;
    picked = request;
    // A cancellation meant for an earlier request does not end this one.
    thread.cancelEvent().drain();
    // Direct credentials are never cached, and are authenticated below without the lock.
    if (!request.credentials->isDirect())
        token = findCachedToken(request.credentials);
    if (token) {
        socket = request.socket; // alive: its end would have removed the request under this lock
        return true;
    }
    if (--request.countdown == 0) {
        socket = request.socket;
        request.interval = std::min(2 * request.interval, k_LongestInterval);
        request.countdown = request.interval;
    }
    return true;
}

int UserAuthenticator::processNextRequest(AuthenticatorThread& thread)
{
    SocketPtr socket;
    SmartPtr<IAccessToken> token;
    Request picked{};
    if (!getNextRequest(thread, socket, picked, token))
        return 0;
    if (!socket)
        return 1; // not due in this pass
    const bool cached = bool(token);
    if (!cached) {
        SmartPtr<ICredentials> credentials = picked.credentials;
        try {
            token = thinAuth_ ? thinAuth_->authenticate(credentials, k_AuthenticationTimeoutMs, &thread.cancelEvent(),
                                                        k_Reserved)
                              : SmartPtr<IAccessToken>();
        } catch (const std::exception& error) {
            TraceError("UserAuthenticator::processNextRequest", "The authentication raised: %s", error.what());
            token.reset();
        }
        if (!token)
            return 1; // tried again after its interval
    }
    bool deliver = false;
    {
        Guard guard(connectionManager_.socketLock());
        if (!cached && !picked.credentials->isDirect())
            cache_.push_back({picked.credentials, token});
        // Only while the socket still waits for these very credentials; renewed ones stay queued.
        const auto request = findRequest(*socket);
        if (request != requests_.end() && request->credentials.get() == picked.credentials.get()) {
            if (current_ == request)
                current_ = requests_.end();
            if (next_ == request)
                ++next_;
            requests_.erase(request);
            deliver = true;
        }
    }
    if (deliver) {
        StatusChain dropped;
        deliverToken(*socket, token, picked.peerAddress, picked.generation, dropped);
    }
    // The socket's last reference may go here, and its end run on this thread.
    socket.reset();
    return 1;
}

SmartPtr<IAccessToken> UserAuthenticator::findCachedToken(const SmartPtr<ICredentials>& credentials)
{
    if (credentials->isDirect()) {
        // Authenticated at each use, on the calling thread, under the lock; the answer stays synchronous.
        SmartPtr<ICredentials> asked = credentials;
        try {
            return thinAuth_ ? thinAuth_->authenticate(asked, k_AuthenticationTimeoutMs, nullptr, k_Reserved)
                             : SmartPtr<IAccessToken>();
        } catch (const std::exception& error) {
            TraceError("UserAuthenticator::findCachedToken", "The authentication raised: %s", error.what());
            return {};
        }
    }
    for (const CacheEntry& entry : cache_)
        if (SameCredentials(credentials, entry.credentials))
            return entry.token;
    return {};
}

SmartPtr<IAccessToken> UserAuthenticator::machineToken(uint32_t address)
{
    if (!thinAuth_)
        return {};
    try {
        SmartPtr<thinauth::IMachineLogin> login = thinAuth_->machineLogin(address);
        return login ? login->accessToken() : SmartPtr<IAccessToken>();
    } catch (const std::exception& error) {
        TraceError("UserAuthenticator::machineToken", "The machine login raised: %s", error.what());
        return {};
    }
}

void UserAuthenticator::queueRequest(SarvoXTSocket& socket, const SmartPtr<ICredentials>& credentials,
                                     uint32_t peerAddress, uint64_t generation)
{
    const auto request = findRequest(socket);
    if (request != requests_.end()) {
        // Renewed credentials: an authentication of the old ones that is under way finishes unheard.
        request->credentials = credentials;
        request->peerAddress = peerAddress;
        request->generation = generation;
        request->countdown = k_FirstCountdown;
        request->interval = k_RenewedInterval;
        return;
    }
    requests_.push_back({&socket, credentials, peerAddress, generation, k_FirstCountdown, k_FirstInterval});
}

UserAuthenticator::RequestList::iterator UserAuthenticator::findRequest(const SarvoXTSocket& socket)
{
    return std::find_if(requests_.begin(), requests_.end(),
                        [&](const Request& request) { return request.socket == &socket; });
}

void UserAuthenticator::removeRequest(RequestList::iterator request)
{
    if (request == requests_.end())
        return;
    if (current_ == request) {
        // The authentication running for it ends early.
        if (thread_)
            thread_->cancelEvent().set();
        current_ = requests_.end();
    }
    if (next_ == request)
        ++next_;
    requests_.erase(request);
}

uint64_t UserAuthenticator::nextGeneration(SarvoXTSocket& socket)
{
    const uint64_t generation = ++lastGeneration_;
    generations_[&socket] = generation;
    return generation;
}

void UserAuthenticator::startThreadIfNeeded()
{
    if (thread_)
        return;
    auto thread = std::make_unique<AuthenticatorThread>(this);
    if (thread->activate(THR_NEW_LWP | THR_JOINABLE, 1) != 0) {
        TraceError("UserAuthenticator::startThreadIfNeeded", "Could not start the authentication thread");
        return;
    }
    thread_ = std::move(thread);
}

void UserAuthenticator::retireThread()
{
    if (!thread_)
        return;
    thread_->stop();
    retired_.push_back(std::move(thread_));
    current_ = requests_.end();
    next_ = requests_.end();
}

std::vector<std::unique_ptr<AuthenticatorThread>> UserAuthenticator::takeFinishedThreads()
{
    std::vector<std::unique_ptr<AuthenticatorThread>> finished;
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->finished()) {
            finished.push_back(std::move(*it));
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

void UserAuthenticator::deliverToken(SarvoXTSocket& socket, SmartPtr<IAccessToken> token, uint32_t peerAddress,
                                     uint64_t generation, StatusChain& status)
{
    token = ForMachine(token, peerAddress);
    std::lock_guard delivery(deliveryLock_);
    {
        Guard guard(connectionManager_.socketLock());
        const auto found = generations_.find(&socket);
        if (found == generations_.end() || found->second != generation) {
            // Newer credentials have been answered, or the socket has ended.
            status.setCode(st::k_Success);
            return;
        }
    }
    // Through the owner's gate, as every call to the owner: once its host has let go, no call reaches it.
    socket.deliverAccessToken(token, status);
}

} // namespace qv::sarvoXT::XTCore
