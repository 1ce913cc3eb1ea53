// The pulses and encoders of the driver's boards and units, made through the board parts that the board and unit
// classes call.
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Board/VEXABoardThirdGen.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"

#include <new>

// Each part is a lambda without captures: everything it works on comes in as an argument, and
// objects made here are handed to the caller as plain pointers. What the create parts return goes
// back through the matching delete part.
void InstallTriggerParts()
{
    boardParts.createEncoderManager = [](VEXABoard& board, VEXADeviceHandle handle,
                                         int32_t& status) -> EncoderManager* {
        // The constructor gets the caller's status too, so a manager that is not null does not by
        // itself mean success. Only a failed allocation is turned into an error here.
        auto* manager = new (std::nothrow) EncoderManager(&board, handle, status);
        if (manager == nullptr)
            vexa::SetError(status, kErrOutOfMemory);
        return manager;
    };
    boardParts.deleteEncoderManager = [](EncoderManager* manager) { delete manager; };
    // Null means memory ran out; this part has no status to say so.
    boardParts.createEncoderCounter = [](EncoderManager& manager) -> EncoderCounter* {
        return new (std::nothrow) EncoderCounterThirdGen(&manager);
    };
    boardParts.setEncoderCounter = [](EncoderManager& manager, EncoderCounter* counter, int32_t& status) {
        manager.SetCounter(counter, status);
    };
    boardParts.installEncoderScaler = [](EncoderManager& manager, uint32_t unit, int32_t& status) {
        manager.SetScaler(new (std::nothrow) EncoderScalerThirdGen(&manager, unit), status);
    };
    // The signature has no status, so the outcome of DestroyScaler ends in a local one and is
    // dropped.
    boardParts.destroyEncoderScaler = [](EncoderManager& manager, uint32_t unit) {
        int32_t own = 0;
        manager.DestroyScaler(unit, own);
    };
    boardParts.createThirdGenPulseImp = [](VEXAAcqUnit* unit, VEXADeviceHandle handle, const PulseConfig& config,
                                           uint32_t slot, int32_t& status) -> PulseImp* {
        // Refused before anything is allocated, so the caller has nothing to delete.
        if (unit == nullptr) {
            vexa::SetError(status, kErrInvalidInterfaceOrSession);
            return nullptr;
        }
        return new (std::nothrow) ThirdGenPulseImp(unit, handle, config, slot, status);
    };
    boardParts.deletePulseImp = [](PulseImp* pulse) { delete pulse; };
    // PulseList is one shared instance for all units, so the unit's address tells it whose pulses
    // are meant.
    boardParts.notifyPulsesRunning = [](VEXAAcqUnit& unit, int32_t& status) {
        PulseList::Instance().NotifyAcqUnitIsRunning(&unit, status);
    };
    boardParts.notifyPulsesStopped = [](VEXAAcqUnit& unit, int32_t& status) {
        PulseList::Instance().NotifyAcqUnitIsStopped(&unit, status);
    };
    boardParts.disposePulses = [](VEXAAcqUnit& unit, int32_t& status) {
        PulseList::Instance().DisposePulsesOfAcqUnit(&unit, status);
    };
}
