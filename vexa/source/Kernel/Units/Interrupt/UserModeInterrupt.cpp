/*
 * Accumulates interrupt news in one record, m_info, and wakes a reader by posting the installed
 * signal. The public notices pass through LinesChanged or UnitNotice into Notice, which changes
 * the record and posts under m_lock. Collect copies the record under the same lock and can empty
 * it in that step, so no notice is lost between copy and clear. Enable and Disable exchange the
 * signal under the lock and close the former one after leaving it.
 */
#include "vexa/source/Kernel/Units/Interrupt/UserModeInterrupt.h"

#include "vexa/source/Kernel/StatusRules.h"

#include <algorithm>
#include <iterator>

namespace {

/// The user side's signal: an event that a notice may set from the deferred stage of an interrupt.
constexpr tSyncAttributes kSignalAttributes = kSyncAttrTokenSettable | kSyncAttrTimedWait | kSyncAttrInterruptSettable;

} // namespace

class UserModeInterrupt::Guard
{
public:
    explicit Guard(iSync* lock) : m_lock(lock)
    {
        int32_t status = 0;
        // The order of the tests matters: a null lock is never called, and status is looked at
        // only after acquire has had the chance to set it.
        m_held = m_lock != nullptr && m_lock->acquire(kSyncWaitForever, &status) != 0 && !vexa::Failed(status);
    }
    ~Guard()
    {
        if (!m_held)
            return;
        int32_t status = 0;
        m_lock->release(&status);
    }
    // A copy would release the same acquisition a second time.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    iSync* m_lock;
    bool m_held = false;
};

// No signal is installed yet, so notices that arrive before Enable only fill the record, and
// Enable then empties it.
UserModeInterrupt::UserModeInterrupt(VEXADevice* device, int32_t& status) : m_device(device)
{
    m_info.Clear();
    m_lock = syncOpen(SyncParamLock(kSyncKindLock), &status);
}

// Takes no lock, so no other call on this object may still be running.
UserModeInterrupt::~UserModeInterrupt()
{
    if (m_signal != nullptr)
        syncClose(m_signal);
    if (m_lock != nullptr)
        syncClose(m_lock);
}

void UserModeInterrupt::Enable(iSync::tKernelToken token, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Opened into a local before the lock is taken, so a failure has nothing to undo and notices
    // are held up only for the exchange.
    iSync* signal = syncOpen(SyncParamFromToken(token, kSyncKindAutoResetEvent, kSignalAttributes), &status);
    if (vexa::Failed(status) || signal == nullptr) {
        // An open that reports an error may still have delivered an object, which has to be closed
        // here because nobody else knows of it.
        if (signal != nullptr)
            syncClose(signal);
        return;
    }
    iSync* old = nullptr;
    {
        Guard guard(m_lock);
        // Clearing and exchanging share one hold of the lock: a notice lands either before both
        // and is wiped, or after both and posts the new signal.
        m_info.Clear();
        old = m_signal;
        m_signal = signal;
    }
    if (old != nullptr)
        syncClose(old);
}

// An error already in the status does not stop this. The record is left as it is, so Collect can
// still fetch the last news, and a second call finds no signal and closes nothing.
void UserModeInterrupt::Disable(int32_t& status)
{
    if (m_lock == nullptr)
        return;
    iSync* signal = nullptr;
    {
        Guard guard(m_lock);
        signal = m_signal;
        m_signal = nullptr;
    }
    // Closed outside the lock, so that a notice in progress has finished posting it.
    if (signal != nullptr)
        syncClose(signal, &status);
}

UserModeInterruptInfo UserModeInterrupt::Collect(bool clear, int32_t& status)
{
    UserModeInterruptInfo snapshot;
    if (vexa::Failed(status))
        return snapshot;
    Guard guard(m_lock);
    snapshot = m_info;
    // Without clear the news stays, and the next call returns it again together with whatever was
    // added since.
    if (clear)
        m_info.Clear();
    return snapshot;
}

template <typename Change>
void UserModeInterrupt::Notice(int32_t& status, Change&& change)
{
    if (vexa::Failed(status))
        return;
    Guard guard(m_lock);
    // The record changes before the post, so a reader that wakes up finds the news there.
    change();
    if (m_signal != nullptr) {
        // A failed post is not reported to the notifying unit; the news stays in the record for
        // the next Collect.
        int32_t local = 0;
        // The event holds at most one pending wake-up, so several notices may end in a single one.
        // The reader has to go by the record, not by the number of wake-ups.
        m_signal->post(kSyncPostSet, 1, &local);
    }
}

