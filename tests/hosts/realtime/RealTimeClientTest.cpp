/*
 * Runs the real-time client against a fake publish-subscribe server inside the same process. The
 * fixture loads the core module, registers the fake service with it, then creates the client,
 * whose connection arrives at the service as a socket. From there a test reads the client's
 * recorded messages, answers with hand-built bytes and watches the receiver's callbacks. Recorded
 * data is shared between threads, so each recorder has a mutex and a condition variable, and tests
 * wait for totals. Every subscription carries two handles, the caller's own in callbacks and a
 * separate one on the wire.
 */
#include "hosts/realtime/SarvoRealTime.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/VarData.h"
#include "qv/sarvoXT/ISarvoXT.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using Bytes = std::vector<uint8_t>;

// One message as the server received it, with the body copied out of the socket's buffer.
struct Message
{
    uint8_t type;
    uint8_t flags;
    Bytes body;
};

/// A fake publish-subscribe server: it records what its clients send and lets the test answer.
class ServerSocket
    : public qv::bxl::RefCountedImplementation<qv::sarvoXT::ISocketOwner, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    void receive(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, StatusChain&) override
    {
        std::lock_guard lock(mutex);
        messages.push_back({type, flags, Bytes(data.data, data.data + data.size)});
        changed.notify_all();
    }
    // Dropping the reference here lets go of a dead socket. It takes the same lock as send, which
    // copies the pointer.
    void status(uint32_t state, const StatusChain&, StatusChain&) override
    {
        if (state == qv::sarvoXT::k_DEAD) {
            std::lock_guard lock(mutex);
            socket.reset();
        }
    }
    void onAccessTokenChange(const SmartPtr<qv::security::IAccessToken>&, StatusChain&) override {}

    void send(uint8_t type, uint8_t flags, const Bytes& body)
    {
        // The pointer is copied under the lock and used outside it. The copy keeps the socket
        // alive if it is reset meanwhile, and a callback arriving on this thread during the send
        // can still take the mutex.
        SmartPtr<qv::sarvoXT::ISocket> held;
        {
            std::lock_guard lock(mutex);
            held = socket;
        }
        StatusChain status;
        const char* data = reinterpret_cast<const char*>(body.data());
        held->send(type, flags, qv::bxl::BufferWrapper(data, data + body.size()), false, 0, status);
        EXPECT_EQ(status.code(), 0);
    }
    // The count is the total since the connection began, not the number still to come. False means
    // that ten seconds passed without reaching it.
    bool waitForMessages(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return messages.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    SmartPtr<qv::sarvoXT::ISocket> socket;
    std::vector<Message> messages;
};

class Service : public qv::bxl::RefCountedImplementation<qv::sarvoXT::IService, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    SmartPtr<qv::sarvoXT::ISocketOwner> onServiceConnect(const SmartPtr<qv::sarvoXT::ISocket>& socket, uint8_t version,
                                                         uint8_t& granted, StatusChain& status) override
    {
        granted = version;
        SmartPtr<ServerSocket> owner(new ServerSocket);
        // The socket is stored before the owner is added to the list, so a test that has waited
        // for the owner can send at once.
        owner->socket = socket;
        status.setCode(0);
        std::lock_guard lock(mutex);
        sockets.push_back(owner);
        changed.notify_all();
        return SmartPtr<qv::sarvoXT::ISocketOwner>(owner.get());
    }
    // Gives the first connection, even when there are more, and a null pointer if none came within
    // ten seconds.
    SmartPtr<ServerSocket> waitForSocket()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return !sockets.empty(); });
        return sockets.empty() ? SmartPtr<ServerSocket>() : sockets.front();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SmartPtr<ServerSocket>> sockets;
};

// One data callback with its arguments. The value is -1.0 when the callback brought none.
struct Update
{
    int32_t handle;
    uint32_t mask;
    double value;
    uint64_t quality;
    uint32_t status;
    _FILETIME time;
};

