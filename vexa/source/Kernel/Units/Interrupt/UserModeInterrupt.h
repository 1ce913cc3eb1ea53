// The collector of a device's interrupt news for the user side: the interrupt and DMA units report what happened,
// the user side's handler thread fetches the accumulated record and is woken through a signal it handed over.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "platform/ksl/Sync.h"

#include <cstdint>

class VEXADevice;

class UserModeInterrupt
{
public:
    UserModeInterrupt(VEXADevice* device, int32_t& status);
    ~UserModeInterrupt();
    UserModeInterrupt(const UserModeInterrupt&) = delete;
    UserModeInterrupt& operator=(const UserModeInterrupt&) = delete;

    /// Installs the signal that the token names and empties the record. With a token that cannot be opened the
    /// status holds the error and the old signal and record stay.
    void Enable(iSync::tKernelToken token, int32_t& status);
    /// Takes the signal out; a notice never posts it afterwards.
    void Disable(int32_t& status);
    /// A snapshot of the collected news, emptied in the same step when `clear` is set; the empty record when the
    /// status holds an error.
    UserModeInterruptInfo Collect(bool clear, int32_t& status);

    // Notices. Each does nothing when the status holds an error, and posts the signal when one is installed.
    // `count` is at most the family's line count; more are ignored.
    void QLNKChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count, int32_t& status);
    void ExtTrigChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count, int32_t& status);
    void IsoInChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count, int32_t& status);
    void IsoOutChanged(uint32_t state, const uint32_t* edges, const uint8_t* storms, uint32_t count, int32_t& status);
    /// `unit` is 0 or 1; other units are ignored.
    void AICChanged(uint32_t unit, const BufferNumber* number, int32_t& status);
    void TICChanged(uint32_t unit, const BufferNumber* number, int32_t& status);
    void FrameStart(uint32_t unit, int32_t& status);
    /// `condition` ranks the error, 0 to 5; others are ignored.
    void AcquisitionError(uint32_t unit, uint32_t condition, int32_t& status);
    void AcquisitionEngineStopped(uint32_t unit, bool primary, int32_t& status);
    void PrimaryEngineStopped(uint32_t unit, bool primary, int32_t& status);

private:
    /// Holds the lock for one notice or collection; a lock that cannot be taken is not released.
    class Guard;

    template <typename Change>
    void Notice(int32_t& status, Change&& change);
    template <int Lines>
    void LinesChanged(uint8_t& changed, uint32_t& familyState, uint32_t (&familyEdges)[Lines],
                      uint8_t (&familyStorms)[Lines], uint32_t state, const uint32_t* edges, const uint8_t* storms,
                      uint32_t count, int32_t& status);
    template <typename Change>
    void UnitNotice(uint32_t unit, int32_t& status, Change&& change);

    iSync* m_signal = nullptr;
    iSync* m_lock = nullptr;
    [[maybe_unused]] VEXADevice* m_device;
    UserModeInterruptInfo m_info;
};
