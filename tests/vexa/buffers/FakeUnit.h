// A board with one acquisition unit, as the buffers, the interrupt waits and the thread pool see them: attributes
// that a test sets, a state and the steps it is asked for, the interrupts it arms, and a board hold that serialises
// the threads that use it. The unit is found by its interface id while it lives.
#pragma once

#include "vexa/source/User/Buffer/AcqUnitLookup.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include "vexa/VexaAttributes.h"

#include "platform/ksl/Thread.h"

#include "../attributes/TestAttributes.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

/// A board hold: re-entrant per thread and exclusive; a suspended holder gives the board up until it resumes; a
/// transfer lends the board to another thread and waits until that thread has let it go.
class FakeAccess final : public BoardAccess
{
public:
    void Acquire() override
    {
        std::unique_lock lock(m_mutex);
        const auto me = tThreadUtility::getCurrentThreadId();
        if (m_owner == me) {
            if (m_lent)
                m_lent = false;
            else
                ++m_depth;
            return;
        }
        ++waiting;
        m_changed.wait(lock, [&] { return m_owner == me || (m_owner == 0u && m_returnTo.empty()); });
        --waiting;
        if (m_owner == me) {
            // Handed over while this thread waited: it takes the lent hold as its own.
            m_lent = false;
            return;
        }
        m_owner = me;
        m_depth = 1;
    }
    void Release() override
    {
        std::lock_guard lock(m_mutex);
        if (m_owner != tThreadUtility::getCurrentThreadId())
            return;
        if (--m_depth == 0)
            Free();
    }
    void Suspend() override
    {
        std::lock_guard lock(m_mutex);
        if (m_owner != tThreadUtility::getCurrentThreadId())
            return;
        m_suspended[m_owner] = m_lent ? m_depth - 1 : m_depth;
        ++suspends;
        m_lent = false;
        Free();
    }
    void Resume() override
    {
        std::unique_lock lock(m_mutex);
        const auto me = tThreadUtility::getCurrentThreadId();
        auto found = m_suspended.find(me);
        if (found == m_suspended.end())
            return;
        const uint32_t depth = found->second;
        m_suspended.erase(found);
        m_changed.wait(lock, [&] { return m_owner == me || (m_owner == 0u && m_returnTo.empty()); });
        if (m_owner == me) {
            // Lent to this thread while it waited: the lent hold stands in for the suspended ones.
            m_depth = m_depth - 1 + depth;
            m_lent = false;
        } else {
            m_owner = me;
            m_depth = depth;
        }
        if (m_depth == 0)
            Free();
    }
    void TransferHold(uint32_t threadId) override
    {
        std::unique_lock lock(m_mutex);
        const auto me = tThreadUtility::getCurrentThreadId();
        const auto target = threadId;
        if (target == 0u || target == me)
            return;
        const uint32_t myDepth = m_owner == me ? m_depth : 0;
        m_returnTo.push_back(me);
        auto suspended = m_suspended.find(target);
        m_owner = target;
        m_depth = 1;
        m_lent = true;
        if (suspended != m_suspended.end()) {
            // The suspended holds are in force again; the thread's Resume finds nothing to wait for.
            if (suspended->second != 0) {
                m_depth = suspended->second;
                m_lent = false;
            }
            m_suspended.erase(suspended);
        }
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_owner == 0u && m_returnTo.back() == me; });
        m_returnTo.pop_back();
        if (myDepth != 0) {
            m_owner = me;
            m_depth = myDepth;
        }
        m_changed.notify_all();
    }

    bool HeldBy(uint32_t thread)
    {
        std::lock_guard lock(m_mutex);
        return m_owner == thread;
    }

    std::atomic<int> waiting{0};
    /// Suspensions so far: a waiter has queued its wait when it has suspended its hold.
    std::atomic<int> suspends{0};

