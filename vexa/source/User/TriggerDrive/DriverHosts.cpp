#include "vexa/source/User/TriggerDrive/DriverHosts.h"

#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Board/VEXABoardThirdGen.h"
#include "vexa/source/User/TriggerDrive/EncoderPart.h"

#include <map>
#include <mutex>

namespace {

/// The faces by the object they stand for. An entry outlives its face only until the next lookup.
template <typename Object, typename Host>
class HostRegistry
{
public:
    template <typename Make>
    std::shared_ptr<Host> Get(Object& object, Make&& make)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_hosts, [](const auto& entry) { return entry.second.expired(); });
        if (auto found = m_hosts.find(&object); found != m_hosts.end())
            return found->second.lock();
        std::shared_ptr<Host> host = make();
        m_hosts[&object] = host;
        return host;
    }

    Host* Find(Object& object)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_hosts.find(&object);
        return found == m_hosts.end() ? nullptr : found->second.lock().get();
    }

private:
    std::mutex m_mutex;
    std::map<const Object*, std::weak_ptr<Host>> m_hosts;
};

HostRegistry<VEXABoard, DriverBoardHost>& BoardHosts()
{
    static HostRegistry<VEXABoard, DriverBoardHost> hosts;
    return hosts;
}

HostRegistry<VEXAAcqUnit, DriverUnitHost>& UnitHosts()
{
    static HostRegistry<VEXAAcqUnit, DriverUnitHost> hosts;
    return hosts;
}

} // namespace

std::shared_ptr<DriverBoardHost> BoardHostOf(VEXABoard& board)
{
    return BoardHosts().Get(board, [&] { return std::make_shared<DriverBoardHost>(board); });
}

std::shared_ptr<DriverUnitHost> UnitHostOf(VEXAAcqUnit& unit)
{
    return UnitHosts().Get(unit, [&] { return std::make_shared<DriverUnitHost>(unit, BoardHostOf(*unit.GetBoard())); });
}

DriverUnitHost* FindUnitHost(VEXAAcqUnit& unit)
{
    return UnitHosts().Find(unit);
}

EncoderManager* EncoderManagerOf(VEXABoard& board)
{
    auto* part = dynamic_cast<EncoderPart*>(board.GetEncoderManager());
    return part == nullptr ? nullptr : &part->Manager();
}

AttributeMap& DriverBoardHost::GetAttributeMap()
{
    return m_board.GetAttributeMap();
}

uint32_t DriverBoardHost::GetNumIOPins(TriggerPinType::Enum pinType) const
{
    return m_board.GetNumIOPins(pinType);
}

VEXADeviceHandle DriverBoardHost::GetDeviceHandle() const
{
    return m_board.GetDeviceHandle();
}

EncoderManager* DriverBoardHost::GetEncoderManager()
{
    return EncoderManagerOf(m_board);
}

bool DriverBoardHost::AreEncoderPhasePinsPresent() const
{
    return m_board.AreEncoderPhasePinsPresent();
}

PulseImp* DriverBoardHost::CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status)
{
    return m_board.CreatePulseImp(config, unit, status);
}

void DriverBoardHost::ReleasePulse(uint32_t pulseNumber)
{
    if (auto* thirdGen = dynamic_cast<VEXABoardThirdGen*>(&m_board))
        thirdGen->ReleasePulse(pulseNumber);
}

AttributeMap& DriverUnitHost::GetAttributeMap()
{
    return m_unit.GetAttributeMap();
}

uint32_t DriverUnitHost::GetUnitNumber() const
{
    return m_unit.GetNumber();
}

QVVEXAShared::Rect DriverUnitHost::EvaluateROI(const QVVEXAShared::Rect& rect) const
{
    const ROI* roi = m_unit.GetROI();
    return roi == nullptr ? rect : roi->Evaluate(rect);
}
