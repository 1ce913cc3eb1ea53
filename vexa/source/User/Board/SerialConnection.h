// The user side's handle of the camera serial link of one acquisition unit of one device: a kernel serial token,
// the three status signals that the kernel sets while the port is locked for this connection, a copy of the
// settings, a reference count and an access manager. Every connection is registered under its 32-bit id, which is
// also the handle of the serial exports.
#pragma once

#include "vexa/source/User/Board/AccessManager.h"

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "vexa/shared/KPString.h"

#include "platform/ksl/Sync.h"

#include <cstdint>
#include <string>

class SerialConnection
{
public:
    /// A registered connection with one reference and one access hold for the caller, or null.
    static SerialConnection* Create(VEXADeviceHandle device, uint32_t unitNumber, int32_t& status);
    /// The registered connection of that id with one reference and one access hold, or null.
    static SerialConnection* Find(uint32_t id, bool flag = true);
    /// The registry of connections: built before the module's first event, destroyed after its last.
    static void BuildRegistry();
    static void DestroyRegistry();
    /// The bytes a terminator text stands for: "\r", "\n", "\\", "\(", "\)" and "\xHH" escapes; another escaped
    /// character stands for nothing, and a cut-off escape ends the text.
    static std::string DecodeTerminator(const char* text);

    SerialConnection(VEXADeviceHandle device, uint32_t unitNumber, int32_t& status);
    ~SerialConnection();
    SerialConnection(const SerialConnection&) = delete;
    SerialConnection& operator=(const SerialConnection&) = delete;

    void AddRef(bool flag = true);
    /// Gives back a hold and a reference; the last release of a removed connection deletes it.
    void Release();
    /// Unregisters the connection; the caller's own Release then deletes it.
    void RemoveFromRegistry();

    uint32_t GetId() const { return m_id; }
    bool IsOpen() const { return m_opened; }

    /// Takes a kernel token for the port; nothing when already open.
    void Open(const SerialConfigStruct& settings, int32_t& status);
    /// Gives the token back; the signals go even after an error. Nothing when not open.
    void Close(int32_t& status);
    /// Reads until the terminator (with `useTerminator`), a full buffer or the deadline. `count` in: the room; out:
    /// the bytes delivered. 0xBFF60093 before the buffer filled, 0xBFF60092 for a terminator not found or empty.
    void Read(char* destination, uint32_t& count, uint32_t timeoutMs, const KPString& terminator, bool useTerminator,
              int32_t& status);
    /// Writes until everything is sent or the deadline. `count` in: the bytes to send; out, after a failure, the
    /// bytes the port accepted. Any failure is 0xBFF60094.
    void Write(const char* source, uint32_t& count, uint32_t timeoutMs, int32_t& status);
    /// Empties the port's receive buffer.
    void Flush(int32_t& status);
    /// The received bytes waiting; the port is not locked for it.
    uint32_t GetNumBytesReceived(int32_t& status);

private:
    class SerialPortLock;

    static constexpr uint32_t kSignals = 3;

    bool m_opened = false;
    VEXADeviceHandle m_device;
    uint32_t m_unitNumber;
    AccessManager m_access;
    uint32_t m_referenceCount = 0;
    uint32_t m_id = 0;
    bool m_removed = false;
    SerialConfigStruct m_settings;
    /// Set by the kernel while the port is locked for this connection: data received, all sent, room to send.
    iSync* m_signals[kSignals] = {};
    uint32_t m_token = 0;
};
