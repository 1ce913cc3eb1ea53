#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TriggerDrive/MapAttributes.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace PGLineList {
namespace {

constexpr uint32_t ExtTrigPGGates[] = {0x8D00, 0x8D01, 0x8D02, 0x8D03, 0x8D04, 0x8D05, 0x8D06, 0x8D07, 0x8D08};
constexpr uint32_t QLNKTrigPGGates[] = {0x8E00, 0x8E01, 0x8E02, 0x8E03, 0x8E04, 0x8E05, 0x8E06};
constexpr uint32_t IsoInPGGates[] = {0x8F00, 0x8F01, 0x8F02};

template <size_t N>
uint32_t Gate(const uint32_t (&table)[N], uint32_t number, int32_t& status)
{
    if (number < N)
        return table[number];
    vexa::SetError(status, kErrBadTriggerLine);
    return 0;
}

} // namespace

uint32_t ConvertTrigTypeAndNumToPGGateEnum(TriggerPinType::Enum type, uint32_t number, int32_t& status)
{
    switch (type) {
    case TriggerPinType::ExternalTrigger: return Gate(ExtTrigPGGates, number, status);
    case TriggerPinType::Qlnk: return Gate(QLNKTrigPGGates, number, status);
    case TriggerPinType::IsoInput: return Gate(IsoInPGGates, number, status);
    default: vexa::SetError(status, kErrBadTriggerLine); return 0;
    }
}

} // namespace PGLineList