private:
    void Free()
    {
        m_owner = 0;
        m_depth = 0;
        m_lent = false;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_owner = 0;
    uint32_t m_depth = 0;
    bool m_lent = false;
    /// The threads that lent the board, the latest last; each gets it back before anyone else.
    std::vector<uint32_t> m_returnTo;
    std::map<uint32_t, uint32_t> m_suspended;
};

/// The attributes the buffer code reads, with their values.
inline std::map<uint32_t, uint32_t> DefaultBufferAttributes()
{
    return {
        {kAttrMaxBufferListElements, 16}, {kAttrChannel, 1},       {kAttrNumCameraChannels, 4},
        {kAttrAcquireToSystemMemory, 1},  {kAttrDirectBuffers, 1}, {kAttrQuadAlignment, 8},
        {kAttrBufferKey2Limit, 100},      {kAttrControlFlagC4, 0}, {kAttrRoiHeight, 480},
    };
}

class FakeUnit final : public AcqUnitServices, public BoardServices
{
public:
    explicit FakeUnit(uint32_t interfaceId = 0x40000A00,
                      std::map<uint32_t, uint32_t> values = DefaultBufferAttributes())
        : m_interfaceId(interfaceId)
    {
        std::vector<DefaultAttributeEntry> table;
        for (auto [id, value] : values)
            table.push_back({id, new StoredAttribute<uint32_t>(value)});
        int32_t status = 0;
        m_map.Build(static_cast<AcqUnitAttributeOwner*>(this), table, &DefaultAttributeEntry::zavenna, status);
        for (auto& entry : table)
            delete entry.zavenna;
        std::lock_guard lock(Units().mutex);
        Units().byId[interfaceId] = this;
        InstallAcqUnitLookup(&Lookup);
    }
    ~FakeUnit()
    {
        std::lock_guard lock(Units().mutex);
        Units().byId.erase(m_interfaceId);
    }

    void Set(uint32_t id, uint32_t value)
    {
        int32_t status = 0;
        m_map.LookupTyped<uint32_t>(id)->Set(value, status);
    }

    // The unit.
    uint32_t GetExecutionState() const override { return state; }
    void ChangeExecutionState(uint32_t next, int32_t& status) override
    {
        Record("state " + std::to_string(next));
        steps.push_back(next);
        if (changeRefusal != 0)
            return vexa::SetError(status, changeRefusal);
        state = next;
    }
    AttributeMap& GetAttributeMap() override { return m_map; }
    uint32_t GetUnitNumber() const override { return unitNumber; }
    uint32_t GetInterfaceId() const override { return m_interfaceId; }
    BoardServices& GetBoardServices() override { return *this; }
    void EnableAICChangedInterrupt(BufferNumber, int32_t& status) override { Arm("AIC", status); }
    void ReleaseAICChangedInterrupt(int32_t& status) override { Disarm("AIC", status); }
    void EnableTICChangedInterrupt(BufferNumber, int32_t& status) override { Arm("TIC", status); }
    void ReleaseTICChangedInterrupt(int32_t& status) override { Disarm("TIC", status); }
    void EnableFrameStartInterrupt(int32_t& status) override { Arm("FS", status); }
    void ReleaseFrameStartInterrupt(int32_t& status) override { Disarm("FS", status); }
    BufferNumber GetLastAcquiredBufferNum(int32_t&) override { return lastAcquired; }
    BufferNumber GetLastTransferredBufferNum(int32_t&) override { return lastTransferred; }
    void SetAcquisitionError(int32_t error) override { acquisitionError = error; }
    void QueueStopWait(uint32_t, int32_t& status) override { Run(stopWait, "stop wait", status); }
    void QueueStopTriggerWait(uint32_t, int32_t& status) override { Run(stopTriggerWait, "stop trigger wait", status); }
    void WaitForBuffer(BufferNumber& number, uint32_t, bool, int32_t& status) override
    {
        Run(bufferWait, "buffer wait " + std::to_string(number), status);
    }
    void StopOnTrigger() override { Record("stop on trigger"); }
    uint32_t GetVHAHeight(uint32_t elementIndex, int32_t&) override { return 100 + elementIndex; }
    SessionBuffer& GetSessionBuffer(SessionBufferMode::Enum mode) override { return sessionBuffers[mode]; }

