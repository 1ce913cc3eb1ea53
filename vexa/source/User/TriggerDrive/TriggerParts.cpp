// The trigger lists, trigger drives, pulses and encoders of the driver's boards and units, made through the board
// parts that the board and unit classes call.
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Board/VEXABoardThirdGen.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"
#include "vexa/source/User/TriggerDrive/TriggerDrive.h"

#include "vexa/VexaStatusRules.h"

#include <new>

namespace {

/// A unit's acquisition triggers as the unit's ladder asks for them.
class TriggerListPart final : public UnitTriggerList
{
public:
    TriggerListPart(VEXAAcqUnit& unit, AcquisitionTrigger* prototype, int32_t& status)
        : m_list(&unit, prototype, status)
    {}

    uint32_t Count() const override { return m_list.Count(); }
    void GetAcquisitionData(AcquisitionData& data, int32_t& status) override
    {
        m_list.GetAcquisitionData(data, status);
    }
    void CheckConfiguration(int32_t& status) override { m_list.ValidateAll(status); }
    void UnvalidateTriggers(int32_t& status) override { m_list.UnvalidateAll(status); }
    void ApplyConfiguration(VEXADeviceHandle handle, int32_t& status) override
    {
        m_list.ConfigureBoardAll(handle, status);
    }
    void UnconfigureBoard(VEXADeviceHandle handle, int32_t& status) override
    {
        m_list.UnconfigureBoardAll(handle, status);
    }
    bool FindByAction(uint32_t action, uint32_t& type, uint32_t& number, uint32_t& polarity) override
    {
        return m_list.FindByAction(action, &type, &number, &polarity);
    }
    bool HasAction(uint32_t action) override { return m_list.HasAction(action); }
    /// The two-argument form removes the trigger of the line.
    void Configure(uint32_t type, uint32_t number, int32_t&) override { m_list.RemoveTrigger(type, number); }
    void ConfigureLegacy(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity, double delay,
                         uint32_t delayUnits, int32_t& status) override
    {
        m_list.SetTrigger(type, number, action, polarity, delayUnits, delay, status);
    }
    void RemoveTrigger(uint32_t type, uint32_t number) override { m_list.RemoveTrigger(type, number); }
    void Clear() override { m_list.Clear(); }

    AcquisitionTriggerList& List() { return m_list; }

private:
    AcquisitionTriggerList m_list;
};

/// A board's trigger drives.
class DriveListPart final : public BoardTriggerDrives
{
public:
    DriveListPart(TriggerDrive* prototype, int32_t& status) : m_list(prototype, status) {}

    void Drive(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line, uint32_t source, uint32_t polarity,
               int32_t& status) override
    {
        m_list.Drive(unit, pinType, line, source, static_cast<Polarity::Enum>(polarity), status);
    }
    void RemoveDrive(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override
    {
        m_list.RemoveDrive(pinType, line, status);
    }
    void RemoveDrives(uint32_t unit, bool atTeardown, int32_t& status) override
    {
        m_list.RemoveDrives(unit, atTeardown, status);
    }
    void NotifyAcquisitionStarted() override { m_list.NotifyAcquisitionStarted(); }
    void NotifyAcquisitionStopped() override { m_list.NotifyAcquisitionStopped(); }

private:
    TriggerDriveList m_list;
};

/// A list made around a prototype that it owns from then on, also when it cannot be made.
template <typename Part, typename Prototype, typename... Arguments>
Part* NewOwningPart(Prototype* prototype, int32_t& status, Arguments&... arguments)
{
    auto* part = new (std::nothrow) Part(arguments..., prototype, status);
    if (part == nullptr) {
        delete prototype;
        vexa::SetError(status, kErrOutOfMemory);
    }
    return part;
}

} // namespace

void InstallTriggerParts()
{
    boardParts.createThirdGenPrototypeTrigger = [](VEXAAcqUnit& unit) -> AcquisitionTrigger* {
        return new (std::nothrow) AcquisitionTriggerThirdGen(&unit);
    };
    boardParts.createZavennaPrototypeTrigger = [](VEXAAcqUnit& unit) -> AcquisitionTrigger* {
        return new (std::nothrow) AcquisitionTriggerZavenna(&unit);
    };
    boardParts.createTriggerList = [](VEXAAcqUnit& unit, AcquisitionTrigger* prototype,
                                      int32_t& status) -> UnitTriggerList* {
        return NewOwningPart<TriggerListPart>(prototype, status, unit);
    };
    boardParts.createPrototypeTriggerDrive = [](VEXABoardThirdGen& board, VEXADeviceHandle handle) -> TriggerDrive* {
        return new (std::nothrow) TriggerDriveThirdGen(&board, handle);
    };
    boardParts.createTriggerDriveList = [](TriggerDrive* prototype, int32_t& status) -> BoardTriggerDrives* {
        return NewOwningPart<DriveListPart>(prototype, status);
    };
    boardParts.createEncoderManager = [](VEXABoard& board, VEXADeviceHandle handle,
                                         int32_t& status) -> EncoderManager* {
        auto* manager = new (std::nothrow) EncoderManager(&board, handle, status);
        if (manager == nullptr)
            vexa::SetError(status, kErrOutOfMemory);
        return manager;
    };
    boardParts.deleteEncoderManager = [](EncoderManager* manager) { delete manager; };
    boardParts.createEncoderCounter = [](EncoderManager& manager) -> EncoderCounter* {
        return new (std::nothrow) EncoderCounterThirdGen(&manager);
    };
    boardParts.setEncoderCounter = [](EncoderManager& manager, EncoderCounter* counter, int32_t& status) {
        manager.SetCounter(counter, status);
    };
    boardParts.installEncoderScaler = [](EncoderManager& manager, uint32_t unit, int32_t& status) {
        manager.SetScaler(new (std::nothrow) EncoderScalerThirdGen(&manager, unit), status);
    };
    boardParts.destroyEncoderScaler = [](EncoderManager& manager, uint32_t unit) {
        int32_t own = 0;
        manager.DestroyScaler(unit, own);
    };
    boardParts.createThirdGenPulseImp = [](VEXAAcqUnit* unit, VEXADeviceHandle handle, const PulseConfig& config,
                                           uint32_t slot, int32_t& status) -> PulseImp* {
        if (unit == nullptr) {
            vexa::SetError(status, kErrInvalidInterfaceOrSession);
            return nullptr;
        }
        return new (std::nothrow) ThirdGenPulseImp(unit, handle, config, slot, status);
    };
    boardParts.deletePulseImp = [](PulseImp* pulse) { delete pulse; };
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

AcquisitionTriggerList* TriggerListOf(VEXAAcqUnit& unit)
{
    auto* part = dynamic_cast<TriggerListPart*>(unit.GetTriggerList());
    return part == nullptr ? nullptr : &part->List();
}
