/*
 * Drives the network variable module from both ends. Tests subscribe through NetVarState, act as
 * the engine by reading and writing a buffer, and act as the server by calling the receiver that
 * the fake client holds. Values to read go from the receiver into the buffer; values to write go
 * from the buffer through the poller into the fake's log. The module state and the fake are shared
 * by the process, so a test has to unsubscribe what it subscribed, or the next fixture setup
 * fails. The last tests check the poll period and the receiver's reference count without any
 * subscription.
 */
#include "hosts/wirebench/NetBuffers.h"
#include "qv/bxl/VarData.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"
#include "tests/velnor/netvar/FakeRealTime.h"
#include "velnor/source/netvar/NetVarState.h"
#include "velnor/source/netvar/SarvoReceiver.h"
#include "velnor/source/netvar/Variable.h"
#include "velnor/source/netvar/VariablePoller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using wirebench::NBRef;

// Type code of an 8-byte double. Further down, 3 goes with a 4-byte integer, 4 with a 2-byte one,
// and the size of 22 depends on p1 and p2.
constexpr uint32_t kDouble = 0;

// The initial -1 and nulls make it visible when a call leaves its out arguments unset.
struct Subscribed
{
    int32_t code = -1;
    NetVarUnsubscribeFunction unsubscribe = nullptr;
    Variable* variable = nullptr;
};

Subscribed Subscribe(const char* url, NBRef ref, uint32_t type, bool read, bool fifo, bool timestamps = false,
                     uint32_t p1 = 0, uint32_t p2 = 0, uint32_t request1 = 0, uint32_t request2 = 0)
{
    Subscribed s;
    s.code = NetVarState::Instance().Subscribe(url, ref.first, ref.second, 0, type, p1, p2, read, fifo, timestamps,
                                               request1, request2, &s.unsubscribe, &s.variable);
    return s;
}

/// The handle under which the module subscribed its last item.
int32_t LastHandle()
{
    fake::State& state = fake::Get();
    std::lock_guard lock(state.mutex);
    // Needs at least one logged request, so call it after a subscribe that reached the client.
    return state.requests.back().handle;
}

// Returns a copy made under the lock, since the poller may add a write while the test compares.
std::vector<double> Writes()
{
    fake::State& state = fake::Get();
    std::lock_guard lock(state.mutex);
    return state.writes;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    // Bounds the wait, so a write that never comes fails the test instead of hanging it. The
    // steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

double DoubleOf(const wirebench::NBElement& element)
{
    double d = 0;
    // Copies the bytes because the buffer need not be aligned for a double. The element must hold
    // at least 8 bytes.
    std::memcpy(&d, element.bytes.data(), 8);
    return d;
}

_FILETIME FileTimeOf(uint64_t ticks)
{
    // Low half first, then the high half: ticks of 0x100000002 give {2, 1}. A tick is 100 ns.
    return {uint32_t(ticks), uint32_t(ticks >> 32)};
}

/// 1904-01-01 00:00:01.5 UTC.
constexpr uint64_t kOneAndAHalfSeconds = 95616288000000000ull + 15000000;

/// The client of the process is shared by every test: each starts from one that nobody has asked anything yet, and
/// from a torn-down state, as the module is before its first subscribe.
class FreshClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Get().forgetWhatWasAsked();
        NetVarState& state = NetVarState::Instance();
        ASSERT_EQ(state.subscriberCount(), 0u) << "an earlier test left a variable subscribed";
        // A refused subscribe leaves the state initialised; the unsubscribe of the last variable tears it down.
        if (state.initialized()) {
            const Subscribed s = Subscribe("\\\\localhost\\a", wirebench::NBCreateSinglePoint(8), kDouble, true, false);
            ASSERT_EQ(s.code, 0);
            ASSERT_EQ(s.unsubscribe(s.variable), 0);
            ASSERT_FALSE(state.initialized());
            // The subscribe and teardown above were logged as well; wiping them lets the test
            // count from zero.
            fake::Get().forgetWhatWasAsked();
        }
    }
};

// This and the next two fixtures add nothing and only group the tests by name.
class NetVarModule : public FreshClient
{};
class ReadVariables : public FreshClient
{};
class WriteVariables : public FreshClient
{};

TEST_F(NetVarModule, NullOutArgumentGivesOneAndLeavesTheStateUnbuilt)
{
    Variable* variable = nullptr;
    // The null stands where the unsubscribe function would be returned. The check comes before any
    // setup, so even the socket startup has not run.
    EXPECT_EQ(NetVarState::Instance().Subscribe("\\\\localhost\\a", 1, 1, 0, kDouble, 0, 0, 1, 1, 0, 0, 0, nullptr,
                                                &variable),
              netvar_code::kNullArgument);
    EXPECT_FALSE(NetVarState::Instance().initialized());
    EXPECT_EQ(fake::Get().startups, 0);
}