class Receiver final : public ISarvoRealTimeReceiver2
{
public:
    int32_t QueryInterface(const qv::bxl::Guid&, void** object) override
    {
        *object = this;
        AddRef();
        return 0;
    }
    // The receiver is a plain member of the fixture, so the count starts at one and reaching zero
    // deletes nothing.
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override { return --count; }
    // Left empty because the tests expect data through OnDataChangeEx, which carries the 64-bit
    // quality and the status as well.
    void OnDataChange(int32_t, uint32_t, const VarData*, uint32_t, _FILETIME) override {}
    void OnAttributeChange(int32_t handle, const qv::sarvoXT::dhvServer::ITEMDETAILS* details) override
    {
        std::lock_guard lock(mutex);
        attributes.push_back({handle, *details, details->text0080 ? std::u16string(details->text0080) : u""});
        // The text has been copied into its own string. Clearing the pointer keeps the record from
        // referring to memory that belongs to the caller.
        attributes.back().details.text0080 = nullptr;
        changed.notify_all();
    }
    void OnStatusChange(int32_t, IASTATUS, int32_t, uint32_t) override {}
    void OnInSync(int32_t, _FILETIME, int32_t) override {}
    void OnDataChangeEx(int32_t handle, uint32_t mask, const VarData* value, uint64_t quality, uint32_t status,
                        _FILETIME time) override
    {
        std::lock_guard lock(mutex);
        updates.push_back({handle, mask, value ? value->toDouble() : -1.0, quality, status, time});
        changed.notify_all();
    }
    bool waitForUpdates(size_t n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return updates.size() >= n; });
    }
    bool waitForAttributes(size_t n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return attributes.size() >= n; });
    }

    struct Attributes
    {
        int32_t handle;
        qv::sarvoXT::dhvServer::ITEMDETAILS details;
        std::u16string text;
    };

    std::atomic<uint32_t> count{1};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Update> updates;
    std::vector<Attributes> attributes;
};

// Writes the lowest byte first on any machine: 0x30 becomes 30 00 00 00.
void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Serialises a status code the way replies carry it. The buffer is sized from the chain itself, so
// its length need not be known here.
Bytes Chain(int32_t code)
{
    StatusChain status;
    status.setCode(code);
    Bytes chain(status.serializedSize());
    char* cursor = reinterpret_cast<char*>(chain.data());
    status.serialize(cursor, cursor + chain.size());
    return chain;
}