    // The board.
    BoardAccess& GetBoardAccess() override { return access; }
    uint32_t GetNumAcqUnits() const override { return 2; }
    AcqUnitServices* FindAcqUnitServices(uint32_t number) override { return number == unitNumber ? this : nullptr; }
    uint32_t GetTriggerState(TriggerPinType::Enum, int32_t& status) override
    {
        if (triggerStateError != 0)
            vexa::SetError(status, triggerStateError);
        return triggerState;
    }
    void EnableTrigChangedInterrupt(TriggerPinType::Enum, uint32_t line, int32_t& status) override
    {
        Arm("TRIG" + std::to_string(line), status);
    }
    void ReleaseTrigChangedInterrupt(TriggerPinType::Enum, uint32_t line, int32_t& status) override
    {
        Disarm("TRIG" + std::to_string(line), status);
    }
    bool CanAddressAbove4GB() const override { return above4GB; }

    std::atomic<uint32_t> state{ExecutionState::Validated};
    std::vector<uint32_t> steps;
    int32_t changeRefusal = 0;
    uint32_t unitNumber = 0;
    std::atomic<BufferNumber> lastAcquired{kNoBufferNumber};
    std::atomic<BufferNumber> lastTransferred{kNoBufferNumber};
    std::atomic<int32_t> acquisitionError{0};
    uint32_t triggerState = 0;
    int32_t triggerStateError = 0;
    int32_t armError = 0;
    bool above4GB = true;
    SessionBuffer sessionBuffers[SessionBufferMode::kCount];
    FakeAccess access;
    /// What the unit's stop waits do; none returns at once.
    std::function<void(int32_t&)> stopWait, stopTriggerWait, bufferWait;
    /// The stop machinery's calls, in order.
    std::vector<std::string> calls;
    /// "+AIC" for each arming, "-AIC" for each release.
    std::vector<std::string> interrupts;
    std::mutex interruptsMutex;

private:
    struct Registry
    {
        std::mutex mutex;
        std::map<uint32_t, FakeUnit*> byId;
    };
    static Registry& Units()
    {
        static Registry registry;
        return registry;
    }
    class Reference final : public AcqUnitReference
    {
    public:
        explicit Reference(FakeUnit& unit) : m_unit(unit) { m_unit.access.Acquire(); }
        ~Reference() override { m_unit.access.Release(); }
        AcqUnitServices& GetUnit() override { return m_unit; }

    private:
        FakeUnit& m_unit;
    };
    static std::unique_ptr<AcqUnitReference> Lookup(uint32_t id)
    {
        FakeUnit* unit = nullptr;
        {
            std::lock_guard lock(Units().mutex);
            auto found = Units().byId.find(id);
            if (found == Units().byId.end())
                return nullptr;
            unit = found->second;
        }
        return std::make_unique<Reference>(*unit);
    }
    void Record(const std::string& what)
    {
        std::lock_guard lock(interruptsMutex);
        calls.push_back(what);
    }
    void Run(const std::function<void(int32_t&)>& wait, const std::string& what, int32_t& status)
    {
        Record(what);
        if (wait)
            wait(status);
    }
    void Arm(const std::string& what, int32_t& status)
    {
        if (vexa::Failed(status))
            return;
        if (armError != 0)
            return vexa::SetError(status, armError);
        std::lock_guard lock(interruptsMutex);
        interrupts.push_back("+" + what);
    }
    void Disarm(const std::string& what, int32_t& status)
    {
        if (vexa::Failed(status))
            return;
        std::lock_guard lock(interruptsMutex);
        interrupts.push_back("-" + what);
    }

    uint32_t m_interfaceId;
    AttributeMap m_map;
};

} // namespace test
