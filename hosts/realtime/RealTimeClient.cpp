/*
 * Implements a reference-counted client that subscribes to items on server hosts and writes to
 * them over sockets made by a dynamically loaded core. Client::Subscribe takes the host from a
 * URL, finds or connects the Link for it and enters a Subscription there under a wire handle.
 * Link::receive looks up the handle of an incoming message and passes the bytes to that
 * Subscription, which calls the receiver. Writes go the other way and wait in the Link until the
 * server grants the item. A Link's m_mutex is released before Send or a Subscription callback
 * runs, since both can lead back to it.
 */
#include "hosts/realtime/RealTimeClient.h"

#include "hosts/security/Advertising.h"
#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/SarvoURL.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/TextConversion.h"
#include "qv/sarvoXT/dhvServer/protocol/ItemDetails.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"

#include <new>
#include <optional>

namespace realtime {
namespace {

namespace dhv = qv::sarvoXT::dhvServer;
using dhv::MessageType;
namespace update_flag = dhv::update_flag;
constexpr uint16_t kFlagValues = dhv::subscription_flag::kValues;
constexpr uint16_t kFlagTimestamps = dhv::subscription_flag::k0002;
constexpr uint16_t kFlagQuality = dhv::subscription_flag::k0004; ///< event flags and status
constexpr uint16_t kFlagWriterClaim = dhv::subscription_flag::kWriterClaim;
constexpr uint16_t kFlagWriteReplies = dhv::subscription_flag::kWriteReplies;
constexpr uint8_t kProtocolVersion = 1;

constexpr char16_t kSystemCore[] = u"/c/qv-rt/system/qvsxtcor";
constexpr char16_t kBareCore[] = u"qvsxtcor";
constexpr char16_t kLoopbackName[] = u"localhost";
constexpr uint32_t kLoopbackAddress = 0x7F000001;

/// FILETIME intervals from 1601-01-01 to 1904-01-01, and per second.
constexpr uint64_t kFileTime1904 = 95616288000000000;
constexpr uint64_t kFileTimePerSecond = 10000000;

bool Failed(int32_t code)
{
    // Any of the top four bits marks a failure: 0x80004005 and 0x8ABC5003 fail, while 0 and
    // 0x00000005 pass. A non-zero code is therefore not a failure by itself.
    return (uint32_t(code) & 0xF0000000u) != 0;
}

void Put(std::vector<char>& out, const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    out.insert(out.end(), p, p + size);
}

// Appends exactly sizeof(T) bytes, so the argument's type fixes the width on the wire: uint32_t 1
// adds 01 00 00 00, uint16_t 1 adds 01 00. Changing the type of an argument changes the message
// layout.
template <typename T>
void PutLittle(std::vector<char>& out, T value)
{
    char bytes[sizeof(T)];
    char* cursor = bytes;
    qv::bxl::serialize(value, cursor, bytes + sizeof bytes);
    Put(out, bytes, sizeof bytes);
}

void PutValue(std::vector<char>& out, const VarData& value)
{
    qv::bxl::AutoBuffer buffer;
    value.appendFramedTo(buffer);
    Put(out, buffer.data(), buffer.size());
}

/// The client's objects offer only the interface they are handed out as.
template <typename Interface>
int32_t QueryUnknown(Interface* self, const qv::bxl::Guid& id, void** object)
{
    if (!object)
        return client_status::kNullPointer;
    // Even the id of the object's own interface is answered with kNoInterface; IID_IUnknown alone
    // succeeds.
    if (id != IID_IUnknown) {
        *object = nullptr;
        return client_status::kNoInterface;
    }
    *object = self;
    // The reference belongs to the caller, who owes a Release for it.
    self->AddRef();
    return client_status::kSuccess;
}

std::optional<uint32_t> Resolve(const std::u16string& host)
{
    // The comparison is exact, so another spelling such as "LocalHost" goes through the lookups
    // below.
    if (host == kLoopbackName)
        return kLoopbackAddress;
    const qv::bxl::NarrowString narrow{qv::bxl::WideString(host.c_str())};
    const uint32_t dotted = os::inet_addr(narrow.c_str());
    // All bits set means the text was no dotted address, and the name is then looked up.
    if (dotted != uint32_t(-1))
        return dotted;
    const int looked = hostGetByName(narrow.c_str());
    if (looked == -1)
        return std::nullopt;
    return uint32_t(looked);
}

/// Whether `address` is one of this controller's own.
bool IsThisController(uint32_t address)
{
    if (address == kLoopbackAddress)
        return true;
    // A failure to read the interfaces counts as "not ours", so ServerPort falls back to the
    // configured port.
    try {
        for (const os::NetworkInterface& interface : os::NetworkInterfaces())
            if (interface.address == address)
                return true;
    } catch (const os::SettingsError&) {
        // A malformed network table has no address of this controller's: the controller does not start on it.
    }
    return false;
}

/// The port of the server at `address`. This controller's own server listens where its core could open a port,
/// which need not be the first of the core's range: the port its advertisement carries. Another host's is the
/// configured one.
uint16_t ServerPort(uint32_t address, const ClientSettings& settings)
{
    if (!IsThisController(address))
        return settings.port;
    const std::optional<uint32_t> advertised =
        qv::security::host::AdvertisedPort(settings.service.c_str(), kServiceType);
    // The range is checked before the cast, which would otherwise wrap: 70000 would become 4464. A
    // missing, zero or too large port gives the configured one.
    return advertised && *advertised != 0 && *advertised <= UINT16_MAX ? uint16_t(*advertised) : settings.port;
}

} // namespace

ClientSettings ClientSettings::Read()
{
    ClientSettings settings;
    const os::Settings file = os::PlatformSettings();
    const std::string service = os::TextSetting(file, k_Section, k_ServiceKey, k_DefaultService);
    settings.service = std::u16string(qv::bxl::WideString(service.c_str()).c_str());
    // The bounds 1 and UINT16_MAX keep the number within what the cast to uint16_t can hold.
    settings.port = static_cast<uint16_t>(
        os::NumberSetting(file, k_Section, k_PortKey, k_DefaultPort, 1, UINT16_MAX, os::Beyond::fallback));
    return settings;
}

_FILETIME ToFileTime(const qv::bxl::AbsTime& time)
{
    const int64_t seconds = time.integerPart();
    // Seconds are scaled to 100 ns ticks and moved from the 1904 epoch to the 1601 one. For 1.5 s:
    // 10000000 + 95616288000000000 + 5000000 = 95616288015000000. Seconds before 1904 wrap as
    // unsigned and the sum wraps back, so -1 s gives 95616287990000000.
    const uint64_t ticks = uint64_t(seconds) * kFileTimePerSecond + kFileTime1904 +
                           uint64_t(qv::bxl::AbsTime::fraction(time) * double(kFileTimePerSecond));
    // The low half comes first in _FILETIME, then the high half.
    return {uint32_t(ticks), uint32_t(ticks >> 32)};
}

// Subscription.

Subscription::Subscription(Link& link, uint32_t wireHandle, int32_t userHandle, ISarvoRealTimeReceiver2* receiver)
    : m_link(&link), m_wireHandle(wireHandle), m_userHandle(userHandle), m_receiver(receiver)
{}

// Defined here because releasing m_link needs the full Link type, which is only forward-declared
// where the header declares this class.
Subscription::~Subscription() = default;

int32_t Subscription::QueryInterface(const qv::bxl::Guid& id, void** object)
{
    return QueryUnknown<ISarvoRealTimeSubscription>(this, id, object);
}

uint32_t Subscription::AddRef()
{
    return ++m_count;
}

// The last release ends the subscription in three steps: callbacks are shut off, the link forgets
// the handle, and the callers' shared hold is dropped. The object itself can live on until a
// delivery in progress gives back its own hold.
uint32_t Subscription::Release()
{
    const uint32_t count = --m_count;
    if (count != 0)
        return count;
    {
        // Waits for a running callback; none starts after this.
        std::lock_guard callback(m_callbackMutex);
        m_released = true;
    }
    // Must come before Unhold: the link's map keeps a plain pointer, and once the entry is gone no
    // new delivery can find this object.
    m_link->Unsubscribe(m_wireHandle);
    Unhold();
    return 0;
}

void Subscription::Unhold()
{
    // The object may be gone after this, so a caller must not touch it again. When a receiver
    // releases from inside a callback, holds go from 2 to 1 here and the link's Unhold after the
    // callback deletes it.
    if (--m_holds == 0)
        delete this;
}

int32_t Subscription::Write(const VarData* value)
{
    if (!value)
        return client_status::kNullPointer;
    return m_link->Write(m_wireHandle, *value);
}

int32_t Subscription::GetState()
{
    // Until the server answers, the state is kNotConnected; then it is kSuccess or the refusal
    // code, and kNotConnected again once the link is lost.
    std::lock_guard lock(m_dataMutex);
    return m_state;
}

int32_t Subscription::Read(uint32_t* mask, VarData* value, uint32_t* quality, _FILETIME* time)
{
    if (!mask || !value || !quality || !time)
        return client_status::kNullPointer;
    std::lock_guard lock(m_dataMutex);
    *mask = m_mask;
    // m_mask gathers what has ever arrived and its bits are not cleared, so a lost subscription
    // still gives its last value, now with kDisconnected. Where a bit is missing, the caller's
    // value or time is left untouched.
    if (m_mask & sarvo_data::kValue)
        *value = m_value;
    if (m_mask & sarvo_data::kTimestamp)
        *time = m_time;
    *quality = uint32_t(m_quality);
    return client_status::kSuccess;
}

template <typename Call>
void Subscription::Notify(Call&& call)
{
    // Held for the whole call, so callbacks of one subscription run one at a time and Release can
    // wait for them. It is recursive because the receiver may release from within the callback on
    // the same thread.
    std::lock_guard callback(m_callbackMutex);
    if (m_released || !m_receiver)
        return;
    try {
        call(*m_receiver);
    } catch (...) {
        // A receiver's failure must not reach the core's thread.
    }
}

void Subscription::Deliver(uint32_t mask, const VarData* value, uint64_t quality, uint32_t qualityStatus,
                           _FILETIME time)
{
    // Called without m_dataMutex: the receiver may call Read or GetState from the callback, and
    // that mutex is not recursive.
    Notify([&](ISarvoRealTimeReceiver2& receiver) {
        receiver.OnDataChangeEx(m_userHandle, mask, value, quality, qualityStatus, time);
    });
}

void Subscription::OnGranted(int32_t)
{
    // The receiver gets no callback for a grant; it shows through GetState. The point id is kept
    // by Link::Granted.
    std::lock_guard lock(m_dataMutex);
    m_state = client_status::kSuccess;
}

void Subscription::OnRefused(int32_t code)
{
    {
        std::lock_guard lock(m_dataMutex);
        // The refusal code serves twice: GetState returns it as the state, and the receiver sees
        // it as the quality status.
        m_state = code;
        m_quality = client_quality::kSubscriptionFailed;
        m_qualityStatus = code;
        m_mask |= sarvo_data::kQuality;
    }
    Deliver(sarvo_data::kQuality, nullptr, client_quality::kSubscriptionFailed, uint32_t(code), {});
}

void Subscription::OnLost()
{
    {
        std::lock_guard lock(m_dataMutex);
        m_state = client_status::kNotConnected;
        // Replaces all earlier event flags, while m_value and m_time keep what came last.
        m_quality = client_quality::kDisconnected;
        m_qualityStatus = 0;
        m_mask |= sarvo_data::kQuality;
    }
    Deliver(sarvo_data::kQuality, nullptr, client_quality::kDisconnected, 0, {});
}

void Subscription::OnDetails(const char* cursor, const char* end)
{
    qv::sarvoXT::dhvServer::ItemDetails details;
    details.deserialize(cursor, end);
    qv::sarvoXT::dhvServer::ITEMDETAILS record;
    details.exportAll(&record);
    // The record lives on this stack frame, so a receiver that needs it later must copy it during
    // the call.
    Notify([&](ISarvoRealTimeReceiver2& receiver) { receiver.OnAttributeChange(m_userHandle, &record); });
    // Reached even when the receiver throws, because Notify swallows the exception; the text of
    // the record would leak otherwise.
    qv::sarvoXT::dhvServer::FreeCountedText(record.text0080);
}

void Subscription::OnWriteReply(int32_t code)
{
    uint64_t quality = 0;
    int32_t shown = 0;
    {
        // From the initial 0, a first reply of 0 is silent. A failing code is then told once,
        // repeats of it are silent, and the next 0 is told again with the item's own status.
        std::lock_guard lock(m_dataMutex);
        // Only a change is told: a refused write shows as its status until a write succeeds again.
        if (code == m_writeStatus)
            return;
        m_writeStatus = code;
        quality = m_quality;
        // A code that is no failure gives way to the status of the last update, so a successful
        // write clears the shown error without hiding the item's status.
        shown = Failed(code) ? code : m_qualityStatus;
    }
    Deliver(sarvo_data::kQuality, nullptr, quality, uint32_t(shown), {});
}

void Subscription::OnUpdate(uint8_t flags, const char* cursor, const char* end)
{
    uint32_t mask = 0;
    VarData value;
    _FILETIME time;
    uint64_t quality = 0;
    uint32_t qualityStatus = 0;
    {
        std::lock_guard lock(m_dataMutex);
        // The parts follow one another without tags and each read moves the cursor, so these
        // blocks must stay in wire order: event flags, status, timestamp, value.
        if (flags & update_flag::kEventFlags) {
            uint32_t low = 0;
            uint32_t high = 0;
            qv::bxl::deserialize(low, cursor, end);
            qv::bxl::deserialize(high, cursor, end);
            // The low word arrives first: low 1 and high 2 give 0x0000000200000001.
            m_quality = (uint64_t(high) << 32) | low;
            mask |= sarvo_data::kQuality;
        }
        if (flags & update_flag::kStatus) {
            qv::bxl::StatusChain status;
            status.deserialize(cursor, end);
            m_qualityStatus = status.code();
            mask |= sarvo_data::kQuality;
        }
        if (flags & update_flag::kTimestamp) {
            qv::bxl::AbsTime stamp;
            stamp.deserialize(cursor, end);
            m_time = ToFileTime(stamp);
            mask |= sarvo_data::kTimestamp;
        }
        if (flags & update_flag::kValue) {
            value.deserializeFramed(cursor, end, true);
            m_value = value;
            mask |= sarvo_data::kValue;
        }
        m_mask |= mask;
        // Copied under the lock for the callback that runs after it. An update without a timestamp
        // or quality thus passes on the last known ones, and the mask tells which are new.
        time = m_time;
        quality = m_quality;
        qualityStatus = uint32_t(m_qualityStatus);
    }
    // An update with none of the four flags causes no callback.
    if (mask)
        Deliver(mask, (mask & sarvo_data::kValue) ? &value : nullptr, quality, qualityStatus, time);
}

// Link.

Link::Link(std::u16string host) : m_host(std::move(host)) {}

bool Link::Connect(qv::sarvoXT::ISarvoXT& core, const ClientSettings& settings, uint32_t address, uint16_t port,
                   int32_t& status)
{
    qv::sarvoXT::ServiceInfo service;
    service.host = qv::bxl::WideString(m_host.c_str());
    service.name = qv::bxl::WideString(settings.service.c_str());
    service.type = qv::bxl::WideString(kServiceType);
    service.address = address;
    service.port = port;
    qv::bxl::StatusChain chain;
    // Starts as a failure, so a connect that leaves the chain untouched is not taken for a
    // success.
    chain.setCode(client_status::kFailure);
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket =
        core.connect(service, kProtocolVersion, {}, qv::bxl::SmartPtr<qv::sarvoXT::ISocketOwner>(this), chain);
    status = chain.code();
    if (!socket || Failed(status))
        return false;
    std::lock_guard lock(m_mutex);
    // The core holds this link as owner and may report the end before connect returns. The dead
    // socket is then not kept; the result is still true, and Link::Subscribe tells the
    // subscription of the loss.
    if (!m_dead)
        m_socket = socket;
    return true;
}

bool Link::IsDead()
{
    std::lock_guard lock(m_mutex);
    return m_dead;
}

// The body is the wire handle, the item name and the 16-bit flags. The server's reply carries the
// same handle, which is how receive finds the entry.
void Link::Subscribe(Subscription* subscription, uint32_t wireHandle, const std::u16string& item, uint16_t flags)
{
    Message message{uint8_t(MessageType::SUBSCRIBE), {}};
    PutLittle(message.body, wireHandle);
    qv::bxl::AutoBuffer name;
    const qv::bxl::WideString text(item.c_str());
    name.extend(text.serializedSize());
    char* cursor = name.data();
    text.serialize(cursor, name.data() + name.size());
    Put(message.body, name.data(), name.size());
    PutLittle(message.body, flags);
    bool lost = false;
    {
        std::lock_guard lock(m_mutex);
        // Entered before anything is sent, since the reply can arrive on another thread at once
        // and would be dropped without an entry.
        Entry& entry = m_entries[wireHandle];
        entry.subscription = subscription;
        entry.wantsReplies = (flags & kFlagWriteReplies) != 0;
        lost = m_dead;
        if (!lost && !m_connected) {
            // Checked and queued under one lock with m_connected: status() either takes this
            // message along when it empties the queue, or has already set the flag and the message
            // is sent below.
            m_beforeGrant.push_back(std::move(message));
            return;
        }
    }
    if (lost)
        return subscription->OnLost();
    Send({std::move(message)});
}

// Needs m_mutex held, because it advances the entry's request id. For point 7, handle 3 and a
// first write with replies, the body is 7, 3, request 1, then the stored values, themselves a
// count of 1 and the framed value.
Link::Message Link::WriteMessage(Entry& entry, uint32_t wireHandle, const std::vector<char>& values)
{
    Message message{uint8_t(MessageType::WRITE), {}};
    PutLittle(message.body, entry.pointId);
    PutLittle(message.body, int32_t(wireHandle));
    if (entry.wantsReplies)
        PutLittle(message.body, entry.nextRequestId++);
    Put(message.body, values.data(), values.size());
    return message;
}

int32_t Link::Write(uint32_t wireHandle, const VarData& value)
{
    std::vector<char> values;
    PutLittle(values, uint32_t(1));
    PutValue(values, value);
    std::vector<Message> message;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(wireHandle);
        if (m_dead || it == m_entries.end())
            return client_status::kNotConnected;
        Entry& entry = it->second;
        // A refusal is final for this entry, so the write is answered at once instead of waiting
        // for a grant that will not come.
        if (entry.refusal != 0)
            return entry.refusal;
        if (!entry.granted || !entry.pendingWrites.empty()) {
            // The result kSuccess means only that the write was accepted here. The values are
            // stored without a header, as the point id is known only after the grant.
            entry.pendingWrites.push_back(std::move(values));
            return client_status::kSuccess;
        }
        message.push_back(WriteMessage(entry, wireHandle, values));
    }
    Send(std::move(message));
    return client_status::kSuccess;
}

