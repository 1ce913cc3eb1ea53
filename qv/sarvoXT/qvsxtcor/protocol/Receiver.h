// Cuts one connection's byte stream into messages by their 14-byte header and hands each complete message on, in
// place. Bodies that do not fit the primary buffer go to a big buffer.
#pragma once

#include "qv/sarvoXT/qvsxtcor/protocol/ProtocolConnection.h"
#include "qv/sarvoXT/qvsxtcor/protocol/SarvoXTMessage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv::sarvoXT::XTCore {

/// Where a receiver reads from: the connection's non-blocking socket.
class ReceiveSource
{
public:
    /// Bytes read; 0 when the peer closed; -1 with `error` set to the system's error number otherwise
    /// (EWOULDBLOCK when nothing is there now).
    virtual long recv(char* buffer, size_t count, int& error) = 0;

protected:
    ~ReceiveSource() = default;
};

class Receiver
{
public:
    /// A body above this grows its big buffer only as its bytes arrive, so that a header alone cannot claim memory.
    static constexpr uint32_t k_GrowingBodySize = 1024 * 1024;

    Receiver() = default;
    virtual ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    /// The connection that received messages go to; not owned.
    void attach(ProtocolConnection& connection) { connection_ = &connection; }
    /// Reads the options and allocates the primary buffer: 0, or k_OutOfMemory (then it must not receive).
    int32_t init();

    /// Reads what the source holds and dispatches every complete message. 0 to go on, -1 to close the connection.
    int receive(ReceiveSource& source);

    bool usingBigBuffer() const { return usingBigBuffer_; }
    /// The usable size of the big buffer, 0 when there is none.
    uint32_t bigBufferSize() const { return bigBufferSize_; }
    bool hasBigBuffer() const { return bigBuffer_ != nullptr; }

private:
    enum class Step
    {
        Wait,      ///< the rest is awaited; back to the reactor
        ReadAgain, ///< room was made; read at once
        Close,
    };

    Step frameMessages();
    int readHeader(SarvoXTMessage& message, const char* header);
    void dispatchMessage(SarvoXTMessage& message);
    void shiftToTopOfBuffer();
    int switchToBigBuffer();
    bool growBigBuffer();
    void switchToStandardBuffer();
    void freeBigBuffer();
    uint32_t currentSize() const { return usingBigBuffer_ ? bigBufferSize_ : primaryBufferSize_; }

    uint32_t primaryBufferSize_ = 0;
    uint32_t bigBufferSize_ = 0;
    uint32_t maxBigBufferToCache_ = 0;
    uint32_t fill_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t headerSize_ = SarvoXTMessage::k_HeaderSize;
    std::unique_ptr<char[]> primaryBuffer_;
    std::unique_ptr<char[]> bigBuffer_;
    /// What the big buffer can hold; its usable size may be smaller.
    uint32_t bigBufferCapacity_ = 0;
    char* currentBuffer_ = nullptr;
    SarvoXTMessage message_;
    ProtocolConnection* connection_ = nullptr;
    bool keepBigBuffers_ = true;
    bool usingBigBuffer_ = false;
    bool headerParsed_ = false;
    int32_t lastTracedLength_ = 0;
};

} // namespace qv::sarvoXT::XTCore