TEST_F(NetVarModule, FailedClientCreationUndoesTheStartAndTheNextSubscribeTriesAgain)
{
    fake::Get().failCreate = true;
    const NBRef ref = wirebench::NBCreateFIFO(8, 4);
    EXPECT_EQ(Subscribe("\\\\localhost\\a", ref, kDouble, true, true).code, netvar_code::kNoMemory);
    EXPECT_FALSE(NetVarState::Instance().initialized());
    EXPECT_EQ(fake::Get().startups, 1);
    // The startup succeeded before the client failed, so it has to be paired with a cleanup.
    EXPECT_EQ(fake::Get().cleanups, 1);
    EXPECT_TRUE(NetVarState::Instance().selfLoaded()); // kept for the module's lifetime

    fake::Get().failCreate = false;
    const Subscribed s = Subscribe("\\\\localhost\\a", ref, kDouble, true, true);
    ASSERT_EQ(s.code, netvar_code::kSuccess);
    // The failure is not remembered: the second attempt runs the whole start again.
    EXPECT_EQ(fake::Get().startups, 2);
    EXPECT_EQ(s.unsubscribe(s.variable), 0);
}

TEST_F(NetVarModule, TheLastOfThreeUnsubscribesTearsDownOnceAndLaterOnesAnswer42)
{
    std::vector<Subscribed> subscribed;
    for (int i = 0; i < 3; ++i) {
        subscribed.push_back(Subscribe("\\\\localhost\\a", wirebench::NBCreateSinglePoint(8), kDouble, true, false));
        ASSERT_EQ(subscribed.back().code, 0);
    }
    // Three variables share one client.
    EXPECT_EQ(fake::Get().created, 1);
    EXPECT_EQ(NetVarState::Instance().subscriberCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Looked at before each unsubscribe, so it covers the states with three, two and one
        // variables left.
        EXPECT_EQ(fake::Get().cleanups, 0);
        EXPECT_EQ(subscribed[i].unsubscribe(subscribed[i].variable), 0);
    }
    // The third unsubscribe brings the count to 0 and tears down the shared parts once, whereas
    // subscriptions are released one per variable.
    EXPECT_EQ(fake::Get().cleanups, 1);
    EXPECT_EQ(fake::Get().released, 1);
    EXPECT_EQ(fake::Get().subscriptionsReleased, 3);
    // The handle is not touched.
    EXPECT_EQ(netvar_unsubscribe(reinterpret_cast<Variable*>(uintptr_t(16))), netvar_code::kFailed);
}

TEST_F(NetVarModule, RequestsCarryTheRecordBytesAndTheLocalMachineAsLoopbackHost)
{
    const Subscribed read = Subscribe("\\\\.\\proc\\var", wirebench::NBCreateFIFO(8, 2), kDouble, true, true, true);
    const Subscribed write =
        Subscribe("\\\\10.0.0.2\\x", wirebench::NBCreateFIFO(8, 2), kDouble, false, true, false, 0, 0, 5, 0);
    ASSERT_EQ(read.code, 0);
    ASSERT_EQ(write.code, 0);
    const std::vector<fake::Request> requests = fake::Get().requests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, u"\\\\localhost\\proc\\var");
    EXPECT_EQ(requests[1].url, u"\\\\10.0.0.2\\x");
    EXPECT_NE(requests[0].handle, 0);
    EXPECT_NE(requests[0].handle, requests[1].handle);

    // The record is compared as raw bytes because its layout matters: the mask at offset 0, the
    // access word at 4, the first request parameter at 16.
    uint8_t bytes[32];
    std::memcpy(bytes, &requests[0].record, 32);
    uint32_t mask;
    uint16_t access;
    std::memcpy(&mask, bytes, 4);
    std::memcpy(&access, bytes + 4, 2);
    EXPECT_EQ(mask, 0x41u);
    EXPECT_EQ(access, 4 + 2 + 1);
    std::memcpy(bytes, &requests[1].record, 32);
    uint32_t param1;
    std::memcpy(&mask, bytes, 4);
    std::memcpy(&access, bytes + 4, 2);
    std::memcpy(&param1, bytes + 16, 4);
    // The read passed no request parameters and has 0x41. Here the mask also holds 0x10, and the 5
    // passed as request1 lands at offset 16.
    EXPECT_EQ(mask, 0x51u);
    EXPECT_EQ(access, 4 + 8);
    EXPECT_EQ(param1, 5u);
    EXPECT_EQ(bytes[24], 0);
    read.unsubscribe(read.variable);
    write.unsubscribe(write.variable);
}

