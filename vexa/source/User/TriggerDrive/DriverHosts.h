// The board and unit faces of the trigger, drive, pulse, encoder and tap-geometry objects, over the driver's own
// board and acquisition-unit classes. One face per board and per unit, shared by the objects that use it and gone
// with the last of them.
#pragma once

#include "vexa/source/User/TapDemystify/TapGeometryHost.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include <memory>

class VEXABoard;
class VEXAAcqUnit;
class EncoderManager;

class DriverBoardHost final : public TriggerBoardHost
{
public:
    explicit DriverBoardHost(VEXABoard& board) : m_board(board) {}

    AttributeMap& GetAttributeMap() override;
    uint32_t GetNumIOPins(TriggerPinType::Enum pinType) const override;
    VEXADeviceHandle GetDeviceHandle() const override;
    EncoderManager* GetEncoderManager() override;
    bool AreEncoderPhasePinsPresent() const override;
    PulseImp* CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status) override;
    void ReleasePulse(uint32_t pulseNumber) override;

private:
    VEXABoard& m_board;
};

class DriverUnitHost final : public TriggerUnitHost, public TapGeometryHost
{
public:
    DriverUnitHost(VEXAAcqUnit& unit, std::shared_ptr<DriverBoardHost> board) : m_unit(unit), m_board(std::move(board))
    {}

    AttributeMap& GetAttributeMap() override;
    uint32_t GetUnitNumber() const override;
    TriggerBoardHost& GetTriggerBoard() override { return *m_board; }
    QVVEXAShared::Rect EvaluateROI(const QVVEXAShared::Rect& rect) const override;

private:
    VEXAAcqUnit& m_unit;
    std::shared_ptr<DriverBoardHost> m_board;
};

/// The face of the board, made on first use.
std::shared_ptr<DriverBoardHost> BoardHostOf(VEXABoard& board);
std::shared_ptr<DriverUnitHost> UnitHostOf(VEXAAcqUnit& unit);
/// The face of a unit while some object of the unit holds it, or null.
DriverUnitHost* FindUnitHost(VEXAAcqUnit& unit);

/// The board's encoder manager, when the board has one of this driver's.
EncoderManager* EncoderManagerOf(VEXABoard& board);

/// A face held by an object that is made before the object that keeps it, such as a prototype.
struct HeldUnitHost
{
    explicit HeldUnitHost(std::shared_ptr<DriverUnitHost> host) : m_host(std::move(host)) {}
    std::shared_ptr<DriverUnitHost> m_host;
};
struct HeldBoardHost
{
    explicit HeldBoardHost(std::shared_ptr<DriverBoardHost> host) : m_host(std::move(host)) {}
    std::shared_ptr<DriverBoardHost> m_host;
};