void Link::Granted(uint32_t wireHandle, int32_t pointId)
{
    std::vector<Message> owed;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(wireHandle);
        // The subscription may have been released while the reply was under way.
        if (it == m_entries.end())
            return;
        Entry& entry = it->second;
        entry.granted = true;
        entry.pointId = pointId;
        for (const std::vector<char>& values : entry.pendingWrites)
            owed.push_back(WriteMessage(entry, wireHandle, values));
        entry.pendingWrites.clear();
    }
    Send(std::move(owed));
}

void Link::Refused(uint32_t wireHandle, int32_t code)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(wireHandle);
    if (it == m_entries.end())
        return;
    it->second.refusal = code;
    it->second.pendingWrites.clear();
}

void Link::Unsubscribe(uint32_t wireHandle)
{
    Message message{uint8_t(MessageType::UNSUBSCRIBE), {}};
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(wireHandle);
        if (it == m_entries.end())
            return;
        // Both are read before the erase, which destroys the entry. Without a grant there is no
        // point id to name, so no message is sent.
        const bool granted = it->second.granted;
        PutLittle(message.body, it->second.pointId);
        m_entries.erase(it);
        if (!granted || m_dead)
            return; // a reply still owed is dropped by handle
    }
    PutLittle(message.body, int32_t(wireHandle));
    Send({std::move(message)});
}