TEST_F(NetVarModule, RefusedSubscribesMapToTheirCodesAndDeleteTheEngineBuffer)
{
    struct Row
    {
        const char* url;
        int32_t clientStatus;
        bool handOut;
        int32_t code;
        bool reachesClient;
    };
    // The first two addresses lack the leading double backslash and are refused before the client
    // is asked. The next three are refused by the client's status. The last gets a success status
    // but no subscription, which still counts as a failure.
    const Row rows[] = {
        {"proc\\var", 0, true, netvar_code::kBadAddress, false},
        {"\\proc\\var", 0, true, netvar_code::kBadAddress, false},
        {"\\\\host\\a", int32_t(0x8ABC0100), false, netvar_code::kBadAddress, true},
        {"\\\\host\\a", int32_t(0x8ABC0030), false, netvar_code::kBadAddress, true},
        {"\\\\host\\a", int32_t(0x80004005), false, netvar_code::kFailed, true},
        {"\\\\host\\a", 0, false, netvar_code::kFailed, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.url) + " " + std::to_string(row.clientStatus));
        fake::Get().subscribeStatus = row.clientStatus;
        fake::Get().handOut = row.handOut;
        // Requests pile up over the rows, so each row compares with the count before its own call.
        const size_t before = fake::Get().requests.size();
        const NBRef ref = wirebench::NBCreateFIFO(8, 2);
        const Subscribed s = Subscribe(row.url, ref, kDouble, true, true);
        EXPECT_EQ(s.code, row.code);
        EXPECT_EQ(s.variable, nullptr);
        EXPECT_EQ(fake::Get().requests.size(), before + (row.reachesClient ? 1 : 0));
        // The buffer is gone although the subscribe failed, so the caller must not use the
        // reference again.
        EXPECT_FALSE(wirebench::NBExists(ref));
    }
    EXPECT_EQ(NetVarState::Instance().subscriberCount(), 0u);
}

TEST_F(NetVarModule, ASizeBeyond32BitsFailsWithTwoInsteadOfWrapping)
{
    const NBRef ref = wirebench::NBCreateFIFO(8, 2);
    // (24 + 8 * 65536) * 65536 is 34361311232, well above 4294967296. Cut to 32 bits it would be
    // 1572864, which looks like a usable size.
    EXPECT_EQ(VariableTypeSize(22, 0x10000, 0x10000), (24 + 8 * uint64_t(0x10000)) * 0x10000);
    EXPECT_EQ(Subscribe("\\\\host\\a", ref, 22, true, true, false, 0x10000, 0x10000).code, netvar_code::kNoMemory);
    // The size is checked before the client is asked.
    EXPECT_TRUE(fake::Get().requests.empty());
}

TEST_F(ReadVariables, ValuesReachTheFifoWithTheirTimestamps)
{
    const NBRef ref = wirebench::NBCreateFIFO(8, 4);
    const Subscribed s = Subscribe("\\\\host\\a", ref, kDouble, true, true, true);
    ASSERT_EQ(s.code, 0);
    ISarvoRealTimeReceiver2* receiver = fake::Get().receiver;
    const int32_t handle = LastHandle();
    fake::Subscription* subscription = fake::Get().find(handle);

    // In the mask of a change, 1 marks a value, 2 a quality and 4 a timestamp, so the 5 below
    // announces a value with its time.
    const VarData one(1.5, k_nrDouble);
    receiver->OnDataChangeEx(handle, 5, &one, 0, 0, FileTimeOf(kOneAndAHalfSeconds));
    // Only a timestamp: the value comes from the subscription.
    subscription->readMask = 1;
    // Differs from the 1.5 already sent, so the second element shows that it was read from the
    // subscription.
    subscription->readValue = VarData(2.0, k_nrDouble);
    receiver->OnDataChange(handle, 4, nullptr, 0, FileTimeOf(kOneAndAHalfSeconds));
    // No value to be had: nothing is stored.
    subscription->readMask = 0;
    receiver->OnDataChange(handle, 4, nullptr, 0, FileTimeOf(kOneAndAHalfSeconds));
    // A quality alone stores no value; an unknown handle reaches nobody.
    receiver->OnDataChange(handle, 2, &one, 0, FileTimeOf(kOneAndAHalfSeconds));
    // No variable has this handle, so the change is dropped although it carries a value.
    receiver->OnDataChange(handle + 100, 1, &one, 0, FileTimeOf(kOneAndAHalfSeconds));

    // Of the five changes, only the first two stored something.
    ASSERT_EQ(wirebench::NBCount(ref), 2u);
    const auto first = wirebench::NBEngineRead(ref);
    EXPECT_EQ(DoubleOf(*first), 1.5);
    EXPECT_TRUE(first->timestamped);
    EXPECT_EQ(first->time.seconds, 1);
    // The fraction counts in units of 2^-64 second, so half a second is 2^63.
    EXPECT_EQ(first->time.fraction, 0x8000000000000000ull);
    // The first read took its element out of the FIFO, so this one gets the second.
    EXPECT_EQ(DoubleOf(*wirebench::NBEngineRead(ref)), 2.0);
    s.unsubscribe(s.variable);
    EXPECT_FALSE(wirebench::NBExists(ref));
}

