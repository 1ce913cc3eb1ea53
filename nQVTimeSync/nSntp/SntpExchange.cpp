// One SNTP exchange of the source: a client request to the server and the sample its reply gives.
#include "nQVTimeSync/nSntp/NtpPacket.h"
#include "nQVTimeSync/nSntp/SntpSource.h"
#include "nQVTimeSync/nSntp/SntpTrace.h"

#include <array>
#include <span>

namespace nQVTimeSync::nSntp {
namespace {

constexpr int kNoFlags = 0;

size_t OtherRequestLength(size_t length)
{
    return length == kNtpAuthenticatedLength ? kNtpHeaderLength : kNtpAuthenticatedLength;
}

} // namespace

void tSntpSource::getCurrentLocalTime(uint64_t& local, uint64_t& global)
{
    sntpTrace(kTraceEntry, "tSntpSource::getCurrentLocalTime\n");
    local = 0;
    global = 0;
    if (!m_engine)
        return;
    m_engine->getLocalTime(local);
    tWBusGlobalTime time{};
    m_engine->getGlobalTime(time);
    global = time.nanoseconds;
}

void tSntpSource::DiscardQueuedReplies()
{
    std::array<uint8_t, kNtpAuthenticatedLength> discarded;
    ip_address sender;
    int senderLength = ip_address::kLength;
    while (m_socket.wait_readable(0, 0)) {
        if (m_socket.recvfrom(discarded.data(), discarded.size(), kNoFlags, sender, senderLength) == -1)
            break;
    }
}

bool tSntpSource::getTimestamp(tSntpSample& sample)
{
    sntpTrace(kTraceEntry, "tSntpSource::getTimestamp\n");
    // A reply that came after its time-out would otherwise be taken for the answer to this request.
    DiscardQueuedReplies();
    getCurrentLocalTime(sample.localSend, sample.globalSend);

    std::array<uint8_t, kNtpAuthenticatedLength> request;
    const std::span<uint8_t> sent(request.data(), m_requestLength);
    BuildRequest(sent);
    if (m_socket.sendto(sent.data(), sent.size(), kNoFlags, m_serverAddress) == -1) {
        sntpTrace(s_warnLevel, "Failed to send request to sntp server\n");
        return false;
    }

    std::array<uint8_t, kNtpAuthenticatedLength> reply{};
    int received = -1;
    ip_address sender;
    if (m_receiveTimeout != kWaitForever && !m_socket.wait_readable(m_receiveTimeout, 0)) {
        socket_error::SetLastError(socket_error::kTimedOut, false);
    } else {
        int senderLength = ip_address::kLength;
        received = m_socket.recvfrom(reply.data(), reply.size(), kNoFlags, sender, senderLength);
    }
    const bool answered = received != -1 && sender == m_serverAddress;
    if (!answered)
        m_requestLength = OtherRequestLength(m_requestLength);
    if (!answered || !IsUsableReply(std::span(reply.data(), size_t(received)))) {
        sntpTrace(s_warnLevel, "Failed to receive response from sntp server\n");
        return false;
    }

    getCurrentLocalTime(sample.localReceive, sample.globalReceive);
    const tNtpPacketImplementation packet(reply.data());
    sample.serverReceive = NtpToNanoseconds(packet.receiveSeconds(), packet.receiveFraction());
    sample.serverTransmit = NtpToNanoseconds(packet.transmitSeconds(), packet.transmitFraction());
    return true;
}

} // namespace nQVTimeSync::nSntp