void Link::Close()
{
    // Declared before the lock so that it is destroyed after it: the last reference to the socket
    // is then dropped with m_mutex free, should ending the socket call back into status().
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket;
    std::lock_guard lock(m_mutex);
    // Set first by Close, this keeps a later disconnect report from telling the subscriptions of a
    // loss.
    m_dead = true;
    m_beforeGrant.clear();
    socket = m_socket;
    m_socket.reset();
}

void Link::Send(std::vector<Message> messages)
{
    // Keeps the messages of one call together on the socket. It is taken before m_mutex, so a
    // caller must not hold m_mutex here.
    std::lock_guard order(m_sendMutex);
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket;
    {
        std::lock_guard lock(m_mutex);
        // The copy keeps the socket alive through the loop even if Close or status() lets go of it
        // meanwhile, and allows sending without m_mutex.
        socket = m_socket;
    }
    if (!socket)
        return;
    for (const Message& message : messages) {
        qv::bxl::StatusChain status;
        socket->send(message.type, 0,
                     qv::bxl::BufferWrapper(message.body.data(), message.body.data() + message.body.size()), false, 0,
                     status);
    }
}

std::vector<Subscription*> Link::HoldAll()
{
    std::lock_guard lock(m_mutex);
    std::vector<Subscription*> held;
    for (auto& [handle, entry] : m_entries) {
        // Taken under the lock that Unsubscribe needs to remove an entry, so each pointer is still
        // valid. The caller owes one Unhold for each.
        entry.subscription->Hold();
        held.push_back(entry.subscription);
    }
    return held;
}

