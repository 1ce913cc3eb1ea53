#include "vexa/source/User/CameraAttributes/UnitTriggerRecords.h"

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

std::vector<InterfaceTriggerRecord> AcquisitionTriggersOf(VEXAAcqUnit& unit)
{
    std::vector<InterfaceTriggerRecord> records;
    const AcquisitionTriggerList* list = TriggerListOf(unit);
    if (list == nullptr)
        return records;
    for (uint32_t action : {AcqTriggerAction::StartOfAcquisition, AcqTriggerAction::EachBufferList,
                            AcqTriggerAction::EachBuffer, AcqTriggerAction::EndOfAcquisition}) {
        InterfaceTriggerRecord record;
        record.action = action;
        if (list->GetTrigger(action, &record.type, &record.number, &record.polarity, &record.delay, &record.delayUnits))
            records.push_back(record);
    }
    return records;
}
