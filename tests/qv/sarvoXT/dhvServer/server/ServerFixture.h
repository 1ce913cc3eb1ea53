// A server built without a core, a connection on a socket that records every message and can refuse them as a full
// send queue does, and a host whose answers the test sets.
#pragma once

#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/Connection.h"
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"
#include "qv/security/AccessToken.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace unit {

using namespace qv::sarvoXT::dhvServer;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using Bytes = std::vector<uint8_t>;

inline Bytes U16(uint16_t v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline Bytes U32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
/// SUBSCRIBE with a name of one-byte characters.
inline Bytes Subscribe(uint32_t handle, const std::string& name, uint16_t flags)
{
    return Join({U32(handle), U32(uint32_t(name.size())), Bytes(name.begin(), name.end()), U16(flags)});
}
/// A text value in its framed variant form.
inline Bytes TextValue(const std::string& text)
{
    Bytes value = Join({U32(8 + 2 * uint32_t(text.size())), U32(0x1006), U32(uint32_t(text.size()))});
    for (const char c : text)
        value.insert(value.end(), {uint8_t(c), 0});
    return value;
}

struct Sent
{
    uint8_t type;
    uint8_t flags;
    Bytes payload;
    uint32_t u32(size_t at) const
    {
        return uint32_t(payload.at(at)) | uint32_t(payload.at(at + 1)) << 8 | uint32_t(payload.at(at + 2)) << 16 |
               uint32_t(payload.at(at + 3)) << 24;
    }
};

class RecordingSocket final
    : public qv::bxl::RefCountedImplementation<qv::sarvoXT::ISocket, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    void send(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, bool, uint32_t,
              StatusChain& status) override
    {
        std::lock_guard guard(lock);
        ++attempts;
        if (full || budget == 0)
            return status.setCode(status::kSendQueueFull);
        if (budget > 0)
            --budget;
        const auto* first = reinterpret_cast<const uint8_t*>(data.data);
        sent.push_back({type, flags, Bytes(first, first + data.size)});
        status.setCode(status::kSuccess);
    }
    void getStatus(uint32_t&, StatusChain&, StatusChain&) override {}
    VarData getAttribute(uint32_t, StatusChain&) override { return VarData(); }
    void setAttribute(uint32_t, const VarData&, StatusChain&) override {}
    uint8_t getServiceProtocolVersion(StatusChain&) override { return 1; }
    SmartPtr<qv::sarvoXT::ISocketOwner> getOwner(StatusChain&) override { return nullptr; }
    void flush(uint32_t, StatusChain&) override {}

    std::vector<uint8_t> types()
    {
        std::lock_guard guard(lock);
        std::vector<uint8_t> all;
        for (const Sent& message : sent)
            all.push_back(message.type);
        return all;
    }

    std::mutex lock;
    bool full = false;
    /// Sends taken before the queue counts as full; negative for no limit.
    int budget = -1;
    int attempts = 0;
    std::vector<Sent> sent;
};

/// Grants read and write to everybody; lookups and writes answer what the test queued.
class Host final
    : public qv::bxl::RefCountedImplementation<IDHVXTControlEnvironment, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    uint32_t lookupItem(const qv::bxl::WideString& name, int32_t, const SubscriptionOptions*,
                        StatusChain& status) override
    {
        std::unique_lock guard(lock);
        ++lookups;
        names.emplace_back(name.c_str());
        changed.notify_all();
        changed.wait(guard, [&] { return !holdLookups; });
        status.setCode(lookupStatus);
        return 1;
    }
    void releaseItem(uint32_t, StatusChain& status) override
    {
        std::lock_guard guard(lock);
        ++releases;
        status.setCode(0);
    }
    void writeItem(uint32_t, const VarData& value, const SmartPtr<qv::security::IAccessToken>&,
                   StatusChain& status) override
    {
        std::lock_guard guard(lock);
        written.push_back(value.toUnicodeString().c_str());
        status.setCode(writeStatuses.empty() ? 0 : writeStatuses.front());
        if (!writeStatuses.empty())
            writeStatuses.erase(writeStatuses.begin());
    }
    void updateSubscriptionOptions(uint32_t, const SubscriptionOptions& options, StatusChain&) override
    {
        std::function<void()> call;
        {
            std::lock_guard guard(lock);
            flags.push_back(options.flags);
            call = std::exchange(onFlags, nullptr);
        }
        if (call)
            call();
    }
    uint16_t getItemAccess(uint32_t, const SmartPtr<qv::security::IAccessToken>&, StatusChain& status) override
    {
        status.setCode(0);
        return access_right::kRead | access_right::kWrite;
    }

    void holdLookup(bool hold)
    {
        std::lock_guard guard(lock);
        holdLookups = hold;
        changed.notify_all();
    }
    bool awaitLookups(int count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return lookups >= count; });
    }

    std::mutex lock;
    std::condition_variable changed;
    bool holdLookups = false;
    int32_t lookupStatus = 0;
    int lookups = 0;
    std::vector<std::u16string> names;
    int releases = 0;
    std::vector<int32_t> writeStatuses;
    std::vector<std::u16string> written;
    std::vector<uint16_t> flags;
    /// Runs once inside the next flags call, as a host that pushes data meanwhile.
    std::function<void()> onFlags;
};

struct Client
{
    SmartPtr<RecordingSocket> socket{new RecordingSocket};
    SmartPtr<Connection> connection;

    void send(MessageType type, const Bytes& payload, uint8_t flags = 0, StatusChain* result = nullptr)
    {
        StatusChain status;
        connection->receive(uint8_t(type), flags,
                            qv::bxl::BufferWrapper(reinterpret_cast<const char*>(payload.data()),
                                                   reinterpret_cast<const char*>(payload.data() + payload.size())),
                            status);
        if (result)
            *result = status;
    }
};

struct ServerFixture : ::testing::Test
{
    ~ServerFixture() override
    {
        StatusChain status;
        if (server)
            server->shutdown(status);
    }

    Client connect()
    {
        Client client;
        StatusChain status;
        client.connection = server->createConnection(SmartPtr<qv::sarvoXT::ISocket>(client.socket.get()), 1, status);
        EXPECT_TRUE(client.connection);
        client.connection->onAccessTokenChange(new qv::security::AccessToken(qv::bxl::Guid(), {}, 0x7F000001), status);
        return client;
    }

    SmartPtr<Host> host{new Host};
    SmartPtr<DHVXTServer> server{new DHVXTServer(SmartPtr<IDHVXTControlEnvironment>(host.get()))};
};

} // namespace unit
