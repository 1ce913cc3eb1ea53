// Bytes over a board's camera serial links: through the link of a session's unit, or through a connection opened by
// board serial number and port and named by its handle afterwards.
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Board/SerialConnection.h"
#include "vexa/source/User/Interface/DeviceLookup.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <memory>

using namespace vexa;

namespace {

/// A connection's reference and hold, given back when the export ends.
struct ConnectionRelease
{
    void operator()(SerialConnection* connection) const { connection->Release(); }
};
using HeldConnection = std::unique_ptr<SerialConnection, ConnectionRelease>;

template <typename Work>
int32_t WithSession(uint32_t sessionId, Work&& work)
{
    return WithUnitOrElse(
        sessionId, [&] { return ProbeOldDriver(sessionId); }, std::forward<Work>(work));
}

template <typename Work>
int32_t WithConnection(uint32_t handle, bool holdFlag, Work&& work)
{
    return RunGuarded([&]() -> int32_t {
        HeldConnection connection(SerialConnection::Find(handle, holdFlag));
        if (!connection)
            return kErrSerialResponse;
        int32_t status = 0;
        work(*connection, status);
        return NormalizeStatus(status);
    });
}

} // namespace

extern "C" {

int32_t imgSessionSerialWrite(uint32_t sessionId, const void* bytes, uint32_t* size, uint32_t timeout)
{
    return WithSession(sessionId, [&](ExportCall& call, int32_t& status) {
        if (bytes == nullptr || size == nullptr)
            return SetError(status, kErrInvalidArgument);
        call.unit().SerialWrite(static_cast<const char*>(bytes), *size, timeout, status);
    });
}

int32_t imgSessionSerialRead(uint32_t sessionId, void* buffer, uint32_t* size, uint32_t timeout)
{
    return WithSession(sessionId, [&](ExportCall& call, int32_t& status) {
        if (buffer == nullptr || size == nullptr)
            return SetError(status, kErrInvalidArgument);
        call.unit().SerialRead(static_cast<char*>(buffer), *size, timeout, true, status);
    });
}

int32_t imgSessionSerialReadBytes(uint32_t sessionId, void* buffer, uint32_t* size, uint32_t timeout)
{
    return WithSession(sessionId, [&](ExportCall& call, int32_t& status) {
        if (buffer == nullptr || size == nullptr)
            return SetError(status, kErrInvalidArgument);
        call.unit().SerialRead(static_cast<char*>(buffer), *size, timeout, false, status);
    });
}

int32_t imgSessionSerialFlush(uint32_t sessionId)
{
    return WithSession(sessionId, [&](ExportCall& call, int32_t& status) { call.unit().SerialFlush(status); });
}

int32_t qvvexauSerialConnectionOpen(uint32_t serialNumber, uint32_t port, uint32_t setting1, uint32_t setting2,
                                    uint32_t setting3, uint32_t setting4, uint8_t setting5, uint8_t setting6,
                                    uint32_t* handle)
{
    if (handle == nullptr)
        return kErrInvalidArgument;
    *handle = 0;
    return WithoutId([&](int32_t& status) {
        int32_t lookup = 0;
        const VEXADeviceHandle device = FindDevice(serialNumber, lookup);
        if (Failed(lookup))
            return SetError(status, kErrSerialResponse);
        // Each unit has one serial port.
        const uint32_t ports = ReadConfiguration(device, status).numAcqUnits;
        if (Failed(status))
            return;
        if (port >= ports)
            return SetError(status, kErrBadAcqUnitNumber);
        HeldConnection connection(SerialConnection::Create(device, port, status));
        if (!connection)
            return;
        SerialConfigStruct settings;
        settings.words[0] = setting1;
        settings.words[1] = setting2;
        settings.words[2] = setting3;
        settings.words[3] = setting4;
        settings.flags[0] = 0;
        settings.flags[1] = setting5;
        settings.flags[2] = setting6;
        connection->Open(settings, status);
        if (Failed(status))
            return connection->RemoveFromRegistry();
        *handle = connection->GetId();
    });
}

int32_t qvvexauSerialConnectionClose(uint32_t handle)
{
    return WithConnection(handle, true, [](SerialConnection& connection, int32_t& status) {
        connection.Close(status);
        connection.RemoveFromRegistry();
    });
}

int32_t qvvexauSerialConnectionGetNumBytesReceived(uint32_t handle, uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return WithConnection(handle, false, [&](SerialConnection& connection, int32_t& status) {
        *count = connection.GetNumBytesReceived(status);
    });
}

int32_t qvvexauSerialConnectionFlush(uint32_t handle)
{
    return WithConnection(handle, true,
                          [](SerialConnection& connection, int32_t& status) { connection.Flush(status); });
}

int32_t qvvexauSerialConnectionWrite(uint32_t handle, const void* bytes, uint32_t* size, uint32_t timeout)
{
    if (bytes == nullptr || size == nullptr)
        return kErrInvalidArgument;
    return WithConnection(handle, true, [&](SerialConnection& connection, int32_t& status) {
        connection.Write(static_cast<const char*>(bytes), *size, timeout, status);
    });
}

int32_t qvvexauSerialConnectionRead(uint32_t handle, void* buffer, uint32_t* size, uint32_t timeout)
{
    if (buffer == nullptr || size == nullptr)
        return kErrInvalidArgument;
    return WithConnection(handle, true, [&](SerialConnection& connection, int32_t& status) {
        connection.Read(static_cast<char*>(buffer), *size, timeout, KPString(), false, status);
    });
}

} // extern "C"
