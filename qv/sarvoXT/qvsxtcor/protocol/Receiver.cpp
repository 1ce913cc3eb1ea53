#include "qv/sarvoXT/qvsxtcor/protocol/Receiver.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/protocol/MessageProcessor.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace qv::sarvoXT::XTCore {

namespace {
constexpr const char* k_ReceiveFunction = "Receiver::receive";

std::unique_ptr<char[]> AllocateBytes(uint32_t size)
{
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}
} // namespace

Receiver::~Receiver()
{
    bigBuffer_.reset();
    primaryBuffer_.reset();
}

int32_t Receiver::init()
{
    FunctionTrace trace(k_TagReceiverFn, "Receiver::init");
    primaryBufferSize_ = uint32_t(Options::integer(Option::Receiver_PrimaryBufferSize));
    maxBigBufferToCache_ = uint32_t(Options::integer(Option::Receiver_MaxBigBufferToCache));
    keepBigBuffers_ = Options::boolean(Option::Receiver_CacheBigBuffers);
    headerSize_ = SarvoXTMessage::k_HeaderSize;
    fill_ = readPosition_ = bigBufferSize_ = bigBufferCapacity_ = 0;
    lastTracedLength_ = 0;
    usingBigBuffer_ = headerParsed_ = false;
    bigBuffer_.reset();
    primaryBuffer_ = AllocateBytes(primaryBufferSize_);
    currentBuffer_ = primaryBuffer_.get();
    return primaryBuffer_ ? status::k_Success : status::k_OutOfMemory;
}

int Receiver::receive(ReceiveSource& source)
{
    FunctionTrace trace(k_TagReceiverFn, k_ReceiveFunction);
    if (!currentBuffer_)
        return -1;
    for (;;) {
        const uint32_t room = currentSize() - fill_;
        int error = 0;
        const long count = room ? source.recv(currentBuffer_ + fill_, room, error) : 0;
        if (count < 0 && (error == EWOULDBLOCK || error == EAGAIN))
            return 0;
        if (count < 0 && error == EINTR)
            continue;
        if (count <= 0) {
            TraceLog(k_TagReceiver, k_ReceiveFunction,
                     "Fatal socket error detected (bytesReceived=%d, last_error=%d).  Connection will be closed.",
                     int(count), error);
            return -1;
        }
        fill_ += uint32_t(count);
        switch (frameMessages()) {
        case Step::Wait: return 0;
        case Step::Close: return -1;
        case Step::ReadAgain: break;
        }
    }
}

Receiver::Step Receiver::frameMessages()
{
    for (;;) {
        if (!headerParsed_) {
            if (fill_ - readPosition_ < headerSize_) {
                shiftToTopOfBuffer();
                return Step::Wait;
            }
            readHeader(message_, currentBuffer_ + readPosition_);
            if (message_.sync_ != SarvoXTMessage::k_Sync) {
                TraceError(k_ReceiveFunction,
                           "Framing error detected in stream (value=0x%x).  Connection will be closed.",
                           unsigned(message_.sync_));
                return Step::Close;
            }
            headerParsed_ = true;
            if (int32_t(message_.bodyLength()) != lastTracedLength_) {
                lastTracedLength_ = int32_t(message_.bodyLength());
                TraceLog(k_TagReceiverLength, k_ReceiveFunction, "New Message Len=%d", lastTracedLength_);
            }
        }
        if (message_.bodyLength() > fill_ - readPosition_)
            break;
        message_.body_ = currentBuffer_ + readPosition_;
        dispatchMessage(message_);
        headerParsed_ = false;
        readPosition_ += message_.bodyLength();
        if (usingBigBuffer_)
            switchToStandardBuffer();
    }

    const uint32_t body = message_.bodyLength();
    const uint32_t missing = body - (fill_ - readPosition_);
    const uint32_t room = currentSize() - fill_;
    if (usingBigBuffer_) {
        // A long body: its buffer grows when the bytes so far have filled it.
        if (room > 0)
            return Step::Wait;
        return growBigBuffer() ? Step::ReadAgain : Step::Close;
    }
    if (room >= missing)
        return Step::Wait;
    if (readPosition_ != 0 && body <= currentSize() - headerSize_) {
        shiftToTopOfBuffer();
        return Step::ReadAgain;
    }
    return switchToBigBuffer() == 0 ? Step::ReadAgain : Step::Close;
}