TEST_F(ReadVariables, WithoutTimestampsTheEngineGetsAZeroTime)
{
    const NBRef ref = wirebench::NBCreateSinglePoint(4);
    const Subscribed s = Subscribe("\\\\host\\a", ref, 3, true, false);
    // Sent as a double to a 4-byte integer variable: the conversion cuts toward zero, giving -7
    // and not -8.
    const VarData value(-7.9, k_nrDouble);
    fake::Get().receiver->OnDataChangeEx(LastHandle(), 5, &value, 0, 0, FileTimeOf(kOneAndAHalfSeconds));
    const auto element = wirebench::NBEngineRead(ref);
    ASSERT_TRUE(element);
    int32_t stored = 0;
    std::memcpy(&stored, element->bytes.data(), 4);
    EXPECT_EQ(stored, -7);
    // The change did carry a timestamp, but the variable was subscribed without them.
    EXPECT_FALSE(element->timestamped);
    EXPECT_EQ(element->time.seconds, 0);
    EXPECT_EQ(element->time.fraction, 0u);
    s.unsubscribe(s.variable);
}

TEST_F(ReadVariables, TheOverflowWarningIsJudgedByTheQualityBeforeEachUpdate)
{
    constexpr uint64_t kDisconnected = 0x00200000;
    // Negative as an int32, as codes of error qualities are.
    constexpr int32_t kDisconnectedCode = int32_t(0x8BBB0011);
    // Room for one element, so a second value overflows unless the engine has read the first.
    const NBRef ref = wirebench::NBCreateFIFO(8, 1);
    const Subscribed s = Subscribe("\\\\host\\a", ref, kDouble, true, true);
    ISarvoRealTimeReceiver2* receiver = fake::Get().receiver;
    const int32_t handle = LastHandle();
    const VarData value(1.0, k_nrDouble);

    receiver->OnDataChangeEx(handle, 1, &value, 0, 0, {});
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), 0);
    receiver->OnDataChangeEx(handle, 1, &value, 0, 0, {});
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), netvar_code::kReadBufferOverflowed);
    // Good before this update: the warning stays.
    receiver->OnDataChangeEx(handle, 2, nullptr, kDisconnected, 0, {});
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), netvar_code::kReadBufferOverflowed);
    // Bad before: the update's code is stored.
    receiver->OnDataChangeEx(handle, 3, &value, 0, 0, {});
    // The FIFO is still full, yet no overflow is reported: the quality before this call was the
    // disconnected one, so the code of the new good quality is stored.
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), 0);
    receiver->OnDataChangeEx(handle, 3, &value, kDisconnected, 0, {});
    // The call above left the quality good, so the overflow wins over the disconnected code that
    // arrives with this one.
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), netvar_code::kReadBufferOverflowed);
    // The engine makes room: the overflow clears and the last code is stored.
    wirebench::NBEngineRead(ref);
    receiver->OnDataChangeEx(handle, 1, &value, 0, 0, {});
    // This change has no quality bit, so the code comes from the quality remembered from the
    // update before it.
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), kDisconnectedCode);
    s.unsubscribe(s.variable);
}