AcquisitionTriggerList::AcquisitionTriggerList(TriggerUnitHost* unit, AcquisitionTrigger* prototype, int32_t& status)
    : m_acqUnit(unit), m_prototype(prototype)
{
    if (prototype == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    else if (!vexa::Failed(status))
        m_lock.Open(status);
}

AcquisitionTriggerList::~AcquisitionTriggerList()
{
    if (m_lock.IsOpen())
        Clear();
    // Without a lock nothing could be added, but the triggers go with the list all the same.
    for (AcquisitionTrigger* trigger : m_triggers)
        delete trigger;
    m_triggers.clear();
    m_lock.Close();
    delete m_prototype;
}

bool AcquisitionTriggerList::GateFollowsTriggers(int32_t& own, int32_t& status) const
{
    const AttributeMap& map = m_acqUnit->GetAttributeMap();
    if (ReadMapAttribute<uint32_t>(map, kAttrCaptureFollowsPg, own) == 0)
        return false;
    if (ReadMapAttribute<uint32_t>(map, kAttrScanType, status) != 0)
        return false;
    return own != kErrAttributeNotSupported;
}

void AcquisitionTriggerList::SetTrigger(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity,
                                        uint32_t delayUnits, double delay, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (action < TriggerAction::StartOfAcquisition || action > TriggerAction::EndOfAcquisition)
        return vexa::SetError(status, kErrTriggerConflict);

    int32_t own = 0;
    if (GateFollowsTriggers(own, status)) {
        vexa::MergeStatus(status, own);
        const uint32_t gate =
            PGLineList::ConvertTrigTypeAndNumToPGGateEnum(static_cast<TriggerPinType::Enum>(type), number, status);
        AttributeMap& map = m_acqUnit->GetAttributeMap();
        WriteMapAttribute<uint32_t>(map, kAttrPgGate, gate, status);
        WriteMapAttribute<uint32_t>(
            map, kAttrPgGatePolarity,
            polarity != Polarity::ActiveHigh ? PGGatePolarity::kActiveLow : PGGatePolarity::kActiveHigh, status);
    }
    if (vexa::Failed(status))
        return;

    AcquisitionTrigger* trigger = m_prototype->Clone(status);
    if (trigger == nullptr)
        return vexa::SetError(status, kErrOutOfMemory);
    trigger->Set(type, number, action, polarity, delayUnits, delay);
    if (vexa::Failed(status)) {
        delete trigger;
        return;
    }

    SyncLock guard(m_lock);
    // Every trigger that shares the action or the line goes: one trigger per action and per line.
    std::erase_if(m_triggers, [&](AcquisitionTrigger* old) {
        const bool collides = old->GetAction() == action || (old->GetType() == type && old->GetNumber() == number);
        if (collides)
            delete old;
        return collides;
    });
    try {
        m_triggers.push_back(trigger);
    } catch (const std::bad_alloc&) {
        delete trigger;
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void AcquisitionTriggerList::RemoveTrigger(uint32_t type, uint32_t number)
{
    bool empty = false;
    {
        SyncLock guard(m_lock);
        const auto found = std::find_if(m_triggers.begin(), m_triggers.end(), [&](AcquisitionTrigger* trigger) {
            return trigger->GetType() == type && trigger->GetNumber() == number;
        });
        if (found != m_triggers.end()) {
            AcquisitionTrigger* removed = *found;
            m_triggers.erase(found);
            delete removed;
        }
        empty = m_triggers.empty();
    }
    if (empty)
        ResetGate();
}

void AcquisitionTriggerList::ResetGate()
{
    int32_t own = 0;
    if (!GateFollowsTriggers(own, own))
        return;
    AttributeMap& map = m_acqUnit->GetAttributeMap();
    WriteMapAttribute<uint32_t>(map, kAttrPgGate, PGLineList::kNoGate, own);
    WriteMapAttribute<uint32_t>(map, kAttrPgGatePolarity, PGGatePolarity::kActiveHigh, own);
}

void AcquisitionTriggerList::Clear()
{
    SyncLock guard(m_lock);
    while (!m_triggers.empty()) {
        AcquisitionTrigger* first = m_triggers.front();
        RemoveTrigger(first->GetType(), first->GetNumber());
    }
}

bool AcquisitionTriggerList::GetTrigger(uint32_t action, uint32_t* type, uint32_t* number, uint32_t* polarity,
                                        double* delay, uint32_t* delayUnits) const
{
    SyncLock guard(m_lock);
    for (const AcquisitionTrigger* trigger : m_triggers) {
        if (trigger->GetAction() != action)
            continue;
        *type = trigger->GetType();
        *number = trigger->GetNumber();
        *polarity = trigger->GetPolarity();
        *delay = trigger->GetDelay();
        *delayUnits = trigger->GetDelayUnits();
        return true;
    }
    return false;
}

bool AcquisitionTriggerList::FindByAction(uint32_t action, uint32_t* type, uint32_t* number, uint32_t* polarity) const
{
    SyncLock guard(m_lock);
    for (const AcquisitionTrigger* trigger : m_triggers) {
        if (trigger->GetAction() != action)
            continue;
        int32_t own = 0;
        *type = trigger->GetType();
        *number = trigger->GetNumber();
        *polarity = trigger->GetConfiguration(own).polarity;
        return true;
    }
    return false;
}

bool AcquisitionTriggerList::HasAction(uint32_t action) const
{
    SyncLock guard(m_lock);
    return std::any_of(m_triggers.begin(), m_triggers.end(),
                       [&](const AcquisitionTrigger* trigger) { return trigger->GetAction() == action; });
}

uint32_t AcquisitionTriggerList::Count() const
{
    SyncLock guard(m_lock);
    return static_cast<uint32_t>(m_triggers.size());
}

uint32_t AcquisitionTriggerList::GetTypeAt(uint32_t index) const
{
    SyncLock guard(m_lock);
    return index < m_triggers.size() ? m_triggers[index]->GetType() : 0;
}

void AcquisitionTriggerList::GetAcquisitionData(AcquisitionData& data, int32_t& status) const
{
    SyncLock guard(m_lock);
    tStatus ignored = 0;
    AcquisitionTriggerConfig* records = data.triggers.getPointer(&ignored);
    // The unit sized the block to the list; a smaller block gets only the records it holds.
    const uint32_t room = records == nullptr ? 0 : data.triggers.getCount(&ignored);
    for (uint32_t i = 0; i < m_triggers.size() && i < room; ++i)
        records[i] = m_triggers[i]->GetConfiguration(status);
}

void AcquisitionTriggerList::ValidateAll(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock guard(m_lock);
    for (size_t i = 0; i < m_triggers.size(); ++i) {
        m_triggers[i]->Validate(status);
        if (!vexa::Failed(status))
            continue;
        while (i-- > 0)
            m_triggers[i]->Unvalidate(status);
        return;
    }
}

void AcquisitionTriggerList::UnvalidateAll(int32_t& status)
{
    SyncLock guard(m_lock);
    for (size_t i = m_triggers.size(); i-- > 0;)
        m_triggers[i]->Unvalidate(status);
}

void AcquisitionTriggerList::ConfigureBoardAll(VEXADeviceHandle device, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock guard(m_lock);
    for (size_t i = 0; i < m_triggers.size(); ++i) {
        m_triggers[i]->ConfigureBoard(device, status);
        if (!vexa::Failed(status))
            continue;
        while (i-- > 0)
            m_triggers[i]->UnconfigureBoard(device, status);
        return;
    }
}

void AcquisitionTriggerList::UnconfigureBoardAll(VEXADeviceHandle device, int32_t& status)
{
    SyncLock guard(m_lock);
    for (size_t i = m_triggers.size(); i-- > 0;)
        m_triggers[i]->UnconfigureBoard(device, status);
}
