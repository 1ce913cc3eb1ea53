// Serial connections against a scripted port on the kernel side.
#include "tests/support/Environment.h"
#include "tests/vexa/kernel/FakeDevices.h"

#include "vexa/source/Kernel/Devices/SerialUnits.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Board/SerialConnection.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int32_t portConstruction = 0;

/// A port whose received bytes a test delivers and whose sent bytes it reads. It sets the connection's signals as
/// a port does: data received, everything sent, room to send.
class ScriptedPort final : public SerialUnitBase
{
public:
    ScriptedPort() : SerialUnitBase(0, portConstruction) {}
    ~ScriptedPort() override { Drop(); }

    uint32_t Read(char* destination, uint32_t count, int32_t&) override
    {
        std::lock_guard lock(mutex);
        const uint32_t taken = std::min<uint32_t>(count, static_cast<uint32_t>(received.size()));
        received.copy(destination, taken);
        received.erase(0, taken);
        ++reads;
        return taken;
    }
    uint32_t Write(const char* source, uint32_t count, int32_t&) override
    {
        std::lock_guard lock(mutex);
        const uint32_t taken = std::min(count, room);
        sent.append(source, taken);
        Post(2);
        Post(1);
        return taken;
    }
    void FlushReadBuffer(int32_t&) override
    {
        std::lock_guard lock(mutex);
        received.clear();
    }
    void FlushWriteBuffer(int32_t&) override {}
    uint32_t GetNumBytesReceived(int32_t&) override
    {
        std::lock_guard lock(mutex);
        return static_cast<uint32_t>(received.size());
    }
    void PrimaryISR() override {}
    void SecondaryISR() override {}

    void Deliver(const std::string& bytes)
    {
        std::lock_guard lock(mutex);
        received += bytes;
        Post(0);
    }

    std::mutex mutex;
    std::string received;
    std::string sent;
    uint32_t room = 1000;
    int reads = 0;
    SerialConfigStruct config;

protected:
    void Initialize(const SerialConfigStruct& settings, int32_t&) override { config = settings; }
    void Uninitialize(int32_t&) override {}
    void InstallStatusSignals(iSync::tKernelToken first, iSync::tKernelToken second, iSync::tKernelToken third,
                              int32_t& status) override
    {
        std::lock_guard lock(mutex);
        Drop();
        const iSync::tKernelToken tokens[] = {first, second, third};
        for (int i = 0; i < 3; ++i)
            signals[i] = syncOpen(SyncParamFromToken(tokens[i], kSyncKindManualResetEvent), &status);
        Post(1);
        Post(2);
        if (!received.empty())
            Post(0);
    }
    void UninstallStatusSignals(int32_t&) override
    {
        std::lock_guard lock(mutex);
        Drop();
    }
    void EnableInterrupts(int32_t&) override {}
    void ReleaseInterrupts(int32_t&) override {}

private:
    void Post(int i)
    {
        if (signals[i] != nullptr)
            signals[i]->post(kSyncPostSet, 1);
    }
    void Drop()
    {
        for (iSync*& signal : signals) {
            if (signal != nullptr)
                syncClose(signal);
            signal = nullptr;
        }
    }
    iSync* signals[3] = {};
};

/// A board with one acquisition unit, whose serial port is scripted.
class SerialDevice : public test::QuietDevice
{
public:
    SerialUnit* GetSerialUnit(uint32_t unit) override { return unit == 0 ? &port : nullptr; }
    void GetConfigurationInfo(ConfigurationInfo& info, int32_t&) override { info.numAcqUnits = 1; }
    ScriptedPort port;
};

constexpr uint32_t kBoardSerial = 0x00C0FFEE;

/// The device table, which knows the scripted board by its serial number.
class SerialTable final : public test::CountingTable
{
public:
    VEXADeviceHandle GetDevice(uint32_t serialNumber, GetDeviceMode, bool&, int32_t& status) override
    {
        if (serialNumber == kBoardSerial)
            return board;
        if (status >= 0)
            status = kErrDeviceGone;
        return {};
    }
    VEXADeviceHandle board{};
};