int Receiver::readHeader(SarvoXTMessage& message, const char* header)
{
    message.readHeader(reinterpret_cast<const uint8_t*>(header));
    headerSize_ = SarvoXTMessage::k_HeaderSize;
    readPosition_ += headerSize_;
    return 0;
}

void Receiver::dispatchMessage(SarvoXTMessage& message)
{
    if (!connection_)
        return;
    connection_->refreshLastPing();
    MessageProcessor::processMessage(*connection_, message);
}

void Receiver::shiftToTopOfBuffer()
{
    if (readPosition_ == 0)
        return;
    std::memmove(currentBuffer_, currentBuffer_ + readPosition_, fill_ - readPosition_);
    fill_ -= readPosition_;
    readPosition_ = 0;
}

int Receiver::switchToBigBuffer()
{
    if (usingBigBuffer_) {
        TraceError("Receiver::switchToBigBuffer", "error... shouldn't be using the big buffer right now.");
        return -1;
    }
    const uint32_t body = message_.bodyLength();
    const uint32_t have = fill_ - readPosition_;
    if (keepBigBuffers_ && bigBuffer_ && bigBufferSize_ < body)
        freeBigBuffer();
    if (!bigBuffer_) {
        uint32_t capacity = body;
        if (body > k_GrowingBodySize)
            capacity = uint32_t(std::min<uint64_t>(body, std::max<uint64_t>(k_GrowingBodySize, uint64_t(have) * 2)));
        TraceLog(k_TagReceiver, "Receiver::switchToBigBuffer", "Allocating big buffer of size %d", int(capacity));
        bigBuffer_ = AllocateBytes(capacity);
        if (!bigBuffer_) {
            TraceError("Receiver::switchToBigBuffer",
                       "Failed to allocate %u bytes for a message body.  Connection will be closed.", unsigned(body));
            return -1;
        }
        bigBufferCapacity_ = capacity;
    }
    std::memmove(bigBuffer_.get(), currentBuffer_ + readPosition_, have);
    fill_ = have;
    readPosition_ = 0;
    currentBuffer_ = bigBuffer_.get();
    usingBigBuffer_ = true;
    bigBufferSize_ = std::min(body, bigBufferCapacity_);
    return 0;
}

bool Receiver::growBigBuffer()
{
    const uint32_t body = message_.bodyLength();
    const auto capacity = uint32_t(std::min<uint64_t>(body, uint64_t(bigBufferCapacity_) * 2));
    auto grown = AllocateBytes(capacity);
    if (!grown) {
        TraceError("Receiver::growBigBuffer",
                   "Failed to allocate %u bytes for a message body.  Connection will be closed.", unsigned(capacity));
        return false;
    }
    std::memcpy(grown.get(), bigBuffer_.get(), fill_);
    bigBuffer_ = std::move(grown);
    bigBufferCapacity_ = bigBufferSize_ = capacity;
    currentBuffer_ = bigBuffer_.get();
    return true;
}

void Receiver::switchToStandardBuffer()
{
    if (!keepBigBuffers_ || bigBufferSize_ > maxBigBufferToCache_)
        freeBigBuffer();
    readPosition_ = fill_ = 0;
    usingBigBuffer_ = false;
    currentBuffer_ = primaryBuffer_.get();
}

void Receiver::freeBigBuffer()
{
    bigBuffer_.reset();
    bigBufferSize_ = bigBufferCapacity_ = 0;
}

} // namespace qv::sarvoXT::XTCore