TEST_F(WriteVariables, ThreeQueuedEngineValuesBecomeThreeWritesInOrder)
{
    const NBRef ref = wirebench::NBCreateFIFO(8, 8);
    const Subscribed s = Subscribe("\\\\host\\a", ref, kDouble, false, true);
    ASSERT_EQ(s.code, 0);
    for (double d : {1.0, 2.0, 3.0})
        ASSERT_EQ(wirebench::NBEngineWrite(ref, &d, 8), 0);
    // The writes happen on the poller's side at its own pace, so the test waits for the count
    // before it compares the order.
    EXPECT_TRUE(WaitFor([] { return Writes().size() == 3; }));
    EXPECT_EQ(Writes(), (std::vector<double>{1.0, 2.0, 3.0}));
    // What the engine writes just before the unsubscribe still goes out.
    const double last = 4.0;
    wirebench::NBEngineWrite(ref, &last, 8);
    // The remaining value is written before this returns, so the check below needs no wait.
    EXPECT_EQ(s.unsubscribe(s.variable), 0);
    EXPECT_EQ(Writes(), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
}

TEST_F(WriteVariables, ASinglePointWritesOnlyValuesThatAreNew)
{
    const NBRef ref = wirebench::NBCreateSinglePoint(2);
    const Subscribed s = Subscribe("\\\\host\\a", ref, 4, false, false);
    ASSERT_EQ(s.code, 0);
    // Subscribing a variable for writing is what starts the thread; Init alone does not, as
    // PollPeriod shows.
    EXPECT_TRUE(NetVarState::Instance().GetPoller().threadStarted());
    // Negative and too large for one byte, so a wrong width or a lost sign would change the logged
    // number.
    const int16_t value = -300;
    wirebench::NBEngineWrite(ref, &value, 2);
    EXPECT_TRUE(WaitFor([] { return !Writes().empty(); }));
    EXPECT_EQ(s.unsubscribe(s.variable), 0); // polls once more, finding nothing new
    // One entry, however many polls saw the same value in the buffer.
    EXPECT_EQ(Writes(), std::vector<double>{-300.0});
}

struct PeriodRow
{
    const char* text; // null: no key
    uint32_t period;
};

class PollPeriod : public ::testing::TestWithParam<PeriodRow>
{};

// One case a process: the configuration manager is one for the process, and the INI cache looks at the file only
// now and then.
TEST_P(PollPeriod, ComesFromTheIniFileAndFallsBackToTenMs)
{
    // True when another process has taken this case, which leaves nothing to do in this one.
    if (test::HandedToAProcessOfItsOwn())
        return;
    const PeriodRow row = GetParam();
    // Without a text no file is written, which tests the missing key. The file has to be there
    // before Init reads the setting.
    if (row.text)
        test::WriteRootFile("disk/c/qv-rt.ini", std::string("[WBRT]\nnetvar.pollrate=") + row.text + "\n");
    VariablePoller poller;
    EXPECT_EQ(poller.Init(), 0);
    EXPECT_EQ(poller.periodMs(), row.period);
    EXPECT_FALSE(poller.threadStarted());
}

// A missing key, zero and a negative number all give 10; a positive 250 is taken as it is.
INSTANTIATE_TEST_SUITE_P(Rows, PollPeriod,
                         ::testing::Values(PeriodRow{nullptr, 10}, PeriodRow{"0", 10}, PeriodRow{"-5", 10},
                                           PeriodRow{"250", 250}));

TEST(Receiver, AnswersItsThreeInterfacesWithItselfAndNothingElse)
{
    // Starts with a count of 1, held by the test. The query and the AddRef below make it 3, and
    // two more queries make it 5.
    auto* receiver = new SarvoReceiver;
    void* out = nullptr;
    EXPECT_EQ(receiver->QueryInterface(IID_ISARVOREALTIMERECEIVER2, &out), 0);
    // The cast matters: with several bases, the address of this interface can differ from that of
    // the object.
    EXPECT_EQ(out, static_cast<ISarvoRealTimeReceiver2*>(receiver));
    EXPECT_EQ(receiver->AddRef(), 3u);
    EXPECT_EQ(receiver->QueryInterface(IID_ISARVOREALTIMERECEIVER, &out), 0);
    EXPECT_EQ(receiver->QueryInterface(IID_IUnknown, &out), 0);
    // Set to something other than null, so the check below proves that a refused query clears it.
    out = receiver;
    EXPECT_EQ(receiver->QueryInterface(qv::bxl::Guid(1, 2, 3, {}), &out), int32_t(0x80004002));
    EXPECT_EQ(out, nullptr);
    // A null out pointer gives E_POINTER, while an unknown interface gives E_NOINTERFACE; neither
    // adds a reference.
    EXPECT_EQ(receiver->QueryInterface(IID_IUnknown, nullptr), int32_t(0x80004003));
    // Five references are left, so the calls return 4, 3, 2, 1 and 0. A reference leaked by a
    // refused query would show here.
    for (uint32_t left = 5; left > 0; --left)
        EXPECT_EQ(receiver->Release(), left - 1);
}

} // namespace