void Link::receive(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, qv::bxl::StatusChain& status)
{
    const char* cursor = data.data;
    const char* end = data.data + data.size;
    try {
        const MessageType kind = MessageType(type);
        // Sorted out before the read below, as only these four kinds are taken to start with a
        // wire handle.
        if (kind != MessageType::SUBSCRIBE_REPLY && kind != MessageType::DATA_UPDATE &&
            kind != MessageType::ITEM_DETAILS && kind != MessageType::WRITE_REPLY)
            return; // unsubscribe replies and the server's status tell this client nothing it keeps
        uint32_t wireHandle = 0;
        qv::bxl::deserialize(wireHandle, cursor, end);
        Subscription* subscription = nullptr;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_entries.find(wireHandle);
            if (it == m_entries.end())
                return;
            subscription = it->second.subscription;
            // The hold must be taken before m_mutex is let go; a release on another thread could
            // otherwise delete the subscription before its handler runs.
            subscription->Hold();
        }
        // Gives the hold back on every way out, including an exception from malformed data.
        struct Held
        {
            Subscription* s;
            ~Held() { s->Unhold(); }
        } held{subscription};
        if (kind == MessageType::DATA_UPDATE)
            return subscription->OnUpdate(flags, cursor, end);
        if (kind == MessageType::ITEM_DETAILS)
            return subscription->OnDetails(cursor, end);
        if (kind == MessageType::WRITE_REPLY) {
            uint32_t requestId = 0;
            qv::bxl::deserialize(requestId, cursor, end);
            qv::bxl::StatusChain result;
            result.deserialize(cursor, end);
            return subscription->OnWriteReply(result.code());
        }
        if (flags == dhv::kSubscribeReplySucceeded) {
            int32_t pointId = 0;
            qv::bxl::deserialize(pointId, cursor, end);
            // The state turns to success before Granted sends the writes that waited.
            subscription->OnGranted(pointId);
            Granted(wireHandle, pointId);
        } else {
            qv::bxl::StatusChain refusal;
            refusal.deserialize(cursor, end);
            // Recorded before the receiver hears of it, so a Write from inside that callback gets
            // the refusal rather than being queued.
            Refused(wireHandle, refusal.code());
            subscription->OnRefused(refusal.code());
        }
    } catch (const qv::bxl::exception::Exception& e) {
        status.setCode(e.getErrorCode());
    } catch (const std::exception&) {
        status.setCode(client_status::kFailure);
    }
}

