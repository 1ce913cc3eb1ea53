// The trigger lists, trigger drives, pulses and encoders of the driver's boards and units, made through the board
// parts that the board and unit classes call.
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Board/VEXABoardThirdGen.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"
#include "vexa/source/User/TriggerDrive/DriverHosts.h"
#include "vexa/source/User/TriggerDrive/EncoderPart.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"
#include "vexa/source/User/TriggerDrive/TriggerDrive.h"

#include "vexa/VexaStatusRules.h"

#include <new>

void EncoderPart::SetCounter(EncoderCounter* counter, int32_t& status)
{
    if (counter == nullptr || vexa::Failed(status))
        return vexa::SetError(status, kErrOutOfMemory);
    m_manager.SetCounter(counter, status);
}

void EncoderPart::SetScaler(uint32_t unit, EncoderScaler* scaler, int32_t& status)
{
    if (scaler != nullptr && scaler->m_unitNumber != unit) {
        delete scaler;
        return vexa::SetError(status, kErrInvalidArgument);
    }
    m_manager.SetScaler(scaler, status);
}

void EncoderPart::DestroyScaler(uint32_t unit)
{
    int32_t own = 0;
    m_manager.DestroyScaler(unit, own);
}

namespace {

/// Prototypes made before the list that keeps them: each holds its unit's or board's face until the list does.
class HostedTriggerThirdGen final : private HeldUnitHost, public AcquisitionTriggerThirdGen
{
public:
    explicit HostedTriggerThirdGen(std::shared_ptr<DriverUnitHost> host)
        : HeldUnitHost(std::move(host)), AcquisitionTriggerThirdGen(m_host.get())
    {}
};

class HostedTriggerZavenna final : private HeldUnitHost, public AcquisitionTriggerZavenna
{
public:
    explicit HostedTriggerZavenna(std::shared_ptr<DriverUnitHost> host)
        : HeldUnitHost(std::move(host)), AcquisitionTriggerZavenna(m_host.get())
    {}
};

class HostedDriveThirdGen final : private HeldBoardHost, public TriggerDriveThirdGen
{
public:
    HostedDriveThirdGen(std::shared_ptr<DriverBoardHost> host, VEXADeviceHandle handle)
        : HeldBoardHost(std::move(host)), TriggerDriveThirdGen(m_host.get(), handle)
    {}
};

class HostedPulseImp final : private HeldUnitHost, public ThirdGenPulseImp
{
public:
    HostedPulseImp(std::shared_ptr<DriverUnitHost> host, VEXADeviceHandle handle, const PulseConfig& config,
                   uint32_t slot, int32_t& status)
        : HeldUnitHost(std::move(host)), ThirdGenPulseImp(m_host.get(), handle, config, slot, status)
    {}
};

/// A unit's acquisition triggers as the unit's ladder asks for them.
class TriggerListPart final : private HeldUnitHost, public UnitTriggerList
{
public:
    TriggerListPart(std::shared_ptr<DriverUnitHost> host, AcquisitionTrigger* prototype, int32_t& status)
        : HeldUnitHost(std::move(host)), m_list(m_host.get(), prototype, status)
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

template <typename Part, typename... Arguments>
Part* NewPart(int32_t& status, Arguments&&... arguments)
{
    auto* part = new (std::nothrow) Part(std::forward<Arguments>(arguments)..., status);
    if (part == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return part;
}

EncoderManager* ManagerOf(BoardEncoderManager& manager)
{
    auto* part = dynamic_cast<EncoderPart*>(&manager);
    return part == nullptr ? nullptr : &part->Manager();
}

void Install()
{
    boardParts.createThirdGenPrototypeTrigger = [](VEXAAcqUnit& unit) -> AcquisitionTrigger* {
        return new (std::nothrow) HostedTriggerThirdGen(UnitHostOf(unit));
    };
    boardParts.createZavennaPrototypeTrigger = [](VEXAAcqUnit& unit) -> AcquisitionTrigger* {
        return new (std::nothrow) HostedTriggerZavenna(UnitHostOf(unit));
    };
    boardParts.createTriggerList = [](VEXAAcqUnit& unit, AcquisitionTrigger* prototype,
                                      int32_t& status) -> UnitTriggerList* {
        auto* list = new (std::nothrow) TriggerListPart(UnitHostOf(unit), prototype, status);
        if (list == nullptr) {
            delete prototype;
            vexa::SetError(status, kErrOutOfMemory);
        }
        return list;
    };
    boardParts.createPrototypeTriggerDrive = [](VEXABoardThirdGen& board, VEXADeviceHandle handle) -> TriggerDrive* {
        return new (std::nothrow) HostedDriveThirdGen(BoardHostOf(board), handle);
    };
    boardParts.createTriggerDriveList = [](TriggerDrive* prototype, int32_t& status) -> BoardTriggerDrives* {
        auto* list = new (std::nothrow) DriveListPart(prototype, status);
        if (list == nullptr) {
            delete prototype;
            vexa::SetError(status, kErrOutOfMemory);
        }
        return list;
    };
    boardParts.createEncoderManager = [](VEXABoard& board, VEXADeviceHandle handle,
                                         int32_t& status) -> BoardEncoderManager* {
        return NewPart<EncoderPart>(status, BoardHostOf(board), handle);
    };
    boardParts.createEncoderCounter = [](BoardEncoderManager& manager) -> EncoderCounter* {
        EncoderManager* own = ManagerOf(manager);
        return own == nullptr ? nullptr : new (std::nothrow) EncoderCounterThirdGen(own);
    };
    boardParts.createEncoderScaler = [](BoardEncoderManager& manager, uint32_t unit) -> EncoderScaler* {
        EncoderManager* own = ManagerOf(manager);
        return own == nullptr ? nullptr : new (std::nothrow) EncoderScalerThirdGen(own, unit);
    };
    boardParts.deleteEncoderCounter = [](EncoderCounter* counter) { delete counter; };
    boardParts.createThirdGenPulseImp = [](VEXAAcqUnit* unit, VEXADeviceHandle handle, const PulseConfig& config,
                                           uint32_t slot, int32_t& status) -> PulseImp* {
        if (unit == nullptr) {
            vexa::SetError(status, kErrInvalidInterfaceOrSession);
            return nullptr;
        }
        return new (std::nothrow) HostedPulseImp(UnitHostOf(*unit), handle, config, slot, status);
    };
    boardParts.deletePulseImp = [](PulseImp* pulse) { delete pulse; };
    boardParts.notifyPulsesRunning = [](VEXAAcqUnit& unit, int32_t& status) {
        if (DriverUnitHost* host = FindUnitHost(unit))
            PulseList::Instance().NotifyAcqUnitIsRunning(host, status);
    };
    boardParts.notifyPulsesStopped = [](VEXAAcqUnit& unit, int32_t& status) {
        if (DriverUnitHost* host = FindUnitHost(unit))
            PulseList::Instance().NotifyAcqUnitIsStopped(host, status);
    };
    boardParts.disposePulses = [](VEXAAcqUnit& unit, int32_t& status) {
        if (DriverUnitHost* host = FindUnitHost(unit))
            PulseList::Instance().DisposePulsesOfAcqUnit(host, status);
    };
}

} // namespace

const bool triggerPartsInstalled = (Install(), true);

AcquisitionTriggerList* TriggerListOf(VEXAAcqUnit& unit)
{
    auto* part = dynamic_cast<TriggerListPart*>(unit.GetTriggerList());
    return part == nullptr ? nullptr : &part->List();
}

TriggerUnitHost* TriggerHostOf(VEXAAcqUnit& unit)
{
    return FindUnitHost(unit);
}