SerialTable* table = nullptr;

VEXADeviceTable* BuildTable(int32_t&)
{
    table = new SerialTable;
    return table;
}

class SerialConnections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXADeviceTable::SetFactory(&BuildTable);
        ASSERT_EQ(kpMain(kModuleEventLoad), 0);
        int32_t status = 0;
        WaitForKernelInit(status);
        handle = table->Add(&device);
        table->board = handle;
        connection = SerialConnection::Create(handle, 0, status);
        ASSERT_NE(connection, nullptr);
        connection->Open(SerialConfigStruct{}, status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        if (connection != nullptr) {
            connection->RemoveFromRegistry();
            connection->Release();
        }
        kpMain(kModuleEventUnload);
    }

    std::string Read(uint32_t room, uint32_t timeoutMs, const char* terminator, bool use, int32_t& status)
    {
        std::string buffer(room, 'x');
        uint32_t count = room;
        connection->Read(buffer.data(), count, timeoutMs, KPString(terminator), use, status);
        return buffer.substr(0, count);
    }

    SerialDevice device;
    VEXADeviceHandle handle;
    SerialConnection* connection = nullptr;
};

TEST(SerialTerminators, EscapesDecodeToTheirBytes)
{
    EXPECT_EQ(SerialConnection::DecodeTerminator("\\r\\n"), "\r\n");
    EXPECT_EQ(SerialConnection::DecodeTerminator("\\x0D"), "\r");
    EXPECT_EQ(SerialConnection::DecodeTerminator("\\q"), "");
    EXPECT_EQ(SerialConnection::DecodeTerminator("abc\\"), "abc");
    EXPECT_EQ(SerialConnection::DecodeTerminator("\\x4"), "");
    EXPECT_EQ(SerialConnection::DecodeTerminator("a\\(\\)\\\\b"), "a()\\b");
}

TEST_F(SerialConnections, IdsStepByFourWithBothMarkBitsAndNameOneConnection)
{
    int32_t status = 0;
    SerialConnection* second = SerialConnection::Create(handle, 0, status);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetId(), connection->GetId() + 4);
    EXPECT_EQ(second->GetId() & 0x80000001u, 0x80000001u);
    const uint32_t id = second->GetId();
    second->Release();
    // Registered with no reference, it is found again; removed, its last release deletes it.
    SerialConnection* found = SerialConnection::Find(id);
    EXPECT_EQ(found, second);
    found->RemoveFromRegistry();
    found->Release();
    EXPECT_EQ(SerialConnection::Find(id), nullptr);
}

TEST_F(SerialConnections, AReadEndsAtTheTerminatorWithTheTerminatorCounted)
{
    int32_t status = 0;
    std::thread camera([&] {
        device.port.Deliver("OK");
        device.port.Deliver("\r\nmore");
    });
    const std::string got = Read(32, kSyncWaitForever, "\\r\\n", true, status);
    camera.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "OK\r\n");
}

TEST_F(SerialConnections, AReadWithoutTerminatorFillsTheBufferOrTimesOut)
{
    int32_t status = 0;
    device.port.Deliver("abcdef");
    EXPECT_EQ(Read(4, 1000, "", false, status), "abcd");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read(4, 20, "", false, status), "ef");
    EXPECT_EQ(status, kErrSerialTimeout);

    // A time-out of 0 reads once.
    status = 0;
    const int before = device.port.reads;
    EXPECT_EQ(Read(4, 0, "", false, status), "");
    EXPECT_EQ(device.port.reads, before + 1);
    EXPECT_EQ(status, kErrSerialTimeout);
}

TEST_F(SerialConnections, ATerminatorMissingOrEmptyIsAReadFailure)
{
    int32_t status = 0;
    device.port.Deliver("abcd");
    EXPECT_EQ(Read(4, 1000, "\\n", true, status), "abcd");
    EXPECT_EQ(status, kErrSerialReadFailed);

    status = 0;
    std::string buffer(4, 'x');
    uint32_t count = 4;
    connection->Read(buffer.data(), count, 1000, KPString("\\q"), true, status);
    EXPECT_EQ(status, kErrSerialReadFailed);
    EXPECT_EQ(count, 4u);
}