// Uses the library's own encoder for both sent and expected values. The tests therefore check
// where a value stands in a message, not how it is encoded.
Bytes FramedValue(double d)
{
    qv::bxl::AutoBuffer buffer;
    VarData(d, k_nrDouble).appendFramedTo(buffer);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

/// A core serving "Controller/CONTROLENV_REALTIME" with the fake server, and the client's settings pointing at it.
class RealTimeClient : public ::testing::Test
{
protected:
    // Order matters here: both settings files are written before the module is loaded and the
    // client is created, and the service is registered before the client can subscribe to it. The
    // two files name the same port, and the core is given just that one to try.
    void SetUp() override
    {
        const uint16_t port = test::FreePort();
        test::WriteRootFile("disk/qv-rt.ini",
                            "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(port) + "\nSarvoXT_NumPortsToCheck=1\n");
        test::WriteRootFile("platform.ini", "[realtime]\nport=" + std::to_string(port) + "\n");
        module = VxLoadLibraryFromPath("/c/qv-rt/system/qvsxtcor.out", 0);
        ASSERT_NE(module, MODULE_HANDLE(0));
        char* address = nullptr;
        ASSERT_EQ(symFindByName(sysSymTbl, qv::sarvoXT::XTCore::k_GetInterfaceSymbol, &address, nullptr), OK);
        StatusChain status;
        core = reinterpret_cast<qv::sarvoXT::ISarvoXT* (*)(unsigned long, StatusChain&)>(address)(5, status);
        registration =
            core->registerService(u"Controller", u"CONTROLENV_REALTIME", u"v", u"1", qv::bxl::BufferWrapper(),
                                  SmartPtr<qv::sarvoXT::IService>(service.get()), status);
        ASSERT_EQ(status.code(), 0);
        SarvoSocketStartup();
        // This call reports success with a nonzero result, whereas Subscribe and Write report it
        // with zero.
        ASSERT_NE(NewSarvoRealTime(0, &receiver, &client), 0);
    }
    void TearDown() override
    {
        // The framework also calls this after a SetUp that stopped at a failed ASSERT, so the
        // client and the module may be missing.
        if (client)
            client->Release();
        SarvoSocketCleanup();
        // The registration, the sockets and the core all come from the module, so they are let go
        // before it is unloaded. Their code would otherwise be gone when the last reference is
        // dropped.
        registration.reset();
        service->sockets.clear();
        core.reset();
        if (module)
            VxFreeLibrary(module, 0);
    }

    // The caller owns the returned subscription and must release it. It is null if subscribing
    // failed.
    ISarvoRealTimeSubscription* Subscribe(const char16_t* url, bool write)
    {
        SarvoItemRequest request;
        request.mask = 0x41;
        request.access = write ? 4 + 8 : 4 + 1;
        ISarvoRealTimeSubscription* subscription = nullptr;
        // The 77 is the caller's own handle. It comes back in the callbacks and is not the one
        // sent to the server.
        EXPECT_EQ(client->Subscribe(url, 77, &request, &subscription), 0);
        return subscription;
    }

    /// A subscription whose SUBSCRIBE reached the fake server, with the handle it carried.
    struct Opened
    {
        ISarvoRealTimeSubscription* subscription = nullptr;
        SmartPtr<ServerSocket> server;
        uint32_t wireHandle = 0;
    };
    Opened Open(const char16_t* url, bool write)
    {
        Opened opened;
        opened.subscription = Subscribe(url, write);
        opened.server = service->waitForSocket();
        // A timeout gives an empty result, and the tests assert on its server pointer before they
        // go on.
        if (!opened.server || !opened.server->waitForMessages(1))
            return {};
        // The body of the first message starts with the handle the client chose. Each reply must
        // repeat it to reach this subscription.
        std::memcpy(&opened.wireHandle, opened.server->messages[0].body.data(), 4);
        return opened;
    }

    MODULE_HANDLE module = 0;
    SmartPtr<qv::sarvoXT::ISarvoXT> core;
    SmartPtr<Service> service{new Service};
    SmartPtr<qv::sarvoXT::IServiceRegistration> registration;
    Receiver receiver;
    ISarvoRealTime* client = nullptr;
};

TEST_F(RealTimeClient, SubscribesByMessageOneAndTurnsUpdatesIntoCallbacksAndReads)
{
    ISarvoRealTimeSubscription* subscription = Subscribe(u"\\\\localhost\\proc\\var", false);
    ASSERT_NE(subscription, nullptr);
    SmartPtr<ServerSocket> server = service->waitForSocket();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->waitForMessages(1));
    // Taken as a copy, since a later message may make the vector move its elements.
    const Message subscribe = server->messages[0];
    EXPECT_EQ(subscribe.type, 1);
    const std::string name = "\\\\localhost\\proc\\var";
    // Four bytes of handle, four of name length, the name without a terminator, and two bytes of
    // flags. This name has 20 characters, so the body has 30 bytes.
    ASSERT_EQ(subscribe.body.size(), 4 + 4 + name.size() + 2);
    uint32_t wireHandle = 0;
    std::memcpy(&wireHandle, subscribe.body.data(), 4);
    EXPECT_EQ(Bytes(subscribe.body.begin() + 4, subscribe.body.begin() + 8), (Bytes{uint8_t(name.size()), 0, 0, 0}));
    EXPECT_EQ(std::string(subscribe.body.begin() + 8, subscribe.body.end() - 2), name);
    EXPECT_EQ(Bytes(subscribe.body.end() - 2, subscribe.body.end()), (Bytes{0x05, 0x00})); // values and quality

    Bytes reply;
    // A grant is message 101 with flag 1: the client's handle, then the point id the server gives
    // it. The 9 is what the unsubscribe must name later.
    PutU32(reply, wireHandle);
    PutU32(reply, 9);
    server->send(101, 1, reply);
    // Event flags 0x20, a timestamp of 1904-01-01 00:00:01.5 and the value 2.5.
    Bytes update;
    PutU32(update, wireHandle);
    for (uint8_t b : {0x20, 0, 0, 0, 0, 0, 0, 0})
        update.push_back(b);
    // The timestamp is 16 bytes, lowest first: a 64-bit binary fraction, then the seconds. Only
    // the fraction's top bit is set, which is one half, and the seconds are 1.
    for (uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0, 0, 0, 0, 0})
        update.push_back(b);
    const Bytes value = FramedValue(2.5);
    update.insert(update.end(), value.begin(), value.end());
    server->send(104, 0x01 | 0x04 | 0x08, update);

    ASSERT_TRUE(receiver.waitForUpdates(1));
    const Update got = receiver.updates[0];
    EXPECT_EQ(got.handle, 77);
    EXPECT_EQ(got.mask, 7u);
    EXPECT_EQ(got.value, 2.5);
    EXPECT_EQ(got.quality, 0x20u);
    const uint64_t ticks = (uint64_t(got.time.dwHighDateTime) << 32) | got.time.dwLowDateTime;
    // A _FILETIME counts 100-nanosecond ticks from 1601. The 110667 days up to 1904 give
    // 95616288000000000 ticks, and 1.5 seconds add 15000000.
    EXPECT_EQ(ticks, 95616288000000000ull + 15000000);

    uint32_t mask = 0, quality = 0;
    VarData read;
    _FILETIME time;
    // The subscription keeps the last update, so it can also be read without a callback. Only two
    // bits of the mask are compared.
    EXPECT_EQ(subscription->Read(&mask, &read, &quality, &time), 0);
    EXPECT_EQ(mask & 5, 5u);
    EXPECT_EQ(read.toDouble(), 2.5);

    // Release unsubscribes with message 4: point id, then the client handle.
    subscription->Release();
    // Two in total: the SUBSCRIBE from the start and the message that the release sends.
    ASSERT_TRUE(server->waitForMessages(2));
    Bytes unsubscribe;
    PutU32(unsubscribe, 9);
    PutU32(unsubscribe, wireHandle);
    EXPECT_EQ(server->messages[1].type, 4);
    EXPECT_EQ(server->messages[1].body, unsubscribe);
}

