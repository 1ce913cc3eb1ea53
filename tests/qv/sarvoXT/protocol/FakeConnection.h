// A connection as the protocol layer sees it, recording what it is given, and credentials whose form is a 32-bit
// little-endian count and that many bytes of user name.
#pragma once

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/protocol/ProtocolConnection.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

inline std::string AsString(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

class FakeCredentials
    : public qv::bxl::RefCountedImplementation<qv::security::ICredentials, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    explicit FakeCredentials(std::string user = {}) : m_user(std::move(user)) {}

    qv::bxl::WideString userName() const override { return qv::bxl::WideString(m_user.c_str()); }
    qv::bxl::Guid domain() const override { return {}; }
    uint32_t machineAddress() const override { return 0; }
    qv::bxl::SmartPtr<ICredentials> copy() const override { return new FakeCredentials(m_user); }
    qv::bxl::SmartPtr<ICredentials> defaultCredentials(uint32_t) const override { return new FakeCredentials; }
    qv::bxl::BufferWrapper proof() const override { return {}; }
    bool isDirect() const override { return false; }
    /// A size that understates the form makes writing it overflow.
    uint32_t serializedSize() const override { return uint32_t(4 + m_user.size()) - understate; }
    void serialize(char*& cursor, char* end) const override
    {
        if (failWrite)
            throw qv::bxl::exception::InvalidSequence(__FILE__, __LINE__);
        qv::bxl::checkWriteBounds(4 + m_user.size(), cursor, end);
        qv::bxl::serialize(uint32_t(m_user.size()), cursor, end);
        for (char c : m_user)
            *cursor++ = c;
    }
    void deserialize(const unsigned char*& position, const unsigned char* end) override
    {
        const char* cursor = reinterpret_cast<const char*>(position);
        const char* last = reinterpret_cast<const char*>(end);
        uint32_t count = 0;
        qv::bxl::deserialize(count, cursor, last);
        qv::bxl::checkReadBounds(count, cursor, last);
        m_user.assign(cursor, count);
        position = reinterpret_cast<const unsigned char*>(cursor + count);
    }

    std::string m_user;
    uint32_t understate = 0;
    bool failWrite = false;
};

struct ServiceMessage
{
    uint8_t type;
    uint16_t flags, source, destination;
    std::string body;
};

using Posted =
    std::variant<qv::sarvoXT::XTCore::AuthMessageRecord, qv::sarvoXT::XTCore::AuthResponseRecord,
                 qv::sarvoXT::XTCore::ServiceConnectRequestRecord, qv::sarvoXT::XTCore::ServiceConnectResponseRecord,
                 qv::sarvoXT::XTCore::ServiceDisconnectRecord, qv::sarvoXT::XTCore::UserChangeRecord>;

class FakeConnection : public qv::sarvoXT::XTCore::ProtocolConnection
{
public:
    uint16_t connectionID() const override { return id; }
    uint16_t peerConnectionID() const override { return peerId; }
    void send(const char* data, uint32_t size, bool flush, qv::bxl::StatusChain& status) override
    {
        sent.emplace_back(data, data + size);
        flushes.push_back(flush);
        status.setCode(sendResult);
    }
    void dispatchMessage(qv::sarvoXT::XTCore::SarvoXTMessage& message) override
    {
        service.push_back({message.type_, message.flags_, message.sourceID_, message.destinationID_,
                           std::string(message.body_, message.bodyLength())});
        if (onService)
            onService();
    }
    void refreshLastPing() override { ++pings; }
    void dumpState() override { ++dumps; }
    void readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>& credentials, const unsigned char*& position,
                         const unsigned char* end) override
    {
        if (readThrows)
            throw qv::bxl::exception::InvalidSequence(__FILE__, __LINE__);
        auto* made = new FakeCredentials;
        credentials = made;
        made->deserialize(position, end);
    }

    int32_t post(const char*, qv::sarvoXT::XTCore::AuthMessageRecord&& r) override { return Keep(std::move(r)); }
    int32_t post(const char*, qv::sarvoXT::XTCore::AuthResponseRecord&& r) override { return Keep(std::move(r)); }
    int32_t post(const char*, qv::sarvoXT::XTCore::ServiceConnectRequestRecord&& r) override
    {
        return Keep(std::move(r));
    }
    int32_t post(const char*, qv::sarvoXT::XTCore::ServiceConnectResponseRecord&& r) override
    {
        return Keep(std::move(r));
    }
    int32_t post(const char*, qv::sarvoXT::XTCore::ServiceDisconnectRecord&& r) override { return Keep(std::move(r)); }
    int32_t post(const char*, qv::sarvoXT::XTCore::UserChangeRecord&& r) override { return Keep(std::move(r)); }

    uint16_t id = 7;
    uint16_t peerId = 9;
    int32_t sendResult = 0;
    int32_t postResult = 0;
    bool readThrows = false;
    std::function<void()> onService;
    std::vector<Bytes> sent;
    std::vector<bool> flushes;
    std::vector<ServiceMessage> service;
    std::vector<Posted> posted;
    int pings = 0;
    int dumps = 0;

private:
    template <typename Record>
    int32_t Keep(Record&& record)
    {
        if (postResult != 0)
            return postResult;
        posted.emplace_back(std::move(record));
        return 0;
    }
};

} // namespace test