TEST_F(SerialConnections, AWriteSendsEverythingOrReportsWhatThePortTook)
{
    int32_t status = 0;
    uint32_t count = 5;
    connection->Write("hello", count, 1000, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(device.port.sent, "hello");

    count = 0;
    connection->Write("", count, 1000, status);
    EXPECT_EQ(status, 0);

    device.port.room = 0;
    count = 3;
    connection->Write("abc", count, 20, status);
    EXPECT_EQ(status, kErrSerialWriteFailed);
    EXPECT_EQ(count, 0u);
}

TEST_F(SerialConnections, FlushingEmptiesTheReceivedBytes)
{
    int32_t status = 0;
    device.port.Deliver("stale");
    EXPECT_EQ(connection->GetNumBytesReceived(status), 5u);
    connection->Flush(status);
    EXPECT_EQ(connection->GetNumBytesReceived(status), 0u);
    EXPECT_EQ(status, 0);
}

TEST_F(SerialConnections, OpeningTwiceOrClosingAClosedConnectionChangesNothing)
{
    int32_t status = 0;
    connection->Open(SerialConfigStruct{}, status);
    EXPECT_TRUE(connection->IsOpen());
    connection->Close(status);
    connection->Close(status);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_EQ(status, 0);
}

/// The connection exports on the same board, which has a port of its own here: the fixture's connection is closed.
class SerialLinkExports : public SerialConnections
{
protected:
    void SetUp() override
    {
        SerialConnections::SetUp();
        int32_t status = 0;
        connection->Close(status);
        connection->RemoveFromRegistry();
        connection->Release();
        connection = nullptr;
    }
};

TEST_F(SerialLinkExports, AConnectionByBoardAndPortCarriesBytesBothWays)
{
    uint32_t handle = 7;
    EXPECT_EQ(qvvexauSerialConnectionOpen(kBoardSerial, 1, 9600, 8, 1, 2, 5, 6, &handle), kErrBadAcqUnitNumber)
        << "one unit, one port";
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(qvvexauSerialConnectionOpen(kBoardSerial, 0, 9600, 8, 1, 2, 5, 6, &handle), 0);
    EXPECT_EQ(handle & 0x80000003u, 0x80000001u);
    const SerialConfigStruct& settings = device.port.config;
    EXPECT_EQ(std::vector<uint32_t>(settings.words, settings.words + 4), (std::vector<uint32_t>{9600, 8, 1, 2}));
    EXPECT_EQ(std::vector<uint8_t>(settings.flags, settings.flags + 3), (std::vector<uint8_t>{0, 5, 6}));

    uint32_t size = 5;
    EXPECT_EQ(qvvexauSerialConnectionWrite(handle, "hello", &size, 1000), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(device.port.sent, "hello");

    // Three bytes of eight before the time-out: the rest of the buffer is zeroed.
    device.port.Deliver("abc");
    uint32_t count = 0;
    EXPECT_EQ(qvvexauSerialConnectionGetNumBytesReceived(handle, &count), 0);
    EXPECT_EQ(count, 3u);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    size = sizeof buffer;
    EXPECT_EQ(qvvexauSerialConnectionRead(handle, buffer, &size, 20), kErrSerialTimeout);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("abc\0\0\0\0\0", 8));

    device.port.Deliver("stale");
    EXPECT_EQ(qvvexauSerialConnectionFlush(handle), 0);
    EXPECT_EQ(qvvexauSerialConnectionGetNumBytesReceived(handle, &count), 0);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(qvvexauSerialConnectionClose(handle), 0);
    EXPECT_EQ(qvvexauSerialConnectionClose(handle), kErrSerialResponse);
    EXPECT_EQ(qvvexauSerialConnectionWrite(handle, "x", &size, 10), kErrSerialResponse);
}

} // namespace