void Link::status(uint32_t state, const qv::bxl::StatusChain&, qv::bxl::StatusChain&)
{
    if (state == qv::sarvoXT::k_CONNECTED) {
        std::vector<Message> owed;
        {
            std::lock_guard lock(m_mutex);
            m_connected = true;
            owed.swap(m_beforeGrant);
        }
        return Send(std::move(owed));
    }
    if (state != qv::sarvoXT::k_DISCONNECTED && state != qv::sarvoXT::k_DEAD)
        return;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        // The end is told once: after a disconnect followed by a dead report, the second finds
        // m_dead set and returns, having only dropped the socket.
        first = !m_dead;
        m_dead = true;
        m_beforeGrant.clear();
        if (state == qv::sarvoXT::k_DEAD)
            m_socket.reset(); // the core's release waits for every socket
    }
    if (!first)
        return;
    // Works on a held copy because OnLost may make the receiver release subscriptions, which
    // erases entries from the map and takes m_mutex.
    for (Subscription* subscription : HoldAll()) {
        subscription->OnLost();
        subscription->Unhold();
    }
}

// Client.

Client::Client(ISarvoRealTimeReceiver2* receiver) : m_receiver(receiver), m_settings(ClientSettings::Read())
{
    void* held = nullptr;
    // A successful query gives this client the reference that its destructor releases. On failure
    // the pointer is cleared, so no foreign reference is released and Notify skips its calls.
    if (m_receiver && m_receiver->QueryInterface(IID_ISARVOREALTIMERECEIVER2, &held) != 0)
        m_receiver = nullptr;
}