// Lines is deduced from the record's arrays. The state is replaced, edge counts add up and storm
// flags stick: notices with edges {2, 0} and then {3, 1} leave {5, 1} and the second state.
template <int Lines>
void UserModeInterrupt::LinesChanged(uint8_t& changed, uint32_t& familyState, uint32_t (&familyEdges)[Lines],
                                     uint8_t (&familyStorms)[Lines], uint32_t state, const uint32_t* edges,
                                     const uint8_t* storms, uint32_t count, int32_t& status)
{
    Notice(status, [&] {
        changed = 1;
        familyState = state;
        // Bounds the writes to the record: a count of 6 for a family of 4 lines touches 4. The
        // caller's arrays must hold at least as many entries as are used.
        const uint32_t lines = std::min<uint32_t>(count, Lines);
        for (uint32_t i = 0; i < lines; ++i) {
            // Either array may be null; that part of the record then keeps its values.
            if (edges != nullptr)
                familyEdges[i] += edges[i];
            if (storms != nullptr && storms[i] != 0)
                familyStorms[i] = 1;
        }
    });
}

void UserModeInterrupt::QLNKChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count,
                                    int32_t& status)
{
    // Only references to the fields are formed here; they are read and written inside Notice,
    // under the lock.
    LinesChanged(m_info.qlnkChanged, m_info.qlnkState, m_info.qlnkEdges, m_info.qlnkStorm, state, edges, storms, count,
                 status);
}

void UserModeInterrupt::ExtTrigChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count,
                                       int32_t& status)
{
    LinesChanged(m_info.extTrigChanged, m_info.extTrigState, m_info.extTrigEdges, m_info.extTrigStorm, state, edges,
                 storms, count, status);
}

void UserModeInterrupt::IsoInChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count,
                                     int32_t& status)
{
    LinesChanged(m_info.isoInChanged, m_info.isoInState, m_info.isoInEdges, m_info.isoInStorm, state, edges, storms,
                 count, status);
}

void UserModeInterrupt::IsoOutChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count,
                                      int32_t& status)
{
    LinesChanged(m_info.isoOutChanged, m_info.isoOutState, m_info.isoOutEdges, m_info.isoOutStorm, state, edges, storms,
                 count, status);
}

template <typename Change>
void UserModeInterrupt::UnitNotice(uint32_t unit, int32_t& status, Change&& change)
{
    // Tested before Notice, so an unknown unit neither changes the record nor wakes the reader,
    // and the status does not tell.
    if (unit >= std::size(m_info.acqUnit))
        return;
    Notice(status, [&] { change(m_info.acqUnit[unit]); });
}

void UserModeInterrupt::AICChanged(uint32_t unit, const BufferNumber* number, int32_t& status)
{
    UnitNotice(unit, status, [&](UserModeInterruptInfo::AcqUnitData& data) {
        data.aicChanged = 1;
        // A later number replaces an earlier one; without a number the flag is still set and the
        // last known number stays.
        if (number != nullptr)
            data.lastAcquiredBufferNumber = *number;
    });
}

void UserModeInterrupt::TICChanged(uint32_t unit, const BufferNumber* number, int32_t& status)
{
    UnitNotice(unit, status, [&](UserModeInterruptInfo::AcqUnitData& data) {
        data.ticChanged = 1;
        if (number != nullptr)
            data.lastTransferredBufferNumber = *number;
    });
}

void UserModeInterrupt::FrameStart(uint32_t unit, int32_t& status)
{
    UnitNotice(unit, status, [](UserModeInterruptInfo::AcqUnitData& data) { data.frameStart = 1; });
}

void UserModeInterrupt::AcquisitionError(uint32_t unit, uint32_t condition, int32_t& status)
{
    // The condition is used as an array index below. Each condition has its own flag, so different
    // errors gather side by side until the record is emptied.
    if (condition >= UserModeInterruptInfo::kAcquisitionErrorConditions)
        return;
    UnitNotice(unit, status, [&](UserModeInterruptInfo::AcqUnitData& data) { data.acquisitionError[condition] = 1; });
}

void UserModeInterrupt::AcquisitionEngineStopped(uint32_t unit, bool primary, int32_t& status)
{
    UnitNotice(unit, status, [&](UserModeInterruptInfo::AcqUnitData& data) {
        data.acquisitionEngineStopped = 1;
        // Sticky until the record is emptied: a stop with primary true followed by one with false
        // leaves 1.
        data.primaryEngineStopped = data.primaryEngineStopped || primary ? 1 : 0;
    });
}

void UserModeInterrupt::PrimaryEngineStopped(uint32_t unit, bool primary, int32_t& status)
{
    UnitNotice(unit, status, [&](UserModeInterruptInfo::AcqUnitData& data) {
        // Has a notice flag of its own but shares primaryEngineStopped with
        // AcquisitionEngineStopped, so either notice can raise that one.
        data.primaryEngineStopNotice = 1;
        data.primaryEngineStopped = data.primaryEngineStopped || primary ? 1 : 0;
    });
}