// A write needs the point id, which the client learns only from the grant. Writes made earlier
// must be accepted, kept, and sent in order once the id is known.
TEST_F(RealTimeClient, WritesBeforeTheGrantWaitForItInOrder)
{
    ISarvoRealTimeSubscription* subscription = Subscribe(u"\\\\localhost\\out", true);
    ASSERT_NE(subscription, nullptr);
    SmartPtr<ServerSocket> server = service->waitForSocket();
    ASSERT_TRUE(server && server->waitForMessages(1));
    const Message subscribe = server->messages[0];
    // The writer's claim, with write replies.
    EXPECT_EQ(Bytes(subscribe.body.end() - 2, subscribe.body.end()), (Bytes{0x18, 0x00}));
    uint32_t wireHandle = 0;
    std::memcpy(&wireHandle, subscribe.body.data(), 4);

    // No grant has been sent yet, and still both writes return success.
    for (double d : {1.0, 2.0}) {
        const VarData value(d, k_nrDouble);
        EXPECT_EQ(subscription->Write(&value), 0);
    }
    Bytes reply;
    PutU32(reply, wireHandle);
    PutU32(reply, 3);
    server->send(101, 1, reply);
    const VarData third(3.0, k_nrDouble);
    // The grant may or may not have reached the client by now. In either case this write must
    // follow the two that were waiting.
    subscription->Write(&third);
    ASSERT_TRUE(server->waitForMessages(4));
    // Message 0 is the SUBSCRIBE, so write i is message 1 + i. The second one carries point id 3,
    // the handle, request id 2, the constant 1 and the value 2.0.
    for (int i = 0; i < 3; ++i) {
        Bytes expected;
        PutU32(expected, 3);
        PutU32(expected, wireHandle);
        PutU32(expected, uint32_t(1 + i)); // the request id
        PutU32(expected, 1);
        const Bytes value = FramedValue(1.0 + i);
        expected.insert(expected.end(), value.begin(), value.end());
        EXPECT_EQ(server->messages[1 + i].type, 3);
        EXPECT_EQ(server->messages[1 + i].body, expected);
    }
    subscription->Release();
}

