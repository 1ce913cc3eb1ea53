#include "vexa/source/User/Board/VEXAAcqUnitZavenna.h"

#include "platform/board/BoardSupport.h"
#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXABoardZavenna.h"

#include <new>

namespace {

/// What an erased EEPROM word reads.
constexpr uint16_t kBlankEeprom = 0xFFFF;

} // namespace

VEXAAcqUnitZavenna::VEXAAcqUnitZavenna(VEXABoardZavenna* board, VEXADeviceHandle handle, uint32_t number,
                                       int32_t& status)
    : VEXAAcqUnitThirdGen(board, handle, number, status)
{}

ROI* VEXAAcqUnitZavenna::CreateROI(int32_t& status)
{
    auto* roi = new (std::nothrow) ZavennaBasedROI(this, status);
    if (roi == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    if (vexa::Failed(status)) {
        delete roi;
        return nullptr;
    }
    return roi;
}

AcquisitionTrigger* VEXAAcqUnitZavenna::CreatePrototypeAcquisitionTrigger()
{
    return boardParts.createZavennaPrototypeTrigger == nullptr ? nullptr
                                                               : boardParts.createZavennaPrototypeTrigger(*this);
}

uint16_t VEXAAcqUnitZavenna::ReadEEPROMWord(uint32_t offset) const
{
    uint8_t bytes[2] = {0xFF, 0xFF};
    if (sysEEPROMRead(bytes, sizeof(bytes), offset) != 0)
        return kBlankEeprom;
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}
