// A point with recording stand-ins for its server, its host and its clients' connections.
#pragma once

#include "qv/sarvoXT/dhvServer/points/Point.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/security/AccessToken.h"

#include <gtest/gtest.h>
#include <vector>

namespace test {

using namespace qv::sarvoXT::dhvServer;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

inline constexpr uint32_t kLoopback = 0x7F000001;

/// One message as the channel was asked to send it.
struct Sent
{
    MessageType type;
    uint32_t clientHandle;
    uint32_t mask = 0;
    DataRecord data;
    ItemDetails details;
};

class RecordingChannel final : public ClientChannel
{
public:
    SendResult sendSubscribeReply(uint32_t handle, uint32_t, const StatusChain&) override
    {
        return take({MessageType::SUBSCRIBE_REPLY, handle});
    }
    SendResult sendItemDetails(uint32_t handle, const ItemDetails& details) override
    {
        Sent message{MessageType::ITEM_DETAILS, handle};
        message.details = details;
        return take(message);
    }
    SendResult sendWriteReply(uint32_t handle, uint32_t, const StatusChain&) override
    {
        return take({MessageType::WRITE_REPLY, handle});
    }
    SendResult sendDataUpdate(uint32_t handle, uint32_t mask, const DataRecord& data) override
    {
        return take({MessageType::DATA_UPDATE, handle, mask, data});
    }
    bool holdsBack() const override { return holding; }
    SmartPtr<qv::security::IAccessToken> accessToken() const override { return token; }

    /// What the next sends answer; `Stored` holds back afterwards, as a connection does.
    SendResult result = SendResult::Sent;
    bool holding = false;
    SmartPtr<qv::security::IAccessToken> token = new qv::security::AccessToken(qv::bxl::Guid(), {}, kLoopback);
    std::vector<Sent> sent;

    std::vector<std::u16string> values() const
    {
        std::vector<std::u16string> texts;
        for (const Sent& message : sent)
            if (message.type == MessageType::DATA_UPDATE && (message.mask & data_bit::kValue))
                texts.push_back(message.data.value.toUnicodeString().c_str());
        return texts;
    }

private:
    SendResult take(Sent message)
    {
        if (holding || result == SendResult::NotSent)
            return SendResult::NotSent;
        sent.push_back(std::move(message));
        if (result == SendResult::Stored)
            holding = true;
        return result;
    }
};

class RecordingEnvironment final
    : public qv::bxl::RefCountedImplementation<IDHVXTControlEnvironment, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    uint32_t lookupItem(const qv::bxl::WideString&, int32_t, const SubscriptionOptions*, StatusChain&) override
    {
        return 1;
    }
    void releaseItem(uint32_t, StatusChain&) override {}
    void writeItem(uint32_t, const VarData&, const SmartPtr<qv::security::IAccessToken>&, StatusChain&) override {}
    void updateSubscriptionOptions(uint32_t, const SubscriptionOptions& options, StatusChain&) override
    {
        published.push_back(options.flags);
    }
    uint16_t getItemAccess(uint32_t, const SmartPtr<qv::security::IAccessToken>&, StatusChain& status) override
    {
        status.setCode(0);
        return rights;
    }

    uint16_t rights = access_right::kRead | access_right::kWrite;
    std::vector<uint16_t> published;
};

class FakeServer final : public PointServer
{
public:
    SmartPtr<IDHVXTControlEnvironment> controlEnvironment() override { return environment.get(); }
    void outsideLocks(HostCallLocks, const std::function<void()>& call) override { call(); }

    SmartPtr<RecordingEnvironment> environment = new RecordingEnvironment;
};

struct PointFixture : ::testing::Test
{
    /// A subscription as the server makes one, with its rights asked for.
    SubscriptionPtr Subscribe(RecordingChannel& channel, uint32_t handle, uint16_t flags)
    {
        SubscriptionPtr subscription = new Subscription(handle, flags, point.get(), &channel);
        if (point->empty())
            point->addFirstSubscription(subscription.get(), subscription->effectiveFlags);
        else
            point->countFlags(subscription.get(), subscription->effectiveFlags, 0);
        point->addSubscription(subscription.get());
        point->publishFlags();
        subscription->owe(pending_bit::kData);
        subscription->refreshAccess();
        return subscription;
    }

    static DataRecord Value(const char16_t* text)
    {
        DataRecord data;
        data.mask = data_bit::kValue;
        data.value = VarData(text);
        return data;
    }

    /// Details that ask for a buffer of `count` values.
    void LimitBuffer(uint32_t count)
    {
        ItemDetails limits;
        limits.mask = details_bit::kMaxBufferCount;
        limits.maxBufferCount = count;
        StatusChain status;
        point->setItemDetails(limits, status);
    }

    void Change(const char16_t* text)
    {
        StatusChain status;
        point->onDataChange(Value(text), status);
        point->flush();
    }

    FakeServer server;
    SmartPtr<Point> point = new Point(&server, qv::bxl::WideString(u"Tank/Level"), 1);
};

} // namespace test