// A refusal is message 101 with flag 0, and a status chain takes the place of the point id. It
// reaches the receiver as an update without a value.
TEST_F(RealTimeClient, ARefusedSubscriptionShowsAsABadQuality)
{
    const auto [subscription, server, wireHandle] = Open(u"\\\\localhost\\x", true);
    ASSERT_TRUE(server);
    Bytes reply;
    PutU32(reply, wireHandle);
    const Bytes chain = Chain(int32_t(0x80070005));
    reply.insert(reply.end(), chain.begin(), chain.end());
    server->send(101, 0, reply);
    ASSERT_TRUE(receiver.waitForUpdates(1));
    // Only the bit 2 is set here, where an update with value, quality and timestamp had 7.
    EXPECT_EQ(receiver.updates[0].mask, 2u);
    EXPECT_EQ(receiver.updates[0].quality, 0x40000000u);
    EXPECT_EQ(receiver.updates[0].status, 0x80070005u);
    EXPECT_EQ(subscription->GetState(), int32_t(0x80070005));
    // A refused subscription keeps no writes for a grant that never comes: they are answered with the refusal.
    const VarData value(1.0, k_nrDouble);
    EXPECT_EQ(subscription->Write(&value), int32_t(0x80070005));
    subscription->Release();
}

TEST_F(RealTimeClient, ARefusedWriteShowsAsTheQualitysStatusUntilAWriteSucceeds)
{
    const auto [subscription, server, wireHandle] = Open(u"\\\\localhost\\out", true);
    ASSERT_TRUE(server);
    // A write reply is message 103: the handle, the request id and a status chain. The flag is 0
    // for successes too, so the chain's code alone tells the outcome.
    const auto writeReply = [&, wireHandle = wireHandle](uint32_t requestId, uint32_t code) {
        Bytes reply;
        PutU32(reply, wireHandle);
        PutU32(reply, requestId);
        const Bytes chain = Chain(int32_t(code));
        reply.insert(reply.end(), chain.begin(), chain.end());
        server->send(103, 0, reply);
    };
    // Two refusals with one code tell the receiver once; the success after them clears the status.
    writeReply(1, 0);
    // Four replies make two updates. The first success changes nothing, the first refusal is
    // reported, the second repeats the same code, and the last success clears it.
    writeReply(2, 0x80070005);
    writeReply(3, 0x80070005);
    writeReply(4, 0);
    ASSERT_TRUE(receiver.waitForUpdates(2));
    // Item details come after the replies on the same stream, so they show that no further update followed.
    Bytes details;
    PutU32(details, wireHandle);
    // The mask says which fields follow: two bytes for 0x0008, then four bytes for 0x0004.
    PutU32(details, 0x0004 | 0x0008);
    for (uint8_t b : {5, 0}) // the field of 0x0008 comes first
        details.push_back(b);
    PutU32(details, 0x30);
    server->send(102, 0, details);
    ASSERT_TRUE(receiver.waitForAttributes(1));

    // Released before the receiver's lock is taken: a release waits for running callbacks, which take that lock.
    subscription->Release();
    std::lock_guard lock(receiver.mutex);
    // Checked again because the wait above only guarantees at least two. The details have arrived
    // by now, so an extra update would show up here.
    ASSERT_EQ(receiver.updates.size(), 2u);
    EXPECT_EQ(receiver.updates[0].mask, 2u);
    EXPECT_EQ(receiver.updates[0].status, 0x80070005u);
    EXPECT_EQ(receiver.updates[1].mask, 2u);
    EXPECT_EQ(receiver.updates[1].status, 0u);
    const auto& got = receiver.attributes[0];
    EXPECT_EQ(got.handle, 77);
    EXPECT_EQ(got.details.mask, 0x000Cu);
    EXPECT_EQ(got.details.value0008, 5u);
    EXPECT_EQ(got.details.value0004, 0x30u);
}

