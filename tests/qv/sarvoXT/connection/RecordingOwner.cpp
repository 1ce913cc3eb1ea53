#include "RecordingOwner.h"

#include "qv/sarvoXT/Status.h"
#include "qv/security/IAccessToken.h"

#include <algorithm>

namespace fixture {

using namespace qv::sarvoXT;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

void RecordingOwner::receive(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, StatusChain&)
{
    SmartPtr<ISocket> socket;
    {
        std::lock_guard guard(lock_);
        messages_.push_back({type, flags, Bytes(data.data, data.data + data.size)});
        if (echo_)
            socket = socket_;
    }
    if (socket) {
        StatusChain status;
        socket->send(type, flags, data, false, 0, status);
    }
}

void RecordingOwner::status(uint32_t state, const StatusChain& detail, StatusChain&)
{
    SmartPtr<ISocket> released;
    std::lock_guard guard(lock_);
    states_.push_back(state);
    lastDetail_ = detail.code();
    if (state == k_DEAD)
        released = std::move(socket_);
}

void RecordingOwner::setSocket(const SmartPtr<ISocket>& socket)
{
    std::lock_guard guard(lock_);
    // A connect may fail before it returns the socket: one that has ended already is not kept, or the core's release
    // would wait for it.
    if (std::find(states_.begin(), states_.end(), k_DEAD) == states_.end())
        socket_ = socket;
}

SmartPtr<ISocket> RecordingOwner::socket()
{
    std::lock_guard guard(lock_);
    return socket_;
}

std::vector<uint32_t> RecordingOwner::states()
{
    std::lock_guard guard(lock_);
    return states_;
}

std::vector<Received> RecordingOwner::messages()
{
    std::lock_guard guard(lock_);
    return messages_;
}

int32_t RecordingOwner::lastDetail()
{
    std::lock_guard guard(lock_);
    return lastDetail_;
}

void RecordingOwner::onAccessTokenChange(const SmartPtr<qv::security::IAccessToken>& token, StatusChain& status)
{
    std::lock_guard guard(lock_);
    const qv::bxl::WideString& name = token->getUserName();
    tokens_.push_back({token->isNobody(), std::u16string(name.begin(), name.end()), token->getClientMachine()});
    status.setCode(qv::sarvoXT::status::k_Success);
}

std::vector<Token> RecordingOwner::tokens()
{
    std::lock_guard guard(lock_);
    return tokens_;
}

} // namespace fixture