Client::~Client()
{
    // Subscriptions can keep a link alive beyond the client, so dropping the map is not enough.
    // Close gives up each socket explicitly, and this must precede the release of the core.
    for (auto& [host, link] : m_links)
        link->Close();
    m_links.clear();
    m_core.reset();
    if (m_receiver)
        m_receiver->Release();
}

int32_t Client::QueryInterface(const qv::bxl::Guid& id, void** object)
{
    return QueryUnknown<ISarvoRealTime>(this, id, object);
}

uint32_t Client::AddRef()
{
    return ++m_count;
}

uint32_t Client::Release()
{
    const uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

// Runs under m_mutex, held by Subscribe. The members are set only after every step succeeded, so a
// failed load is tried again by the next subscription that needs a new link.
qv::sarvoXT::ISarvoXT* Client::Core()
{
    if (m_core)
        return m_core.get();
    // The core stays loaded: sockets it made may end on its threads after this client has gone.
    qv::bxl::osdep::SharedLibrary library(qv::bxl::WideString(kSystemCore), false);
    // Without the system path, the bare name leaves the search to the platform's loader.
    if (!library.isLoaded())
        qv::bxl::osdep::SharedLibrary(qv::bxl::WideString(kBareCore), false).swap(library);
    if (!library.isLoaded())
        return nullptr;
    using Getter = qv::sarvoXT::ISarvoXT* (*)(unsigned long, qv::bxl::StatusChain&);
    auto getter = reinterpret_cast<Getter>(library.getFunctionPointer(qv::sarvoXT::XTCore::k_GetInterfaceSymbol, true));
    if (!getter)
        return nullptr;
    qv::bxl::StatusChain status;
    qv::sarvoXT::ISarvoXT* core = getter(qv::sarvoXT::XTCore::k_InterfaceVersion, status);
    if (!core || Failed(status.code()))
        return nullptr;
    m_coreModule.swap(library);
    m_core = qv::bxl::SmartPtr<qv::sarvoXT::ISarvoXT>(core);
    return core;
}

int32_t Client::Subscribe(const char16_t* url, int32_t handle, const SarvoItemRequest* request,
                          ISarvoRealTimeSubscription** out)
{
    if (!url || !request || !out)
        return client_status::kNullPointer;
    *out = nullptr;
    std::u16string host;
    try {
        const qv::bxl::SarvoURL parsed(url);
        // The first part is the host, and at least one more must name something on it.
        if (parsed.type() != qv::bxl::SarvoURL::k_machine || parsed.size() < 2)
            return client_status::kBadUrl;
        host = std::u16string(parsed.at(0).text().c_str());
    } catch (const qv::bxl::exception::Exception&) {
        return client_status::kBadUrl;
    }
    uint16_t flags = 0;
    // Read and write access together give values, quality, the writer claim and write replies, but
    // no timestamps; those need their own access bit.
    if (request->access & sarvo_request::kAccessRead)
        flags |= kFlagValues | kFlagQuality;
    if (request->access & sarvo_request::kAccessTimestamps)
        flags |= kFlagTimestamps;
    if (request->access & sarvo_request::kAccessWrite)
        flags |= kFlagWriterClaim | kFlagWriteReplies;

    qv::bxl::SmartPtr<Link> link;
    uint32_t wireHandle = 0;
    {
        // Held through lookup, load and connect, so two calls for the same host cannot make two
        // links. Other new subscriptions of this client wait meanwhile.
        std::lock_guard lock(m_mutex);
        auto it = m_links.find(host);
        // A dead link is not revived: a new one takes its place in the map, and older
        // subscriptions stay with the dead one through their own references.
        if (it != m_links.end() && !it->second->IsDead())
            link = it->second;
        if (!link) {
            const std::optional<uint32_t> address = Resolve(host);
            if (!address)
                return client_status::kUnknownHost;
            qv::sarvoXT::ISarvoXT* core = Core();
            if (!core)
                return client_status::kFailure;
            link = qv::bxl::SmartPtr<Link>(new Link(host));
            int32_t status = client_status::kFailure;
            // A connect without a socket can still carry a status that is no failure; the caller
            // then gets kFailure instead of an apparent success.
            if (!link->Connect(*core, m_settings, *address, ServerPort(*address, m_settings), status))
                return Failed(status) ? status : client_status::kFailure;
            m_links[host] = link;
        }
        // Counted per client rather than per link, so subscriptions on different hosts differ in
        // handle too.
        wireHandle = m_nextWireHandle++;
    }
    auto* subscription = new Subscription(*link, wireHandle, handle, m_receiver);
    // The whole URL, host included, goes out as the item name.
    link->Subscribe(subscription, wireHandle, url, flags);
    *out = subscription;
    return client_status::kSuccess;
}

} // namespace realtime

int32_t NewSarvoRealTime(uint32_t flags, ISarvoRealTimeReceiver2* receiver, ISarvoRealTime** client)
{
    // Here 0 means that no client was made and 1 that one was, unlike the client's methods, where
    // 0 is success. On this early return *client is not written.
    if (flags != 0 || !receiver || !client)
        return 0;
    *client = new (std::nothrow) realtime::Client(receiver);
    return *client ? 1 : 0;
}

int32_t SarvoSocketStartup()
{
    // Nothing needs preparing, as the core is loaded on demand by Client::Core.
    return 0;
}

int32_t SarvoSocketCleanup()
{
    return 0;
}