TEST_F(RealTimeClient, ReachesThisControllersServerWhereItsCoreListensAndAnotherHostsOnTheConfiguredPort)
{
    // Another host, listening on the configured port: an address of the loopback net that is none of the
    // controller's interfaces.
    const uint16_t configured = test::FreePort();
    // This socket stands for the other host. It listens but never accepts, as a pending connection
    // is all the test needs to see.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(configured)};
    address.sin_addr.s_addr = inet_addr("127.0.0.3");
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // The configured port is not where this controller's core listens, as when another program held the first port
    // of the core's range.
    test::WriteRootFile("platform.ini", "[realtime]\nport=" + std::to_string(configured) + "\n");
    ISarvoRealTime* configuredClient = nullptr;
    // The fixture's client was created while the file still named the core's port, so a second
    // client is made after the change. Both use the same receiver.
    ASSERT_NE(NewSarvoRealTime(0, &receiver, &configuredClient), 0);

    ISarvoRealTimeSubscription* own = nullptr;
    ISarvoRealTimeSubscription* other = nullptr;
    SarvoItemRequest request;
    request.mask = 0x41;
    request.access = 4 + 1;
    // The configured port belongs to the listener above, so this subscription reaches the service
    // only if the client finds the core's real port for its own machine.
    EXPECT_EQ(configuredClient->Subscribe(u"\\\\localhost\\netvar\\own", 1, &request, &own), 0);
    EXPECT_TRUE(service->waitForSocket()) << "this controller's server is reached where its core listens";
    EXPECT_EQ(configuredClient->Subscribe(u"\\\\127.0.0.3\\netvar\\other", 2, &request, &other), 0);
    // A listening socket becomes readable once a connection is waiting, so a result of 1 within
    // ten seconds shows that the client dialled it.
    pollfd waiting{.fd = listener, .events = POLLIN};
    EXPECT_EQ(poll(&waiting, 1, 10000), 1) << "the other host is dialled on the configured port";

    // Either pointer may be null, because a failed EXPECT on Subscribe does not end the test.
    for (ISarvoRealTimeSubscription* subscription : {own, other})
        if (subscription)
            subscription->Release();
    // Released here, before TearDown closes the socket layer that the client uses.
    configuredClient->Release();
    close(listener);
}

// Two failures with codes of their own: a URL that does not begin with a machine, and one whose
// machine has no address. The .invalid domain is reserved, so that name never resolves.
TEST_F(RealTimeClient, URLsWithoutAMachineAreRefusedAsAddressingFailures)
{
    SarvoItemRequest request;
    ISarvoRealTimeSubscription* subscription = nullptr;
    EXPECT_EQ(client->Subscribe(u"proc\\var", 1, &request, &subscription), int32_t(0x8ABC0021));
    EXPECT_EQ(client->Subscribe(u"\\\\no-such-host.invalid\\var", 1, &request, &subscription), int32_t(0x8ABC0022));
    // Neither call handed out a subscription, so there is nothing to release.
    EXPECT_EQ(subscription, nullptr);
}

} // namespace
